// A temporary table (TFVDTemporaryTableData): a statement's materialised result, written
// once row by row and then only read. Records go to a TFVDTemporaryRecordManager and index pages
// to a TFVDTemporaryPageManager (memory up to a budget each, then private spill files); BLOB values live
// beside the records. Updates and deletes are refused (cursors answer -9 / -10). Nothing
// survives the table's deletion or the process.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/cursors/TemporaryPageManager.h"
#include "engine/access/cursors/TemporaryRecordManager.h"
#include "engine/storage/tables/BaseFieldManager.h"
#include "engine/storage/tables/TableData.h"
#include "engine/storage/blobs/TemporaryStream.h"

namespace fvd {

class TFVDTemporaryTableData : public TFVDTableData, private TFVDIndexRecordSource {
public:
    // No fields: 10132 "Error creating table - no fields were specified".
    TFVDTemporaryTableData(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                           const std::vector<TFVDIndexDef>& Indexes, bool DisableTempFiles,
                           int64_t maxCachedRecordCount = -1, int64_t maxMemoryPageCount = -1);
    ~TFVDTemporaryTableData() override;

    bool IsTemporary() const override { return true; }
    int64_t RecordCount() const override { return FRecords->RecordCount(); }
    int32_t TableState() const override { return FTableState; }
    void GetRecordBuffer(TFVDNavigationInfo& nav) override;
    bool ReadRecord(const TFVDPageItemID& RecordID, uint8_t* memoryRecord) override;
    int CompareRecordID(const TFVDPageItemID& A, const TFVDPageItemID& B) const override;
    TFVDBTreeRecordIndex& Index(int32_t IndexID) override;

    bool InsertRecord(uint8_t* memoryRecord, TFVDPageItemID& RecordID) override;
    bool UpdateRecord(uint8_t*, const TFVDPageItemID&) override { return false; }
    bool DeleteRecord(const TFVDPageItemID&) override { return false; }
    std::string IndexRefusing(const uint8_t* memoryRecord, const uint8_t* oldRecord) override;

    void ApplyAutoincs(uint8_t* memoryRecord) override { FFieldManager.ApplyAutoincsToRecordBuffer(memoryRecord); }
    void ApplyDefaultValues(uint8_t*) override {}
    int64_t LastAutoincValue(int32_t FieldNo) const override { return FFieldManager.LastAutoincValue(FieldNo); }

    std::vector<uint8_t> ReadBlob(uint8_t* memoryRecord, int32_t FieldNo) override;
    void WriteBlob(uint8_t* memoryRecord, int32_t FieldNo, const std::vector<uint8_t>& Value) override;
    void DiscardBlobs(uint8_t* memoryRecord) override;

    void BeginBatchUpdate() override { FBatchUpdate = true; }
    void EndBatchUpdate() override { FBatchUpdate = false; }
    void CancelBatchUpdate() override { FBatchUpdate = false; }
    void Empty() override;

    // Adds an index (a sort order a statement asks for) filled with the existing records.
    void AddIndex(const TFVDIndexDef& def) override;
    void DeleteIndex(const std::string& IndexName) override;
    TFVDTemporaryRecordManager& Records() { return *FRecords; }
    TFVDTemporaryPageManager& Pages() { return *FPages; }

private:
    bool GetRecordFullKey(int32_t SessionID, const TFVDPageItemID& RecordID, const TFVDRecordKeyRef& keyRef,
                          uint8_t* fullKey) override;
    void CreateIndexes();

    bool FDisableTempFiles;
    TFVDBaseFieldManager FFieldManager;
    std::unique_ptr<TFVDTemporaryRecordManager> FRecords;
    std::unique_ptr<TFVDTemporaryPageManager> FPages;
    std::unique_ptr<TFVDBaseIndexManager> FIndexes;
    // BLOB values: appended to FBlobFile (size, then bytes; memory, then a private spill
    // file); the record holds the position in the field's place. Values written into a
    // buffer wait here under the buffer's address until the record is posted.
    std::unique_ptr<TFVDTemporaryStream> FBlobFile;
    std::map<std::pair<const uint8_t*, int32_t>, std::vector<uint8_t>> FPendingBlobs;
    std::vector<uint8_t> FKeyRecord;
    int32_t FTableState = 0;
};

}  // namespace fvd
