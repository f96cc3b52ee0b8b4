/*
 * Keeps one table's B-tree record indexes in a single list and passes every row insert, update and
 * delete to each index in it, with keys built from the memory record. Add checks the name and
 * appends a new index object. Stored indexes use the manager's page source, and temporary ones use
 * an in-memory source that is created on first use. CreateIndex, OpenIndex and
 * CreateTemporaryIndex then initialise the index under an AddedEntry guard, so an exception during
 * initialisation takes the entry off the list again. IndexDefs reports only the non-temporary
 * entries, each with the root read from the live index.
 */
#include "engine/storage/tables/BaseIndexManager.h"

#include <algorithm>
#include <cctype>

#include "engine/storage/btree/BTreeMemoryPageSource.h"
#include "engine/storage/btree/BTreePageManagerSource.h"
#include "engine/storage/records/DiskRecordManager.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/records/NavigationInfo.h"

namespace fvd {

namespace {

// Engine names compare without regard to case.
bool SameName(const std::string& a, const std::string& b) {
    // The sizes are compared first, so std::equal never reads past the end of b. Each char is cast
    // to unsigned char because tolower on a negative char value is undefined. For example, "Idx_A"
    // and "IDX_a" match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// FPages binds to the source this constructor creates and owns. That relies on FOwnSource being
// declared, and so initialised, before FPages.
TFVDBaseIndexManager::TFVDBaseIndexManager(TFVDPageManager& pageManager, TFVDIndexRecordSource& records,
                                           const TFVDKeyValueComparer& comparer)
    : FOwnSource(std::make_unique<TFVDBTreePageManagerSource>(pageManager)),
      FPages(*FOwnSource),
      FRecords(records),
      FComparer(comparer) {}

// FOwnSource stays null here, and FPages refers to the caller's store.
TFVDBaseIndexManager::TFVDBaseIndexManager(TFVDBTreePageSource& pages, TFVDIndexRecordSource& records,
                                           const TFVDKeyValueComparer& comparer)
    : FPages(pages), FRecords(records), FComparer(comparer) {}

TFVDBaseIndexManager::~TFVDBaseIndexManager() = default;

// The mutable counterpart of FindIndex; it returns the iterator so that callers can erase the
// entry.
std::vector<TFVDBaseIndexManager::Entry>::iterator TFVDBaseIndexManager::Find(const std::string& name) {
    return std::find_if(FIndexes.begin(), FIndexes.end(), [&](const Entry& e) { return SameName(e.Def.Name, name); });
}

namespace {

// The entry just added to an index list, taken off again on the way out unless Keep() ran.
template <typename List>
class AddedEntry {
public:
    explicit AddedEntry(List& list) : LList(list) {}
    // The destructor pops the last element. The guard must therefore be built right after the
    // push_back, and nothing else may be appended to the list before Keep or scope exit.
    ~AddedEntry() {
        if (!FKept) LList.pop_back();
    }
    AddedEntry(const AddedEntry&) = delete;
    AddedEntry& operator=(const AddedEntry&) = delete;
    void Keep() { FKept = true; }

private:
    List& LList;
    bool FKept = false;
};

}  // namespace

TFVDBTreeRecordIndex* TFVDBaseIndexManager::FindIndex(const std::string& name) const {
    auto it =
        std::find_if(FIndexes.begin(), FIndexes.end(), [&](const Entry& e) { return SameName(e.Def.Name, name); });
    return it == FIndexes.end() ? nullptr : it->Index.get();
}

// The duplicate check runs before anything is built, so the list never holds two names that differ
// only in case. The returned reference points at the heap object owned by the unique_ptr, so it
// stays valid when the vector reallocates.
TFVDBTreeRecordIndex& TFVDBaseIndexManager::Add(const TFVDBTreeIndexDef& def, TFVDBTreePageSource& pages) {
    if (FindIndex(def.Name)) throw EFVDException(native::CreateIndexAlreadyExists, def.Name);
    Entry e;
    e.Def = def;
    e.Index = std::make_unique<TFVDBTreeRecordIndex>(pages, FRecords, def.Name, def.Columns, def.Primary, def.Unique,
                                                     FComparer);
    FIndexes.push_back(std::move(e));
    return *FIndexes.back().Index;
}

TFVDBTreeRecordIndex& TFVDBaseIndexManager::CreateIndex(int32_t sessionID, const TFVDBTreeIndexDef& def) {
    // Add runs before the guard exists: if Add throws, nothing was appended and nothing must be
    // popped.
    TFVDBTreeRecordIndex& index = Add(def, FPages);
    AddedEntry added(FIndexes);
    index.CreateIndex(sessionID);
    added.Keep();
    return index;
}

TFVDBTreeRecordIndex& TFVDBaseIndexManager::OpenIndex(const TFVDBTreeIndexDef& def) {
    TFVDBTreeRecordIndex& index = Add(def, FPages);
    AddedEntry added(FIndexes);
    // The tree is opened at the root page recorded in the stored definition.
    index.OpenIndex(def.RootPageNo);
    added.Keep();
    return index;
}

TFVDBTreeRecordIndex& TFVDBaseIndexManager::CreateTemporaryIndex(int32_t sessionID, const TFVDBTreeIndexDef& def,
                                                                 TFVDDiskRecordManager& records,
                                                                 int32_t memoryRecordSize) {
    // Created on the first temporary index, with the same page data size as the main page source.
    if (!FTemporaryPages) FTemporaryPages = std::make_unique<TFVDBTreeMemoryPageSource>(FPages.PageDataSize());
    TFVDBTreeRecordIndex& index = Add(def, *FTemporaryPages);
    // The flag is set before the guard is built, so DropTemporaryIndexes can recognise the entry
    // once it is kept.
    FIndexes.back().Temporary = true;
    AddedEntry added(FIndexes);
    index.CreateIndex(sessionID);
    // A throw from FillIndex, like one from CreateIndex, makes the guard remove the entry.
    FillIndex(sessionID, index, records, memoryRecordSize);
    added.Keep();
    return index;
}

void TFVDBaseIndexManager::DropTemporaryIndexes(int32_t sessionID) {
    // erase returns the following iterator, so the loop advances by hand only when nothing was
    // erased.
    for (auto it = FIndexes.begin(); it != FIndexes.end();) {
        if (!it->Temporary) {
            ++it;
            continue;
        }
        it->Index->DropIndex(sessionID);
        it = FIndexes.erase(it);
    }
}

void TFVDBaseIndexManager::FillIndex(int32_t sessionID, TFVDBTreeRecordIndex& index, TFVDDiskRecordManager& records,
                                     int32_t memoryRecordSize) {
    // One zero-filled buffer is reused: each GetRecordBuffer call writes the next record into it
    // through nav.RecordBuffer.
    std::vector<uint8_t> record(size_t(memoryRecordSize), 0);
    TFVDNavigationInfo nav;
    nav.FirstPosition = true;
    nav.GetRecordMode = grmNext;
    nav.RecordBuffer = record.data();
    // The first call starts at the first position, and later calls fetch the next record. The loop
    // stops on any result other than grrOK; only grrError is then reported, and any other result
    // ends the fill quietly.
    for (records.GetRecordBuffer(sessionID, nav); nav.GetRecordResult == grrOK; records.GetRecordBuffer(sessionID, nav))
        index.InsertRecord(sessionID, index.MakeKeyFromRecord(record.data()), nav.RecordID);
    if (nav.GetRecordResult == grrError) throw EFVDException(native::CannotRetrieveRecordIndex);
}

void TFVDBaseIndexManager::DropIndex(int32_t sessionID, const std::string& name) {
    auto it = Find(name);
    if (it == FIndexes.end()) throw EFVDException(native::DeleteIndexNotFound, name);
    it->Index->DropIndex(sessionID);
    FIndexes.erase(it);
}

// Drops from the back. If a DropIndex throws, the indexes already dropped are gone from the list
// and the rest remain.
void TFVDBaseIndexManager::DropAllIndexes(int32_t sessionID) {
    while (!FIndexes.empty()) {
        FIndexes.back().Index->DropIndex(sessionID);
        FIndexes.pop_back();
    }
}

// Clears the index's contents but keeps its entry and definition.
void TFVDBaseIndexManager::EmptyIndex(int32_t sessionID, const std::string& name) {
    auto it = Find(name);
    if (it == FIndexes.end()) throw EFVDException(native::DeleteIndexNotFound, name);
    it->Index->EmptyIndex(sessionID);
}

void TFVDBaseIndexManager::EmptyAllIndexes(int32_t sessionID) {
    for (auto& e : FIndexes) e.Index->EmptyIndex(sessionID);
}

// Non-unique indexes are skipped. The first refusing unique index, in list order, is returned, and
// no index is changed by this check.
TFVDBTreeRecordIndex* TFVDBaseIndexManager::FindIndexRefusingInsert(int32_t sessionID, const uint8_t* memoryRecord) {
    for (auto& e : FIndexes)
        if (e.Index->IsUniqueKey() && !e.Index->CanInsertRecord(sessionID, e.Index->MakeKeyFromRecord(memoryRecord)))
            return e.Index.get();
    return nullptr;
}

TFVDBTreeRecordIndex* TFVDBaseIndexManager::FindIndexRefusingUpdate(int32_t sessionID, const uint8_t* oldRecord,
                                                                    const uint8_t* newRecord) {
    for (auto& e : FIndexes) {
        if (!e.Index->IsUniqueKey()) continue;
        // The index decides on the old and new keys together. The first unique index that refuses
        // the pair is returned.
        if (!e.Index->CanUpdateRecord(sessionID, e.Index->MakeKeyFromRecord(oldRecord),
                                      e.Index->MakeKeyFromRecord(newRecord)))
            return e.Index.get();
    }
    return nullptr;
}

void TFVDBaseIndexManager::InsertRecord(int32_t sessionID, const uint8_t* memoryRecord,
                                        const TFVDPageItemID& recordID) {
    // Reaches every entry, temporary ones included. Uniqueness is not checked here;
    // FindIndexRefusingInsert is the separate check.
    for (auto& e : FIndexes) e.Index->InsertRecord(sessionID, e.Index->MakeKeyFromRecord(memoryRecord), recordID);
}

void TFVDBaseIndexManager::UpdateRecord(int32_t sessionID, const uint8_t* oldRecord, const uint8_t* newRecord,
                                        const TFVDPageItemID& recordID, bool beforeNewRecordIsStored) {
    // beforeNewRecordIsStored is passed unchanged to each index.
    for (auto& e : FIndexes)
        e.Index->UpdateRecord(sessionID, e.Index->MakeKeyFromRecord(oldRecord), e.Index->MakeKeyFromRecord(newRecord),
                              recordID, beforeNewRecordIsStored);
}

void TFVDBaseIndexManager::DeleteRecord(int32_t sessionID, const uint8_t* memoryRecord,
                                        const TFVDPageItemID& recordID) {
    for (auto& e : FIndexes) e.Index->DeleteRecord(sessionID, e.Index->MakeKeyFromRecord(memoryRecord), recordID);
}

// Temporary entries are skipped because their pages are in memory. RootPageNo is read from the
// live index rather than from the copy kept in Def.
std::vector<TFVDBTreeIndexDef> TFVDBaseIndexManager::IndexDefs() const {
    std::vector<TFVDBTreeIndexDef> defs;
    for (const auto& e : FIndexes) {
        if (e.Temporary) continue;
        TFVDBTreeIndexDef d = e.Def;
        d.RootPageNo = e.Index->RootPageNo();
        defs.push_back(d);
    }
    return defs;
}

}  // namespace fvd
