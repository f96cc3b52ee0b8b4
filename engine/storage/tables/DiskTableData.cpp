/*
 * Opens one stored table from its catalogue entry and wires its parts together. The constructor
 * decodes the table's metadata and opens the record manager, the counters file, an index manager
 * that reads keys through a record source, and a BLOB manager. It then builds a TableRowWriter
 * that calls back into this object's TableRowParts steps for BLOBs, keys and counters. Row
 * operations take FLock, reject duplicate keys first and then hand the record to the writer
 * together with the batch flag. The static helpers create, drop or repair a table's pages without
 * keeping it open.
 */
#include "engine/storage/tables/DiskTableData.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/catalogue/DatabaseCatalog.h"
#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/tables/IndexBuild.h"
#include "engine/storage/base/LittleEndian.h"
#include "engine/storage/blobs/LocalBlobStream.h"
#include "engine/storage/blobs/MemoryStream.h"
#include "engine/storage/btree/RecordPageIndexDirectory.h"
#include "engine/storage/file/SessionChanges.h"

namespace fvd {

namespace {

// Every call here runs in this one session, the one declared by the table data base class.
constexpr int32_t kSession = TFVDTableData::kSessionID;

// One declaration per field, in field order, from its base type and size, so field numbers index
// the layout directly.
std::unique_ptr<RecordLayout> LayoutOf(const std::vector<TFVDFieldDef>& fields) {
    std::vector<RecordLayout::FieldDecl> decls;
    for (const auto& f : fields) decls.push_back({f.BaseFieldType, f.FieldSize});
    return std::make_unique<RecordLayout>(decls);
}

// Index column names become field numbers and offsets here, so this throws when a column names no
// field; the root page is carried over unchanged.
TFVDBTreeIndexDef BTreeDefOf(const std::vector<TFVDFieldDef>& fields, const TFVDIndexDef& def) {
    return {def.Name, def.Primary, def.Unique, ResolveIndexColumns(fields, def), def.RootPageNo};
}

// The record manager's 8 bytes of the counters: table state, then the record count.
void CountersToRecordManager(const TFVDTableCounters& c, TFVDDiskRecordManager& records) {
    // The record manager only accepts its counters as its own 8-byte little-endian form, state at
    // offset 0 and count at offset 4; WriteCounters reads the same layout back.
    uint8_t b[8];
    PutLE<int32_t>(b, c.TableState);
    PutLE<int32_t>(b + 4, c.RecordCount);
    records.LoadMostUpdated(b, 0);
}

}  // namespace

// The definitions are set first because FFieldDefs and FMemoryRecordSize feed the layout, field
// manager and record manager built after them.
TFVDDiskTableData::TFVDDiskTableData(TFVDDiskTableHost& Database, const TFVDTableListItem& item)
    : LDatabase(Database), FItem(item) {
    TFVDDiskPageManager& pm = LDatabase.PageManager();
    TFVDTableMetadata md = TFVDTableMetadata::Decode(LDatabase.Catalog().ReadTableMetadata(item));
    SetDefinitions(item.TableName, md.Fields, md.Indexes, md.Constraints);
    FRecordPageIndexRoot = md.RecordPageIndexRoot;
    FBlobPageIndexRoot = md.BlobPageIndexRoot;
    FFieldManager = TFVDBaseFieldManager(FFieldDefs);
    FLayout = LayoutOf(FFieldDefs);
    FRecords = std::make_unique<TFVDDiskRecordManager>(&pm, item.TableID, RecordPageIndexFactory(pm));
    FRecords->Init(*FLayout);
    // The record page index root is handed over as the same 4-byte little-endian block that
    // SaveMetadata produces in CreateStoredParts.
    uint8_t root[4];
    PutLE<int32_t>(root, md.RecordPageIndexRoot);
    FRecords->LoadMetadata(root);
    FCountersFile = std::make_unique<TFVDTableMostUpdatedFile>(pm);
    FCountersFile->OpenFile(item.MostUpdatedFilePageNo);
    LoadCounters();

    // The index source reads records through FRecords and FLayout, so it can only be built after
    // both exist.
    FIndexSource = std::make_unique<TFVDRecordManagerIndexSource>(*FRecords, *FLayout);
    FIndexes = std::make_unique<TFVDBaseIndexManager>(pm, *FIndexSource, LDatabase.Comparer());
    for (const auto& def : FIndexDefs) FIndexes->OpenIndex(BTreeDefOf(FFieldDefs, def));

    // Without BLOB fields no BLOB page index exists and FBlobs gets a null index; WriteBlobs,
    // DeleteBlobs, DropAll and Empty test FBlobPageIndex before touching BLOBs.
    if (md.HasBlobFields()) {
        FBlobPageIndex = std::make_unique<TFVDBlobPageIndexOnBTree>(pm);
        FBlobPageIndex->OpenIndex(md.BlobPageIndexRoot);
    }
    FBlobs = std::make_unique<TFVDDiskBlobManager>(pm, FBlobPageIndex.get(), md.BlobFields());
    // The writer gets this object through its private TableRowParts base, so it calls back into
    // WriteBlobs, InsertKeys, WriteCounters and the other steps below.
    FWriter = std::make_unique<TableRowWriter>(pm, *FRecords, static_cast<TableRowParts&>(*this));
}

TFVDDiskTableData::~TFVDDiskTableData() {
    // Values a caller wrote into buffers it never posted die with the table.
    try {
        // An exception here is swallowed, since it must not leave a destructor.
        FBlobs->Destroy();
    } catch (const EFVDException&) {
    }
}

void TFVDDiskTableData::CreateStoredParts(TFVDDiskTableHost& Database, int32_t TableID,
                                          TFVDTableMetadata& metadata) {
    TFVDDiskPageManager& pm = Database.PageManager();
    // Offsets are recalculated because the layout and the index columns below are built from these
    // field definitions.
    RecalcFieldOffsets(metadata.Fields);
    SessionChanges changes(pm, kSession);
    auto layout = LayoutOf(metadata.Fields);
    TFVDDiskRecordManager records(&pm, TableID, RecordPageIndexFactory(pm));
    records.Init(*layout);
    // All parts are created inside one SessionChanges, and Commit runs only after the last index
    // exists.
    records.CreateRecordPageIndex(kSession);
    std::vector<uint8_t> root;
    records.SaveMetadata(root);
    // The new root comes back in the 4-byte block SaveMetadata fills.
    metadata.RecordPageIndexRoot = GetLE<int32_t>(root.data());
    if (metadata.HasBlobFields()) {
        TFVDBlobPageIndexOnBTree blobIndex(pm);
        blobIndex.CreateIndex(kSession);
        metadata.BlobPageIndexRoot = blobIndex.RootPageNo();
    }
    TFVDRecordManagerIndexSource source(records, *layout);
    TFVDBaseIndexManager indexes(pm, source, Database.Comparer());
    // Each root is written into its index definition by reference, so the caller's metadata
    // carries every root.
    for (auto& def : metadata.Indexes)
        def.RootPageNo = indexes.CreateIndex(kSession, BTreeDefOf(metadata.Fields, def)).RootPageNo();
    changes.Commit();
}

void TFVDDiskTableData::DropStoredParts(TFVDDiskTableHost& Database, const TFVDTableListItem& item) {
    // A full temporary table is opened only to reuse DropAll; it is destroyed as the function
    // returns.
    TFVDDiskTableData table(Database, item);
    table.DropAll();
}

bool TFVDDiskTableData::RepairCounters(TFVDDiskTableHost& Database, const TFVDTableListItem& item) {
    TFVDDiskPageManager& pm = Database.PageManager();
    TFVDTableMetadata md = TFVDTableMetadata::Decode(Database.Catalog().ReadTableMetadata(item));
    auto layout = LayoutOf(md.Fields);
    TFVDDiskRecordManager records(&pm, item.TableID, RecordPageIndexFactory(pm));
    records.Init(*layout);
    uint8_t root[4];
    PutLE<int32_t>(root, md.RecordPageIndexRoot);
    records.LoadMetadata(root);
    TFVDTableMostUpdatedFile countersFile(pm);
    countersFile.OpenFile(item.MostUpdatedFilePageNo);
    // Counters that cannot be read at all hold auto-increment values nothing else keeps:
    // they are left to the check to report.
    TFVDTableCounters counters = countersFile.Load(kSession);
    // The counters just read are given to the record manager before validation, so the page index
    // is checked against them.
    CountersToRecordManager(counters, records);
    try {
        // If validation passes, nothing is changed and the result is false; an exception from it
        // leads to the rebuild below.
        records.ValidateRecordPageIndex(kSession);
        return false;
    } catch (const EFVDException&) {
    }
    {
        SessionChanges changes(pm, kSession);
        records.RebuildRecordPageIndex(kSession, item.TableName);
        std::vector<uint8_t> newRoot;
        records.SaveMetadata(newRoot);
        md.RecordPageIndexRoot = GetLE<int32_t>(newRoot.data());
        // The rebuilt record manager's own count replaces the stored one, and the table state read
        // from the file is kept.
        counters.RecordCount = int32_t(records.RecordCount());
        countersFile.Save(kSession, counters);
        changes.Commit();
    }
    // The catalogue entry is rewritten after the page changes have been committed, outside their
    // scope.
    Database.Catalog().WriteTableMetadata(item, md.Encode());
    return true;
}

// One buffer of FMemoryRecordSize is reused for every record, so a visitor must not keep the
// pointer past its call. The walk stops at the first result other than grrOK. It takes no lock, so
// callers hold FLock.
void TFVDDiskTableData::WalkRecords(const std::function<void(uint8_t*, const TFVDPageItemID&)>& visit) {
    std::vector<uint8_t> buffer(size_t(FMemoryRecordSize), 0);
    TFVDNavigationInfo nav;
    nav.FirstPosition = true;
    nav.GetRecordMode = grmNext;
    nav.RecordBuffer = buffer.data();
    for (FRecords->GetRecordBuffer(kSession, nav); nav.GetRecordResult == grrOK;
         FRecords->GetRecordBuffer(kSession, nav))
        visit(buffer.data(), nav.RecordID);
}

void TFVDDiskTableData::WalkRecords(const std::function<void(uint8_t*)>& visit) {
    WalkRecords([&](uint8_t* record, const TFVDPageItemID&) { visit(record); });
}

void TFVDDiskTableData::DropAll() {
    std::lock_guard lock(FLock);
    SessionChanges changes(LDatabase.PageManager(), kSession);
    // BLOBs go first, because finding them walks the stored records, which must still exist at
    // that point.
    if (FBlobPageIndex) FBlobs->Delete(kSession, [&](const auto& visit) { WalkRecords(visit); });
    FIndexes->DropAllIndexes(kSession);
    FRecords->Delete(kSession);
    changes.Commit();
}

void TFVDDiskTableData::LoadCounters() {
    // The counters feed both the field manager (auto-increment values) and the record manager
    // (state and record count).
    TFVDTableCounters c = FCountersFile->Load(kSession);
    FFieldManager.LoadMostUpdated(c);
    CountersToRecordManager(c, *FRecords);
}

void TFVDDiskTableData::RefreshCounters() {
    std::lock_guard lock(FLock);
    // During a batch the counters held in memory are ahead of the file, so reading the file would
    // throw them back.
    if (!FBatchUpdate) LoadCounters();
}

void TFVDDiskTableData::Renamed(const std::string& newName) {
    SetTableName(newName);
    FItem.TableName = newName;
    // Only constraints that name a table are renamed; this changes memory only and writes nothing
    // to the catalogue.
    for (auto& c : FConstraintDefs)
        if (!c.TableName.empty()) c.TableName = newName;
}

void TFVDDiskTableData::GetRecordBuffer(TFVDNavigationInfo& nav) {
    std::lock_guard lock(FLock);
    FRecords->GetRecordBuffer(kSession, nav);
}

bool TFVDDiskTableData::ReadRecord(const TFVDPageItemID& RecordID, uint8_t* memoryRecord) {
    std::lock_guard lock(FLock);
    // A negative page number or an empty table returns false without reading anything.
    if (RecordID.PageNo < 0 || FRecords->RecordCount() == 0) return false;
    TFVDNavigationInfo nav;
    nav.GetRecordMode = grmCurrent;
    nav.RecordID = RecordID;
    nav.RecordBuffer = memoryRecord;
    try {
        FRecords->GetRecordBuffer(kSession, nav);
    } catch (const EFVDException&) {
        return false;  // a page that is no longer a record page of this table
    }
    return nav.GetRecordResult == grrOK;
}

int TFVDDiskTableData::CompareRecordID(const TFVDPageItemID& A, const TFVDPageItemID& B) const {
    return TFVDDiskRecordManager::CompareRecordID(A, B);
}

int64_t TFVDDiskTableData::GetRecNo(const TFVDPageItemID& RecordID) {
    std::lock_guard lock(FLock);
    try {
        return FRecords->GetRecNo(kSession, RecordID);
    } catch (const EFVDException&) {
        // Any storage error while locating the record is reported as -1 rather than thrown.
        return -1;
    }
}

TFVDPageItemID TFVDDiskTableData::RecordIDByRecNo(int64_t RecNo) {
    std::lock_guard lock(FLock);
    // Record numbers are 1-based: with 5 records, 0 and 6 both give an empty identifier without a
    // lookup.
    if (RecNo < 1 || RecNo > FRecords->RecordCount()) return {};
    return FRecords->SetRecNo(kSession, RecNo);
}

// IndexID is a position in FIndexDefs, looked up in the manager by that definition's name; an
// out-of-range or unknown index throws IndexInvalidParams.
TFVDBTreeRecordIndex& TFVDDiskTableData::Index(int32_t IndexID) {
    TFVDBTreeRecordIndex* index = IndexID >= 0 && size_t(IndexID) < FIndexDefs.size()
                                      ? FIndexes->FindIndex(FIndexDefs[size_t(IndexID)].Name)
                                      : nullptr;
    if (!index) throw EFVDException(native::IndexInvalidParams);
    return *index;
}

bool TFVDDiskTableData::InsertRecord(uint8_t* memoryRecord, TFVDPageItemID& RecordID) {
    std::lock_guard lock(FLock);
    // A primary or unique index never takes a second equal key, whoever calls.
    if (std::string refusing = IndexRefusing(memoryRecord, nullptr); !refusing.empty())
        throw EFVDException(native::KeyViolationIndexHoldsKey, refusing);
    return FWriter->InsertRecord(kSession, memoryRecord, RecordID, FBatchUpdate);
}

bool TFVDDiskTableData::UpdateRecord(uint8_t* memoryRecord, const TFVDPageItemID& RecordID) {
    std::lock_guard lock(FLock);
    // The stored record is read first: a vanished record returns false, and otherwise the key
    // check gets both the old and the new record.
    std::vector<uint8_t> stored(size_t(FMemoryRecordSize), 0);
    if (!ReadRecord(RecordID, stored.data())) return false;
    if (std::string refusing = IndexRefusing(memoryRecord, stored.data()); !refusing.empty())
        throw EFVDException(native::KeyViolationIndexHoldsKey, refusing);
    // The writer passes only the stored record to BeforeUpdateKeys, so the new record is kept here
    // for that step.
    FUpdateNew.assign(memoryRecord, memoryRecord + FMemoryRecordSize);
    return FWriter->UpdateRecord(kSession, memoryRecord, RecordID, FBatchUpdate);
}

bool TFVDDiskTableData::DeleteRecord(const TFVDPageItemID& RecordID) {
    std::lock_guard lock(FLock);
    return FWriter->DeleteRecord(kSession, RecordID, FBatchUpdate);
}

std::string TFVDDiskTableData::IndexRefusing(const uint8_t* memoryRecord, const uint8_t* oldRecord) {
    std::lock_guard lock(FLock);
    // An empty table cannot already hold an equal key, so no index is searched; otherwise the
    // result is the refusing index's name, or empty.
    if (FRecords->RecordCount() == 0) return {};
    TFVDBTreeRecordIndex* refusing = oldRecord ? FIndexes->FindIndexRefusingUpdate(kSession, oldRecord, memoryRecord)
                                               : FIndexes->FindIndexRefusingInsert(kSession, memoryRecord);
    return refusing ? refusing->Name() : std::string();
}

void TFVDDiskTableData::ApplyAutoincs(uint8_t* memoryRecord) {
    FFieldManager.ApplyAutoincsToRecordBuffer(memoryRecord);
}

void TFVDDiskTableData::ApplyDefaultValues(uint8_t* memoryRecord) {
    FFieldManager.ApplyDefaultValuesToRecordBuffer(memoryRecord);
}

int64_t TFVDDiskTableData::LastAutoincValue(int32_t FieldNo) const { return FFieldManager.LastAutoincValue(FieldNo); }

std::vector<uint8_t> TFVDDiskTableData::ReadBlob(uint8_t* memoryRecord, int32_t FieldNo) {
    std::lock_guard lock(FLock);
    auto stream = CreateLocalBlobStream(*FBlobs, kSession, memoryRecord, FieldNo, bomRead, false);
    std::vector<uint8_t> value = stream->ReadAll();
    // The stream is released before the record buffer's BLOB slot is cleared.
    stream.reset();
    FBlobs->ClearBlobInRecordBuffer(memoryRecord, FieldNo, false);
    return value;
}

void TFVDDiskTableData::WriteBlob(uint8_t* memoryRecord, int32_t FieldNo, const std::vector<uint8_t>& Value) {
    std::lock_guard lock(FLock);
    auto stream = CreateLocalBlobStream(*FBlobs, kSession, memoryRecord, FieldNo, bomWrite, false);
    // An empty value truncates the stream to zero instead of writing zero bytes.
    if (Value.empty()) stream->SetSize(0);
    else stream->Write(Value.data(), int64_t(Value.size()));
    // The compressed stream is copied into the record buffer; WriteBlobs stores it when the writer
    // runs.
    FBlobs->CopyBlobFromStreamToRecordBuffer(memoryRecord, FieldNo, stream->CompressedStream());
}

void TFVDDiskTableData::DiscardBlobs(uint8_t* memoryRecord) {
    std::lock_guard lock(FLock);
    for (size_t i = 0; i < FFieldDefs.size(); ++i)
        if (FFieldDefs[i].IsBlob()) FBlobs->ClearBlobInRecordBuffer(memoryRecord, int32_t(i), true);
}

// Both records are compared in their disk form, so any memory bytes that MemoryToDisk does not
// carry over play no part.
bool TFVDDiskTableData::SameRecord(const uint8_t* A, const uint8_t* B) const {
    std::vector<uint8_t> a(size_t(FLayout->DiskRecordSize())), b(a.size());
    FLayout->MemoryToDisk(A, a.data());
    FLayout->MemoryToDisk(B, b.data());
    return a == b;
}

void TFVDDiskTableData::BeginBatchUpdate() {
    std::lock_guard lock(FLock);
    FBatchUpdate = true;
}

void TFVDDiskTableData::EndBatchUpdate() {
    std::lock_guard lock(FLock);
    FBatchUpdate = false;
    // The flag is cleared before the commit, so RefreshCounters reads the file again after the
    // batch.
    SessionChanges changes(LDatabase.PageManager(), kSession, [this] { LoadCounters(); });
    changes.Commit();
}

void TFVDDiskTableData::CancelBatchUpdate() {
    std::lock_guard lock(FLock);
    FBatchUpdate = false;
    // After the session's pending changes are dropped, the counters are reloaded so memory matches
    // the file again.
    LDatabase.PageManager().CancelChanges(kSession);
    LoadCounters();
}

void TFVDDiskTableData::Empty() {
    std::lock_guard lock(FLock);
    SessionChanges changes(LDatabase.PageManager(), kSession, [this] { LoadCounters(); });
    // BLOBs are emptied before the records because finding them walks the records.
    if (FBlobPageIndex) FBlobs->Empty(kSession, [&](const auto& visit) { WalkRecords(visit); });
    FIndexes->EmptyAllIndexes(kSession);
    FRecords->Empty(kSession);
    // The counters are rewritten after the records are emptied, so the record count and state
    // stored are those of the empty table.
    WriteCounters(kSession);
    changes.Commit();
}

void TFVDDiskTableData::SaveMetadata() {
    TFVDTableMetadata md;
    md.Fields = FFieldDefs;
    for (const auto& def : FIndexDefs)
        if (!def.Temporary) md.Indexes.push_back(def);
    md.Constraints = FConstraintDefs;
    md.RecordPageIndexRoot = FRecordPageIndexRoot;
    md.BlobPageIndexRoot = FBlobPageIndexRoot;
    LDatabase.Catalog().WriteTableMetadata(FItem, md.Encode());
}

void TFVDDiskTableData::AddIndex(const TFVDIndexDef& def) {
    std::lock_guard lock(FLock);
    TFVDDiskPageManager& pm = LDatabase.PageManager();
    TFVDIndexDef indexDef = def;
    // An ObjectID of 0 asks for a new identifier from the page manager.
    if (indexDef.ObjectID == 0) indexDef.ObjectID = pm.GetNextObjectID();
    TFVDBTreeRecordIndex& index = FIndexes->CreateIndex(kSession, BTreeDefOf(FFieldDefs, indexDef));
    {
        SessionChanges changes(pm, kSession);
        // If the walk throws, IndexBuild drops the half-filled index. For example, two records
        // with the same key in a new unique index throw KeyViolationIndexHoldsKey with the index
        // name, and FIndexDefs stays unchanged.
        IndexBuild build(*FIndexes, kSession, indexDef.Name);
        // Every record, refusing a second equal key in a unique index.
        WalkRecords([&](uint8_t* record, const TFVDPageItemID& recordId) {
            TFVDIndexKey key = index.MakeKeyFromRecord(record);
            if (index.IsUniqueKey() && !index.CanInsertRecord(kSession, key))
                throw EFVDException(native::KeyViolationIndexHoldsKey, indexDef.Name);
            index.InsertRecord(kSession, key, recordId);
        });
        indexDef.RootPageNo = index.RootPageNo();
        changes.Commit();
        build.Keep();
    }
    // The definition is recorded only after the build has committed, together with its root page.
    FIndexDefs.push_back(indexDef);
    if (!indexDef.Temporary) SaveMetadata();
}

void TFVDDiskTableData::DeleteIndex(const std::string& IndexName) {
    std::lock_guard lock(FLock);
    // The name is matched without regard to case; an unknown name throws DeleteIndexNotFound.
    const int32_t id = FindIndexID(IndexName);
    if (id < 0) throw EFVDException(native::DeleteIndexNotFound, IndexName);
    TFVDDiskPageManager& pm = LDatabase.PageManager();
    // Whether the index is stored is read before the erase removes its definition.
    const bool stored = !FIndexDefs[size_t(id)].Temporary;
    {
        SessionChanges changes(pm, kSession);
        FIndexes->DropIndex(kSession, FIndexDefs[size_t(id)].Name);
        changes.Commit();
    }
    FIndexDefs.erase(FIndexDefs.begin() + id);
    if (stored) SaveMetadata();
}

void TFVDDiskTableData::WriteBlobs(int32_t SessionID, uint8_t* memoryRecord) {
    if (FBlobPageIndex) FBlobs->WriteBlobs(SessionID, memoryRecord);
}

void TFVDDiskTableData::DeleteBlobs(int32_t SessionID, const uint8_t* storedRecord) {
    if (!FBlobPageIndex) return;
    // The stored record is copied because the BLOB manager takes a writable buffer.
    std::vector<uint8_t> copy(storedRecord, storedRecord + FMemoryRecordSize);
    FBlobs->DeleteBlobs(SessionID, copy.data());
}

void TFVDDiskTableData::InsertKeys(int32_t SessionID, const uint8_t* memoryRecord, const TFVDPageItemID& RecordID) {
    FIndexes->InsertRecord(SessionID, memoryRecord, RecordID);
}

void TFVDDiskTableData::BeforeUpdateKeys(int32_t SessionID, const uint8_t* storedRecord,
                                         const TFVDPageItemID& RecordID) {
    FUpdateOld.assign(storedRecord, storedRecord + FMemoryRecordSize);
    // Index updates come in two phases: the call with true runs before the record is written and
    // the call with false after it. Both phases use the stored record saved in FUpdateOld.
    FIndexes->UpdateRecord(SessionID, FUpdateOld.data(), FUpdateNew.data(), RecordID, true);
}

void TFVDDiskTableData::AfterUpdateKeys(int32_t SessionID, const uint8_t* memoryRecord,
                                        const TFVDPageItemID& RecordID) {
    FIndexes->UpdateRecord(SessionID, FUpdateOld.data(), memoryRecord, RecordID, false);
}

void TFVDDiskTableData::DeleteKeys(int32_t SessionID, const uint8_t* storedRecord, const TFVDPageItemID& RecordID) {
    FIndexes->DeleteRecord(SessionID, storedRecord, RecordID);
}

void TFVDDiskTableData::WriteCounters(int32_t SessionID) {
    TFVDTableCounters c;
    // The field manager fills the auto-increment part, and the record manager's 8-byte block
    // supplies the state and record count.
    FFieldManager.SaveMostUpdated(c);
    uint8_t b[8];
    FRecords->SaveMostUpdated(b, 0);
    c.TableState = GetLE<int32_t>(b);
    c.RecordCount = GetLE<int32_t>(b + 4);
    FCountersFile->Save(SessionID, c);
}

}  // namespace fvd
