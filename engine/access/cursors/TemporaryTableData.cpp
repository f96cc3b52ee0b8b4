/*
 * Implements the temporary table on top of the record and page managers. The constructor builds
 * the definitions, the record store, the page store and an index manager that reads keys back
 * through GetRecordFullKey, then creates each declared index. InsertRecord checks unique keys,
 * moves pending BLOB values into FBlobFile, appends the record and adds it to the indexes. Record
 * ids are sequence numbers, so CompareRecordID orders by insertion. BLOB values written into a
 * buffer wait in FPendingBlobs, keyed by the buffer address and field number, until the buffer is
 * posted or discarded.
 */
#include "engine/access/cursors/TemporaryTableData.h"

#include <cstring>

#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"
#include "engine/storage/records/RecordLayout.h"

namespace fvd {

namespace {

constexpr int32_t kSession = TFVDTableData::kSessionID;

// A posted BLOB field holds, in its place, the 8-byte little-endian offset of the value's length
// prefix in FBlobFile.
int64_t BlobPosition(const uint8_t* record, const TFVDFieldDef& f) { return GetLE<int64_t>(record + f.MemoryOffset); }

}  // namespace

TFVDTemporaryTableData::TFVDTemporaryTableData(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                                               const std::vector<TFVDIndexDef>& Indexes, bool DisableTempFiles,
                                               int64_t maxCachedRecordCount, int64_t maxMemoryPageCount)
    : FDisableTempFiles(DisableTempFiles) {
    if (Fields.empty()) throw EFVDException(native::CreateTableNoFields_10132);
    // SetDefinitions comes first because the field manager and the index column resolution below
    // read the FFieldDefs and FIndexDefs it fills.
    SetDefinitions(TableName, Fields, Indexes, {});
    FFieldManager = TFVDBaseFieldManager(FFieldDefs);
    FFieldManager.InitLastAutoIncValues();
    FRecords = std::make_unique<TFVDTemporaryRecordManager>(FMemoryRecordSize, DisableTempFiles, 1000, 10,
                                                            maxCachedRecordCount);
    FPages = std::make_unique<TFVDTemporaryPageManager>(DisableTempFiles, maxMemoryPageCount);
    // The index manager works on FPages and calls back into this table, as its record source, to
    // read the full keys of records it compares.
    FIndexes = std::make_unique<TFVDBaseIndexManager>(*FPages, static_cast<TFVDIndexRecordSource&>(*this),
                                                      TFVDCollatingKeyComparer::Instance());
    // FKeyRecord is the scratch record that GetRecordFullKey reads into, so rebuilding a key does
    // not allocate on each call.
    FKeyRecord.resize(size_t(FMemoryRecordSize));
    // The BLOB stream exists only when some field is a BLOB; ReadBlob treats its absence as an
    // empty value.
    if (HasBlobFields()) FBlobFile = std::make_unique<TFVDTemporaryStream>(DisableTempFiles);
    for (const auto& def : FIndexDefs)
        FIndexes->CreateIndex(kSession, {def.Name, def.Primary, def.Unique, ResolveIndexColumns(FFieldDefs, def), -1});
}

TFVDTemporaryTableData::~TFVDTemporaryTableData() = default;

bool TFVDTemporaryTableData::GetRecordFullKey(int32_t, const TFVDPageItemID& RecordID, const TFVDRecordKeyRef& keyRef,
                                              uint8_t* fullKey) {
    const int64_t n = TFVDTemporaryRecordManager::NumberOf(RecordID);
    // Sequence numbers from NumberOf are never negative, so only the upper bound needs checking.
    if (n >= FRecords->RecordCount()) return false;
    FRecords->ReadRecord(n, FKeyRecord.data());
    keyRef.BuildFullKeyFromRecord(FKeyRecord.data(), fullKey);
    return true;
}

void TFVDTemporaryTableData::GetRecordBuffer(TFVDNavigationInfo& nav) {
    std::lock_guard lock(FLock);
    FRecords->GetRecordBuffer(nav);
}

bool TFVDTemporaryTableData::ReadRecord(const TFVDPageItemID& RecordID, uint8_t* memoryRecord) {
    std::lock_guard lock(FLock);
    const int64_t n = TFVDTemporaryRecordManager::NumberOf(RecordID);
    // The empty id (-1, 0) would decode to 4294967295, so it is rejected on its own rather than
    // left to the count check.
    if (RecordID.PageNo == -1 && RecordID.PageItemNo == 0) return false;  // no record
    if (n < 0 || n >= FRecords->RecordCount()) return false;
    FRecords->ReadRecord(n, memoryRecord);
    return true;
}

int TFVDTemporaryTableData::CompareRecordID(const TFVDPageItemID& A, const TFVDPageItemID& B) const {
    const int64_t a = TFVDTemporaryRecordManager::NumberOf(A), b = TFVDTemporaryRecordManager::NumberOf(B);
    // Ids compare by sequence number, which is insertion order.
    return a < b ? -1 : a > b ? 1 : 0;
}

TFVDBTreeRecordIndex& TFVDTemporaryTableData::Index(int32_t IndexID) {
    // IndexID is a position in FIndexDefs, and the index is found by that definition's name. An
    // out-of-range id or a missing index raises IndexInvalidParams.
    TFVDBTreeRecordIndex* index = IndexID >= 0 && size_t(IndexID) < FIndexDefs.size()
                                      ? FIndexes->FindIndex(FIndexDefs[size_t(IndexID)].Name)
                                      : nullptr;
    if (!index) throw EFVDException(native::IndexInvalidParams);
    return *index;
}

bool TFVDTemporaryTableData::InsertRecord(uint8_t* memoryRecord, TFVDPageItemID& RecordID) {
    std::lock_guard lock(FLock);
    // Unique keys are checked before anything is written, so a key violation leaves no BLOB bytes
    // or record behind.
    if (std::string refusing = IndexRefusing(memoryRecord, nullptr); !refusing.empty())
        throw EFVDException(native::KeyViolationIndexHoldsKey, refusing);
    // Pending BLOB values go to the append-only BLOB file; the record keeps their position.
    for (size_t i = 0; i < FFieldDefs.size(); ++i) {
        const TFVDFieldDef& f = FFieldDefs[i];
        if (!f.IsBlob()) continue;
        auto pending = FPendingBlobs.find({memoryRecord, int32_t(i)});
        if (pending == FPendingBlobs.end()) continue;
        const std::vector<uint8_t>& value = pending->second;
        // An empty pending value makes the field null and writes nothing to the file.
        if (value.empty()) {
            RecordLayout::SetNull(memoryRecord, int32_t(i), true);
        } else {
            // Each value is appended as an 8-byte length followed by its bytes. Example: a 5-byte
            // value appended at end offset 100 takes bytes 100..112, and the field records 100.
            const int64_t position = FBlobFile->Seek(0, TFVDSeekOrigin::soEnd);
            uint8_t size[8];
            PutLE<int64_t>(size, int64_t(value.size()));
            if (FBlobFile->Write(size, 8) != 8 ||
                FBlobFile->Write(value.data(), int64_t(value.size())) != int64_t(value.size()))
                throw EFVDException(native::CannotWriteStreamPosition_10145, position, FBlobFile->Size(),
                                    int64_t(value.size()), 0);
            PutLE<int64_t>(memoryRecord + f.MemoryOffset, position);
            RecordLayout::SetNull(memoryRecord, int32_t(i), false);
        }
        // A posted value leaves the pending map, so later reads through this buffer go to the
        // file.
        FPendingBlobs.erase(pending);
    }
    if (!FRecords->AddRecord(memoryRecord, RecordID)) return false;
    // The record goes into the indexes only after it is stored, because its id comes from
    // AddRecord.
    FIndexes->InsertRecord(kSession, memoryRecord, RecordID);
    // Each successful insert changes the value TableState reports.
    ++FTableState;
    return true;
}

std::string TFVDTemporaryTableData::IndexRefusing(const uint8_t* memoryRecord, const uint8_t*) {
    std::lock_guard lock(FLock);
    // An empty table cannot hold a conflicting key, so the index search is skipped.
    if (FRecords->RecordCount() == 0) return {};
    TFVDBTreeRecordIndex* refusing = FIndexes->FindIndexRefusingInsert(kSession, memoryRecord);
    return refusing ? refusing->Name() : std::string();
}

std::vector<uint8_t> TFVDTemporaryTableData::ReadBlob(uint8_t* memoryRecord, int32_t FieldNo) {
    std::lock_guard lock(FLock);
    auto pending = FPendingBlobs.find({memoryRecord, FieldNo});
    // A value written to this buffer and not yet posted takes precedence over the one the record
    // points to.
    if (pending != FPendingBlobs.end()) return pending->second;
    if (RecordLayout::IsNull(memoryRecord, FieldNo) || !FBlobFile) return {};
    const int64_t position = BlobPosition(memoryRecord, FFieldDefs[size_t(FieldNo)]);
    uint8_t size[8];
    if (FBlobFile->Seek(position, TFVDSeekOrigin::soBeginning) != position || FBlobFile->Read(size, 8) != 8)
        throw EFVDException(native::CannotReadStreamPosition_10142, position, FBlobFile->Size(), 8, 0);
    // The 8-byte prefix gives the length of the value that follows it.
    std::vector<uint8_t> value(size_t(GetLE<int64_t>(size)));
    if (FBlobFile->Read(value.data(), int64_t(value.size())) != int64_t(value.size()))
        throw EFVDException(native::CannotReadStreamPosition_10142, position, FBlobFile->Size(), int64_t(value.size()),
                            0);
    return value;
}

void TFVDTemporaryTableData::WriteBlob(uint8_t* memoryRecord, int32_t FieldNo, const std::vector<uint8_t>& Value) {
    std::lock_guard lock(FLock);
    // A second write to the same field of the same buffer replaces the first.
    FPendingBlobs[{memoryRecord, FieldNo}] = Value;
    RecordLayout::SetNull(memoryRecord, FieldNo, Value.empty());
}

void TFVDTemporaryTableData::DiscardBlobs(uint8_t* memoryRecord) {
    std::lock_guard lock(FLock);
    for (auto it = FPendingBlobs.begin(); it != FPendingBlobs.end();)
        it = it->first.first == memoryRecord ? FPendingBlobs.erase(it) : std::next(it);
}

void TFVDTemporaryTableData::Empty() {
    std::lock_guard lock(FLock);
    FRecords->Empty();
    FIndexes->EmptyAllIndexes(kSession);
    FPendingBlobs.clear();
    // A fresh stream replaces the old one and drops all its values; a table without BLOB fields
    // still has none.
    if (FBlobFile) FBlobFile = std::make_unique<TFVDTemporaryStream>(FDisableTempFiles);
    ++FTableState;
}

void TFVDTemporaryTableData::DeleteIndex(const std::string& IndexName) {
    std::lock_guard lock(FLock);
    const int32_t id = FindIndexID(IndexName);
    if (id < 0) throw EFVDException(native::DeleteIndexNotFound, IndexName);
    FIndexes->DropIndex(kSession, FIndexDefs[size_t(id)].Name);
    // Erasing the definition shifts the later definitions down, so the IndexID of every later
    // index falls by one.
    FIndexDefs.erase(FIndexDefs.begin() + id);
}

void TFVDTemporaryTableData::AddIndex(const TFVDIndexDef& def) {
    std::lock_guard lock(FLock);
    TFVDBTreeRecordIndex& index =
        FIndexes->CreateIndex(kSession, {def.Name, def.Primary, def.Unique, ResolveIndexColumns(FFieldDefs, def), -1});
    FIndexDefs.push_back(def);
    std::vector<uint8_t> rec(size_t(FMemoryRecordSize), 0);
    for (int64_t n = 0; n < FRecords->RecordCount(); ++n) {
        FRecords->ReadRecord(n, rec.data());
        // Keys go straight into the new index rather than through FIndexes, so the existing
        // indexes do not receive the records a second time.
        index.InsertRecord(kSession, index.MakeKeyFromRecord(rec.data()), TFVDTemporaryRecordManager::IDOf(n));
    }
}

}  // namespace fvd
