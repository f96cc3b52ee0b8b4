// A table of the in-memory database "MEMORY" (TFVDMemoryTableData): records in one growable
// array of slots (grown by 1000) with a deletion map; a new record takes the slot after the
// last used one, an update overwrites its slot, a delete marks it. Navigation skips deleted
// slots. Indexes live in memory pages and BLOB values in memory blocks; nothing ever goes to
// a file. Unlike a temporary table it takes updates and deletes; a batch update is undone
// by restoring the records as they were at its start and rebuilding the indexes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/cursors/TemporaryPageManager.h"
#include "engine/storage/tables/BaseFieldManager.h"
#include "engine/storage/tables/TableData.h"

namespace fvd {

class TFVDMemoryTableData : public TFVDTableData, private TFVDIndexRecordSource {
public:
    // No fields: 10132; a foreign-key constraint: 30040 "Not implemented yet".
    TFVDMemoryTableData(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                        const std::vector<TFVDIndexDef>& Indexes, const std::vector<TFVDConstraintDef>& constraints);
    ~TFVDMemoryTableData() override;

    int64_t RecordCount() const override { return FRecords.RecordCount; }
    int32_t TableState() const override { return FTableState; }
    void GetRecordBuffer(TFVDNavigationInfo& nav) override;
    bool ReadRecord(const TFVDPageItemID& RecordID, uint8_t* memoryRecord) override;
    int CompareRecordID(const TFVDPageItemID& A, const TFVDPageItemID& B) const override;
    TFVDBTreeRecordIndex& Index(int32_t IndexID) override;

    bool InsertRecord(uint8_t* memoryRecord, TFVDPageItemID& RecordID) override;
    bool UpdateRecord(uint8_t* memoryRecord, const TFVDPageItemID& RecordID) override;
    bool DeleteRecord(const TFVDPageItemID& RecordID) override;
    std::string IndexRefusing(const uint8_t* memoryRecord, const uint8_t* oldRecord) override;

    void ApplyAutoincs(uint8_t* memoryRecord) override { FFieldManager.ApplyAutoincsToRecordBuffer(memoryRecord); }
    void ApplyDefaultValues(uint8_t* memoryRecord) override {
        FFieldManager.ApplyDefaultValuesToRecordBuffer(memoryRecord);
    }
    int64_t LastAutoincValue(int32_t FieldNo) const override { return FFieldManager.LastAutoincValue(FieldNo); }

    std::vector<uint8_t> ReadBlob(uint8_t* memoryRecord, int32_t FieldNo) override;
    void WriteBlob(uint8_t* memoryRecord, int32_t FieldNo, const std::vector<uint8_t>& Value) override;
    void DiscardBlobs(uint8_t* memoryRecord) override;

    void BeginBatchUpdate() override;
    void EndBatchUpdate() override;
    void CancelBatchUpdate() override;
    void Empty() override;
    void AddIndex(const TFVDIndexDef& def) override;
    void DeleteIndex(const std::string& IndexName) override;

private:
    struct Contents {
        std::vector<uint8_t> Slots;
        std::vector<bool> Deleted;
        int64_t UsedSlots = 0;
        int64_t RecordCount = 0;
        std::map<int64_t, std::vector<uint8_t>> Blobs;
        int64_t NextBlobID = 1;
    };
    bool GetRecordFullKey(int32_t SessionID, const TFVDPageItemID& RecordID, const TFVDRecordKeyRef& keyRef,
                          uint8_t* fullKey) override;
    bool IsLive(int64_t slot) const {
        return slot >= 0 && slot < FRecords.UsedSlots && !FRecords.Deleted[size_t(slot)];
    }
    uint8_t* SlotData(int64_t slot) { return FRecords.Slots.data() + slot * FMemoryRecordSize; }
    // Moves the buffer's pending BLOB values into the store; the record keeps their ids.
    void StoreBlobs(uint8_t* memoryRecord, const uint8_t* oldRecord);
    void ForgetBlobs(const uint8_t* storedRecord);
    void RebuildIndexes();

    TFVDBaseFieldManager FFieldManager;
    Contents FRecords;
    std::unique_ptr<Contents> FBatchStart;
    int32_t FTableState = 0;
    std::unique_ptr<TFVDTemporaryPageManager> FPages;
    std::unique_ptr<TFVDBaseIndexManager> FIndexes;
    std::map<std::pair<const uint8_t*, int32_t>, std::vector<uint8_t>> FPendingBlobs;
};

}  // namespace fvd
