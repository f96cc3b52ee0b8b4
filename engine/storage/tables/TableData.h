// The data of one open table, shared by every cursor open on it (TFVDTableData): its field,
// index and constraint definitions, its records, indexes and BLOB values, its change counter
// and the lock each table operation holds. Disk tables and temporary tables both answer this
// contract; cursors never see which one they have. Record buffers handed in and out are
// in-memory records (null bitmap then field values at the fields' memory offsets).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/storage/tables/BaseIndexManager.h"
#include "engine/storage/catalogue/FieldDef.h"
#include "engine/storage/catalogue/IndexDef.h"
#include "engine/storage/records/NavigationInfo.h"
#include "engine/storage/file/PageTypes.h"

namespace fvd {

class TFVDTableData {
public:
    // The session table operations run in (the dossier is opened single-user, one session).
    static constexpr int32_t kSessionID = 1;

    virtual ~TFVDTableData() = default;
    TFVDTableData(const TFVDTableData&) = delete;
    TFVDTableData& operator=(const TFVDTableData&) = delete;

    const std::string& TableName() const { return FTableName; }
    const std::vector<TFVDFieldDef>& FieldDefs() const { return FFieldDefs; }
    const std::vector<TFVDIndexDef>& IndexDefs() const { return FIndexDefs; }
    const std::vector<TFVDConstraintDef>& ConstraintDefs() const { return FConstraintDefs; }
    // Bytes of an in-memory record: null bitmap and every field value.
    int32_t MemoryRecordSize() const { return FMemoryRecordSize; }
    // Position of the named index in IndexDefs (names compared without regard to case), -1.
    int32_t FindIndexID(const std::string& IndexName) const;
    bool HasBlobFields() const;

    virtual bool IsTemporary() const { return false; }
    virtual int64_t RecordCount() const = 0;
    // Changes with every insert, update and delete: cursors' bitmaps compare it.
    virtual int32_t TableState() const = 0;

    // The per-table lock every navigation, search and row operation holds.
    std::recursive_mutex& Lock() { return FLock; }

    // Navigation in storage order (record identifiers and first/last flags in nav).
    virtual void GetRecordBuffer(TFVDNavigationInfo& nav) = 0;
    // Reads one record; false when it does not exist (deleted, out of range).
    virtual bool ReadRecord(const TFVDPageItemID& RecordID, uint8_t* memoryRecord) = 0;
    // Storage order of two records (-1, 0, 1).
    virtual int CompareRecordID(const TFVDPageItemID& A, const TFVDPageItemID& B) const = 0;

    // 1-based number of a record in storage order (-1 when it does not exist), and back
    // (a record id with PageNo -1 when out of range). The defaults walk the records.
    virtual int64_t GetRecNo(const TFVDPageItemID& RecordID);
    virtual TFVDPageItemID RecordIDByRecNo(int64_t RecNo);

    // The index at position IndexID of IndexDefs.
    virtual TFVDBTreeRecordIndex& Index(int32_t IndexID) = 0;

    // Row operations, each one complete on return (or deferred inside a batch update).
    // Insert fills RecordID. False when the record could not be stored; a failure of an
    // index (a duplicate key) raises and leaves the table as it was.
    virtual bool InsertRecord(uint8_t* memoryRecord, TFVDPageItemID& RecordID) = 0;
    virtual bool UpdateRecord(uint8_t* memoryRecord, const TFVDPageItemID& RecordID) = 0;
    virtual bool DeleteRecord(const TFVDPageItemID& RecordID) = 0;
    // The name of the primary or unique index that would refuse the record (insert: oldRecord
    // null; update: the stored record), empty when none.
    virtual std::string IndexRefusing(const uint8_t* memoryRecord, const uint8_t* oldRecord) = 0;

    // Auto-increment fields that are null get their next values.
    virtual void ApplyAutoincs(uint8_t* memoryRecord) = 0;
    virtual void ApplyDefaultValues(uint8_t* memoryRecord) = 0;
    // The last value generated for an auto-increment field (none yet: 30012).
    virtual int64_t LastAutoincValue(int32_t FieldNo) const = 0;

    // BLOB and memo values of a record buffer: the whole uncompressed value; writing keeps it
    // with the buffer until the record is posted (or DiscardBlobs forgets it).
    virtual std::vector<uint8_t> ReadBlob(uint8_t* memoryRecord, int32_t FieldNo) = 0;
    virtual void WriteBlob(uint8_t* memoryRecord, int32_t FieldNo, const std::vector<uint8_t>& Value) = 0;
    virtual void DiscardBlobs(uint8_t* memoryRecord) = 0;

    // Row operations between Begin and End are written as one; Cancel undoes all of them.
    virtual void BeginBatchUpdate() = 0;
    virtual void EndBatchUpdate() = 0;
    virtual void CancelBatchUpdate() = 0;
    bool InBatchUpdate() const { return FBatchUpdate; }

    // Whether two in-memory records hold the same stored values (BLOB cache slots aside).
    virtual bool SameRecord(const uint8_t* A, const uint8_t* B) const;
    // Reads shared counters (record count, auto-increment values) again from where they are
    // kept, before an insert; a no-op for tables only this process writes.
    virtual void RefreshCounters() {}

    // A new index filled with the existing records; a temporary one (a sort order for a
    // query) is never stored with the table. "Cannot create index '%s'. Index already exists".
    virtual void AddIndex(const TFVDIndexDef& def) = 0;
    // "Cannot delete index '%s'. Index not found".
    virtual void DeleteIndex(const std::string& IndexName) = 0;

    // Removes every record, keeping the definitions.
    virtual void Empty() = 0;

    // The table was renamed in its database.
    virtual void Renamed(const std::string& newName) { FTableName = newName; }

    // Cursors open on this table data.
    void RegisterCursor() { ++FCursorCount; }
    void UnregisterCursor() { --FCursorCount; }
    int32_t CursorCount() const { return FCursorCount; }

protected:
    TFVDTableData() = default;
    // Sets the definitions and computes the field offsets.
    void SetDefinitions(const std::string& TableName, std::vector<TFVDFieldDef> Fields,
                        std::vector<TFVDIndexDef> Indexes, std::vector<TFVDConstraintDef> constraints);
    void SetTableName(const std::string& TableName) { FTableName = TableName; }

    std::string FTableName;
    std::vector<TFVDFieldDef> FFieldDefs;
    std::vector<TFVDIndexDef> FIndexDefs;
    std::vector<TFVDConstraintDef> FConstraintDefs;
    int32_t FMemoryRecordSize = 0;
    bool FBatchUpdate = false;
    int32_t FCursorCount = 0;
    std::recursive_mutex FLock;
};

// The index key columns of an index definition over the given fields (unknown field: 20076).
std::vector<TFVDIndexKeyColumn> ResolveIndexColumns(const std::vector<TFVDFieldDef>& Fields, const TFVDIndexDef& Index);

}  // namespace fvd
