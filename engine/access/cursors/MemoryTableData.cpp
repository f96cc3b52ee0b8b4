/*
 * Keeps an in-memory table's records as fixed-size slots in one byte array, with a deletion flag
 * per slot; a record id encodes its slot number. Inserts take slot UsedSlots, updates overwrite in
 * place, and deletes only set the flag, so slots are not reused and ids stay stable. Each change
 * updates the B-tree indexes and advances FTableState, which cursors compare to tell when their
 * bitmaps are outdated. BLOB values written to a buffer wait in FPendingBlobs, keyed by buffer
 * address and field, until an insert or update moves them into the Blobs map; the record then
 * holds only the BLOB's id. A batch update snapshots the whole Contents and restores it on cancel.
 */
#include "engine/access/cursors/MemoryTableData.h"

#include <cstring>

#include "engine/access/cursors/SlotStep.h"
#include "engine/access/cursors/TemporaryRecordManager.h"
#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/tables/IndexBuild.h"
#include "engine/storage/base/LittleEndian.h"
#include "engine/storage/records/RecordLayout.h"

namespace fvd {

namespace {

// Every index call in this file passes this same session id.
constexpr int32_t kSession = TFVDTableData::kSessionID;
// Slots grow by this many records at a time. For example, with 100-byte records the first insert
// reserves 100000 bytes and 1000 deletion flags.
constexpr int64_t kGrowBy = 1000;

int64_t SlotOf(const TFVDPageItemID& id) { return TFVDTemporaryRecordManager::NumberOf(id); }
TFVDPageItemID IDOfSlot(int64_t slot) { return TFVDTemporaryRecordManager::IDOf(slot); }

}  // namespace

TFVDMemoryTableData::TFVDMemoryTableData(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                                         const std::vector<TFVDIndexDef>& Indexes,
                                         const std::vector<TFVDConstraintDef>& constraints) {
    if (Fields.empty()) throw EFVDException(native::CreateTableNoFields_10132);
    for (const auto& c : constraints)
        if (c.Type == ctFK || c.Type > ctCheck) throw EFVDException(native::NotImplementedYet_30040);
    SetDefinitions(TableName, Fields, Indexes, constraints);
    // Built after SetDefinitions, because it reads FFieldDefs, which SetDefinitions fills.
    FFieldManager = TFVDBaseFieldManager(FFieldDefs);
    FFieldManager.InitLastAutoIncValues();
    FPages = std::make_unique<TFVDTemporaryPageManager>(true);
    // The table itself is the indexes' record source: they read keys of stored records through
    // GetRecordFullKey.
    FIndexes = std::make_unique<TFVDBaseIndexManager>(*FPages, static_cast<TFVDIndexRecordSource&>(*this),
                                                      TFVDCollatingKeyComparer::Instance());
    for (const auto& def : FIndexDefs)
        FIndexes->CreateIndex(kSession, {def.Name, def.Primary, def.Unique, ResolveIndexColumns(FFieldDefs, def), -1});
}

TFVDMemoryTableData::~TFVDMemoryTableData() = default;

// Returns false for a deleted or out-of-range slot, so index code never builds keys from deleted
// records.
bool TFVDMemoryTableData::GetRecordFullKey(int32_t, const TFVDPageItemID& RecordID, const TFVDRecordKeyRef& keyRef,
                                           uint8_t* fullKey) {
    const int64_t slot = SlotOf(RecordID);
    if (!IsLive(slot)) return false;
    keyRef.BuildFullKeyFromRecord(SlotData(slot), fullKey);
    return true;
}

void TFVDMemoryTableData::GetRecordBuffer(TFVDNavigationInfo& nav) {
    std::lock_guard lock(FLock);
    // An empty table answers EOF for every mode, including grmCurrent.
    if (FRecords.RecordCount == 0) {
        nav.GetRecordResult = grrEOF;
        return;
    }
    // When StepSlot lands on no record, it has already set the result. Only a found slot is copied
    // and reported OK, and a null RecordBuffer moves the position without copying.
    const int64_t slot =
        StepSlot(nav, SlotOf(nav.RecordID), FRecords.UsedSlots, [this](int64_t s) { return IsLive(s); });
    if (slot < 0) return;
    if (nav.RecordBuffer) std::memcpy(nav.RecordBuffer, SlotData(slot), size_t(FMemoryRecordSize));
    nav.RecordID = IDOfSlot(slot);
    nav.FirstPosition = nav.LastPosition = false;
    nav.GetRecordResult = grrOK;
}

bool TFVDMemoryTableData::ReadRecord(const TFVDPageItemID& RecordID, uint8_t* memoryRecord) {
    std::lock_guard lock(FLock);
    if (RecordID.PageNo < 0) return false;
    const int64_t slot = SlotOf(RecordID);
    if (!IsLive(slot)) return false;
    std::memcpy(memoryRecord, SlotData(slot), size_t(FMemoryRecordSize));
    return true;
}

// Ids order by slot number, which follows insertion order because slots are not reused.
int TFVDMemoryTableData::CompareRecordID(const TFVDPageItemID& A, const TFVDPageItemID& B) const {
    const int64_t a = SlotOf(A), b = SlotOf(B);
    return a < b ? -1 : a > b ? 1 : 0;
}

// Index ids are positions in FIndexDefs. An id out of range, or one whose index is missing, throws
// IndexInvalidParams.
TFVDBTreeRecordIndex& TFVDMemoryTableData::Index(int32_t IndexID) {
    TFVDBTreeRecordIndex* index = IndexID >= 0 && size_t(IndexID) < FIndexDefs.size()
                                      ? FIndexes->FindIndex(FIndexDefs[size_t(IndexID)].Name)
                                      : nullptr;
    if (!index) throw EFVDException(native::IndexInvalidParams);
    return *index;
}

// An empty table cannot conflict. A null oldRecord checks the row as an insert; otherwise it is
// checked as an update from oldRecord.
std::string TFVDMemoryTableData::IndexRefusing(const uint8_t* memoryRecord, const uint8_t* oldRecord) {
    std::lock_guard lock(FLock);
    if (FRecords.RecordCount == 0) return {};
    TFVDBTreeRecordIndex* refusing = oldRecord ? FIndexes->FindIndexRefusingUpdate(kSession, oldRecord, memoryRecord)
                                               : FIndexes->FindIndexRefusingInsert(kSession, memoryRecord);
    return refusing ? refusing->Name() : std::string();
}

// For each BLOB field with a pending value, the old record's block is erased first. An empty
// pending value makes the field null; a non-empty one gets a new id written little-endian into the
// field. Fields without a pending value keep the id already in the buffer. Each pending entry is
// used up.
void TFVDMemoryTableData::StoreBlobs(uint8_t* memoryRecord, const uint8_t* oldRecord) {
    for (size_t i = 0; i < FFieldDefs.size(); ++i) {
        const TFVDFieldDef& f = FFieldDefs[i];
        if (!f.IsBlob()) continue;
        auto pending = FPendingBlobs.find({memoryRecord, int32_t(i)});
        if (pending == FPendingBlobs.end()) continue;
        if (oldRecord && !RecordLayout::IsNull(oldRecord, int32_t(i)))
            FRecords.Blobs.erase(GetLE<int64_t>(oldRecord + f.MemoryOffset));
        std::memset(memoryRecord + f.MemoryOffset, 0, size_t(f.MemoryDataSize));
        if (pending->second.empty()) {
            RecordLayout::SetNull(memoryRecord, int32_t(i), true);
        } else {
            // Ids only grow: after blobs 1 and 2, the next is 3 even if 1 was erased.
            const int64_t id = FRecords.NextBlobID++;
            FRecords.Blobs[id] = std::move(pending->second);
            PutLE<int64_t>(memoryRecord + f.MemoryOffset, id);
            RecordLayout::SetNull(memoryRecord, int32_t(i), false);
        }
        FPendingBlobs.erase(pending);
    }
}

void TFVDMemoryTableData::ForgetBlobs(const uint8_t* storedRecord) {
    for (size_t i = 0; i < FFieldDefs.size(); ++i)
        if (FFieldDefs[i].IsBlob() && !RecordLayout::IsNull(storedRecord, int32_t(i)))
            FRecords.Blobs.erase(GetLE<int64_t>(storedRecord + FFieldDefs[i].MemoryOffset));
}

bool TFVDMemoryTableData::InsertRecord(uint8_t* memoryRecord, TFVDPageItemID& RecordID) {
    std::lock_guard lock(FLock);
    // The key check comes before anything is touched, so a refused insert leaves slots, BLOBs and
    // indexes unchanged.
    if (std::string refusing = IndexRefusing(memoryRecord, nullptr); !refusing.empty())
        throw EFVDException(native::KeyViolationIndexHoldsKey, refusing);
    const int64_t slot = FRecords.UsedSlots;
    // The array grows only when the next slot would not fit. For example, with room for 1000
    // slots, slot 1000 needs 1001, so both vectors resize to 2000 slots.
    if (int64_t(FRecords.Slots.size()) < (slot + 1) * FMemoryRecordSize) {
        FRecords.Slots.resize(size_t((slot + kGrowBy) * FMemoryRecordSize));
        FRecords.Deleted.resize(size_t(slot + kGrowBy), false);
    }
    // BLOBs are stored into the caller's buffer before the copy, so both the slot and the caller's
    // buffer hold the new BLOB ids.
    StoreBlobs(memoryRecord, nullptr);
    std::memcpy(SlotData(slot), memoryRecord, size_t(FMemoryRecordSize));
    FRecords.Deleted[size_t(slot)] = false;
    ++FRecords.UsedSlots;
    ++FRecords.RecordCount;
    RecordID = IDOfSlot(slot);
    FIndexes->InsertRecord(kSession, SlotData(slot), RecordID);
    ++FTableState;
    return true;
}

bool TFVDMemoryTableData::UpdateRecord(uint8_t* memoryRecord, const TFVDPageItemID& RecordID) {
    std::lock_guard lock(FLock);
    const int64_t slot = SlotOf(RecordID);
    if (!IsLive(slot)) return false;
    // The old row is copied because the slot is about to be overwritten, and the index calls still
    // need its keys.
    std::vector<uint8_t> old(SlotData(slot), SlotData(slot) + FMemoryRecordSize);
    if (std::string refusing = IndexRefusing(memoryRecord, old.data()); !refusing.empty())
        throw EFVDException(native::KeyViolationIndexHoldsKey, refusing);
    // The index manager is called on both sides of the slot write, with the flag true before and
    // false after, each time given the old row.
    FIndexes->UpdateRecord(kSession, old.data(), memoryRecord, RecordID, true);
    StoreBlobs(memoryRecord, old.data());
    std::memcpy(SlotData(slot), memoryRecord, size_t(FMemoryRecordSize));
    FIndexes->UpdateRecord(kSession, old.data(), SlotData(slot), RecordID, false);
    ++FTableState;
    return true;
}

bool TFVDMemoryTableData::DeleteRecord(const TFVDPageItemID& RecordID) {
    std::lock_guard lock(FLock);
    const int64_t slot = SlotOf(RecordID);
    if (!IsLive(slot)) return false;
    // Index entries are removed while the slot still holds the record, because their keys are
    // built from it. The slot's bytes stay in place; only the flag changes.
    FIndexes->DeleteRecord(kSession, SlotData(slot), RecordID);
    ForgetBlobs(SlotData(slot));
    FRecords.Deleted[size_t(slot)] = true;
    --FRecords.RecordCount;
    ++FTableState;
    return true;
}

// A pending value takes precedence over the stored one, so a buffer being edited reads back what
// was written to it. A null field reads as empty, and a non-null id missing from the store throws
// 20291.
std::vector<uint8_t> TFVDMemoryTableData::ReadBlob(uint8_t* memoryRecord, int32_t FieldNo) {
    std::lock_guard lock(FLock);
    auto pending = FPendingBlobs.find({memoryRecord, FieldNo});
    if (pending != FPendingBlobs.end()) return pending->second;
    if (RecordLayout::IsNull(memoryRecord, FieldNo)) return {};
    auto it = FRecords.Blobs.find(GetLE<int64_t>(memoryRecord + FFieldDefs[size_t(FieldNo)].MemoryOffset));
    if (it == FRecords.Blobs.end()) throw EFVDException(native::CannotReadBLOBField_20291);
    return it->second;
}

void TFVDMemoryTableData::WriteBlob(uint8_t* memoryRecord, int32_t FieldNo, const std::vector<uint8_t>& Value) {
    std::lock_guard lock(FLock);
    // The value is kept only against the buffer's address and field; nothing is stored until that
    // buffer is inserted or posted as an update.
    FPendingBlobs[{memoryRecord, FieldNo}] = Value;
}

void TFVDMemoryTableData::DiscardBlobs(uint8_t* memoryRecord) {
    std::lock_guard lock(FLock);
    for (auto it = FPendingBlobs.begin(); it != FPendingBlobs.end();)
        it = it->first.first == memoryRecord ? FPendingBlobs.erase(it) : std::next(it);
}

// Runs without taking FLock itself; its caller holds it. Live slots are re-entered in slot order.
void TFVDMemoryTableData::RebuildIndexes() {
    FIndexes->EmptyAllIndexes(kSession);
    for (int64_t slot = 0; slot < FRecords.UsedSlots; ++slot)
        if (IsLive(slot)) FIndexes->InsertRecord(kSession, SlotData(slot), IDOfSlot(slot));
}

void TFVDMemoryTableData::BeginBatchUpdate() {
    std::lock_guard lock(FLock);
    // The snapshot copies the whole Contents, BLOBs included, so its cost grows with the table's
    // size.
    FBatchStart = std::make_unique<Contents>(FRecords);
    FBatchUpdate = true;
}

void TFVDMemoryTableData::EndBatchUpdate() {
    std::lock_guard lock(FLock);
    FBatchStart.reset();
    FBatchUpdate = false;
}

// Without a snapshot, only the flag is cleared. A restore advances FTableState so that cursor
// bitmaps become outdated.
void TFVDMemoryTableData::CancelBatchUpdate() {
    std::lock_guard lock(FLock);
    if (FBatchStart) {
        FRecords = std::move(*FBatchStart);
        FBatchStart.reset();
        RebuildIndexes();
        ++FTableState;
    }
    FBatchUpdate = false;
}

void TFVDMemoryTableData::Empty() {
    std::lock_guard lock(FLock);
    // Resetting to a fresh Contents also restarts slot numbering and BLOB ids at their initial
    // values.
    FRecords = Contents();
    FPendingBlobs.clear();
    FIndexes->EmptyAllIndexes(kSession);
    ++FTableState;
}

// The new index is filled from the live slots, and a duplicate in a unique index throws before
// Keep is reached. The definition joins FIndexDefs only after every record went in, so a refused
// build leaves FIndexDefs as it was.
void TFVDMemoryTableData::AddIndex(const TFVDIndexDef& def) {
    std::lock_guard lock(FLock);
    TFVDBTreeRecordIndex& index =
        FIndexes->CreateIndex(kSession, {def.Name, def.Primary, def.Unique, ResolveIndexColumns(FFieldDefs, def), -1});
    IndexBuild build(*FIndexes, kSession, def.Name);
    for (int64_t slot = 0; slot < FRecords.UsedSlots; ++slot) {
        if (!IsLive(slot)) continue;
        TFVDIndexKey key = index.MakeKeyFromRecord(SlotData(slot));
        if (index.IsUniqueKey() && !index.CanInsertRecord(kSession, key))
            throw EFVDException(native::KeyViolationIndexHoldsKey, def.Name);
        index.InsertRecord(kSession, key, IDOfSlot(slot));
    }
    build.Keep();
    FIndexDefs.push_back(def);
}

// The index id is its position, so erasing the definition shifts the ids of the indexes after it
// down by one.
void TFVDMemoryTableData::DeleteIndex(const std::string& IndexName) {
    std::lock_guard lock(FLock);
    const int32_t id = FindIndexID(IndexName);
    if (id < 0) throw EFVDException(native::DeleteIndexNotFound, IndexName);
    FIndexes->DropIndex(kSession, FIndexDefs[size_t(id)].Name);
    FIndexDefs.erase(FIndexDefs.begin() + id);
}

}  // namespace fvd
