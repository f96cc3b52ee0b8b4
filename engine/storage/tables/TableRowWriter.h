// The order in which a disk table writes one row: BLOBs, the record, every index, the table
// counters, then the session's commit (deferred inside a transaction or a batch update).
// Each operation holds the table's lock. A row operation that fails outside a transaction
// cancels the session's page changes and restores the record count, so a half-written row
// (a record without its keys, keys without their record) never reaches the file.
#pragma once

#include <cstdint>
#include <mutex>

#include "engine/storage/records/DiskRecordManager.h"
#include "engine/storage/file/PageManager.h"

namespace fvd {

// The parts of a table kept in step with its records. Defaults do nothing, for tables
// without BLOB fields or indexes.
class TableRowParts {
public:
    virtual ~TableRowParts() = default;
    // Stores the record's changed BLOBs and puts their references into the record.
    virtual void WriteBlobs(int32_t /*SessionID*/, uint8_t* /*memoryRecord*/) {}
    virtual void DeleteBlobs(int32_t /*SessionID*/, const uint8_t* /*storedRecord*/) {}
    virtual void InsertKeys(int32_t /*SessionID*/, const uint8_t* /*memoryRecord*/, const TFVDPageItemID& /*RecordID*/) {}
    // Around an update: the stored record before, the new one after.
    virtual void BeforeUpdateKeys(int32_t /*SessionID*/, const uint8_t* /*storedRecord*/, const TFVDPageItemID& /*RecordID*/) {}
    virtual void AfterUpdateKeys(int32_t /*SessionID*/, const uint8_t* /*memoryRecord*/, const TFVDPageItemID& /*RecordID*/) {}
    virtual void DeleteKeys(int32_t /*SessionID*/, const uint8_t* /*storedRecord*/, const TFVDPageItemID& /*RecordID*/) {}
    // Writes the table counters file (record count, table state, auto-increment values).
    virtual void WriteCounters(int32_t /*SessionID*/) {}
};

class TableRowWriter {
public:
    TableRowWriter(TFVDPageManager& PageManager, TFVDDiskRecordManager& RecordManager, TableRowParts& Parts)
        : LPageManager(PageManager), LRecordManager(RecordManager), LParts(Parts) {}

    // deferred: inside a transaction or a batch update, the caller commits later (and rolls
    // back the whole transaction on failure). Insert answers false when the record could
    // not be stored; failures of the other parts raise.
    bool InsertRecord(int32_t SessionID, uint8_t* memoryRecord, TFVDPageItemID& RecordID, bool deferred = false);
    bool UpdateRecord(int32_t SessionID, uint8_t* memoryRecord, const TFVDPageItemID& RecordID, bool deferred = false);
    bool DeleteRecord(int32_t SessionID, const TFVDPageItemID& RecordID, bool deferred = false);

private:
    template <typename Work>
    bool Run(int32_t SessionID, bool deferred, Work&& work);
    bool ReadStored(int32_t SessionID, const TFVDPageItemID& RecordID, std::vector<uint8_t>& Stored);

    std::recursive_mutex FCSect;
    TFVDPageManager& LPageManager;
    TFVDDiskRecordManager& LRecordManager;
    TableRowParts& LParts;
};

}  // namespace fvd
