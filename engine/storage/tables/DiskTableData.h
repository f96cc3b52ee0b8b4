// The table data of one stored table (TFVDDiskTableData): record manager, index manager and
// BLOB manager of the table wired together, row operations in the fixed order of
// TableRowWriter (BLOBs, record, every index, counters, commit), and the table's counters
// file rewritten after each row. Created by its host (TFVDDiskDatabaseData), which outlives it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/tables/BaseFieldManager.h"
#include "engine/storage/blobs/BlobPageIndexOnBTree.h"
#include "engine/storage/blobs/DiskBlobManager.h"
#include "engine/storage/records/DiskRecordManager.h"
#include "engine/storage/tables/DiskTableHost.h"
#include "engine/storage/records/RecordLayout.h"
#include "engine/storage/btree/RecordManagerIndexSource.h"
#include "engine/storage/catalogue/TableCounters.h"
#include "engine/storage/tables/TableData.h"
#include "engine/storage/catalogue/TableListFile.h"
#include "engine/storage/catalogue/TableMetadata.h"
#include "engine/storage/tables/TableRowWriter.h"

namespace fvd {

class TFVDDiskTableData : public TFVDTableData, private TableRowParts {
public:
    // Opens the stored table of the catalogue entry.
    TFVDDiskTableData(TFVDDiskTableHost& Database, const TFVDTableListItem& item);
    ~TFVDDiskTableData() override;

    // The stored parts of a new table: record page index, BLOB page index, indexes; fills
    // the roots into metadata (called by the database before the catalogue entry exists).
    static void CreateStoredParts(TFVDDiskTableHost& Database, int32_t TableID, TFVDTableMetadata& metadata);
    // Frees every page of a table that is not open (its records, indexes and BLOBs).
    static void DropStoredParts(TFVDDiskTableHost& Database, const TFVDTableListItem& item);
    // Repair of one table: when its counters' record count differs from its record page
    // index, the index is rebuilt from the record pages, the counters and the metadata
    // rewritten and the change committed (the old index pages are left for the caller to
    // reclaim). True when something was rebuilt.
    static bool RepairCounters(TFVDDiskTableHost& Database, const TFVDTableListItem& item);

    int64_t RecordCount() const override { return FRecords->RecordCount(); }
    int32_t TableState() const override { return FRecords->TableState(); }
    void GetRecordBuffer(TFVDNavigationInfo& nav) override;
    bool ReadRecord(const TFVDPageItemID& RecordID, uint8_t* memoryRecord) override;
    int CompareRecordID(const TFVDPageItemID& A, const TFVDPageItemID& B) const override;
    TFVDBTreeRecordIndex& Index(int32_t IndexID) override;
    int64_t GetRecNo(const TFVDPageItemID& RecordID) override;
    TFVDPageItemID RecordIDByRecNo(int64_t RecNo) override;

    bool InsertRecord(uint8_t* memoryRecord, TFVDPageItemID& RecordID) override;
    bool UpdateRecord(uint8_t* memoryRecord, const TFVDPageItemID& RecordID) override;
    bool DeleteRecord(const TFVDPageItemID& RecordID) override;
    std::string IndexRefusing(const uint8_t* memoryRecord, const uint8_t* oldRecord) override;

    void ApplyAutoincs(uint8_t* memoryRecord) override;
    void ApplyDefaultValues(uint8_t* memoryRecord) override;
    int64_t LastAutoincValue(int32_t FieldNo) const override;

    std::vector<uint8_t> ReadBlob(uint8_t* memoryRecord, int32_t FieldNo) override;
    void WriteBlob(uint8_t* memoryRecord, int32_t FieldNo, const std::vector<uint8_t>& Value) override;
    void DiscardBlobs(uint8_t* memoryRecord) override;

    void BeginBatchUpdate() override;
    void EndBatchUpdate() override;
    void CancelBatchUpdate() override;
    void Empty() override;
    void AddIndex(const TFVDIndexDef& def) override;
    void DeleteIndex(const std::string& IndexName) override;

    bool SameRecord(const uint8_t* A, const uint8_t* B) const override;
    // Reads the counters file again (another session may have written rows).
    void RefreshCounters() override;
    const TFVDTableListItem& CatalogItem() const { return FItem; }
    void Renamed(const std::string& newName) override;

private:
    // TableRowParts: the steps TableRowWriter runs around the record.
    void WriteBlobs(int32_t SessionID, uint8_t* memoryRecord) override;
    void DeleteBlobs(int32_t SessionID, const uint8_t* storedRecord) override;
    void InsertKeys(int32_t SessionID, const uint8_t* memoryRecord, const TFVDPageItemID& RecordID) override;
    void BeforeUpdateKeys(int32_t SessionID, const uint8_t* storedRecord, const TFVDPageItemID& RecordID) override;
    void AfterUpdateKeys(int32_t SessionID, const uint8_t* memoryRecord, const TFVDPageItemID& RecordID) override;
    void DeleteKeys(int32_t SessionID, const uint8_t* storedRecord, const TFVDPageItemID& RecordID) override;
    void WriteCounters(int32_t SessionID) override;

    void LoadCounters();
    // Writes the definitions (stored indexes with their roots) back to the catalogue.
    void SaveMetadata();
    // Every stored record in storage order, with its identifier.
    void WalkRecords(const std::function<void(uint8_t*, const TFVDPageItemID&)>& visit);
    void WalkRecords(const std::function<void(uint8_t*)>& visit);
    void DropAll();

    TFVDDiskTableHost& LDatabase;
    TFVDTableListItem FItem;
    int32_t FRecordPageIndexRoot = -1;
    int32_t FBlobPageIndexRoot = -1;
    std::unique_ptr<RecordLayout> FLayout;
    TFVDBaseFieldManager FFieldManager;
    std::unique_ptr<TFVDDiskRecordManager> FRecords;
    std::unique_ptr<TFVDRecordManagerIndexSource> FIndexSource;
    std::unique_ptr<TFVDBaseIndexManager> FIndexes;
    std::unique_ptr<TFVDBlobPageIndexOnBTree> FBlobPageIndex;
    std::unique_ptr<TFVDDiskBlobManager> FBlobs;
    std::unique_ptr<TableRowWriter> FWriter;
    std::unique_ptr<TFVDTableMostUpdatedFile> FCountersFile;
    std::vector<uint8_t> FUpdateNew;  // the new record while an update runs
    std::vector<uint8_t> FUpdateOld;  // the stored record while an update runs
};

}  // namespace fvd
