/*
 * Maintains a table index as a TFVDBTree whose entries pair a record's short key with its stored
 * record identifier. Callers build keys with MakeKey or MakeKeyFromRecord, then insert, delete or
 * look up entries, and SearchKey checks the key sizes on each of those paths. The tree exists only
 * between CreateIndex or OpenIndex and DropIndex. The nested FullKeys adapter lets the tree fetch
 * a stored record's full key from the record source when short keys cannot decide. Record numbers
 * come from counting entries leaf by leaf in forward order, and FTableState is bumped on each
 * create, drop, empty, insert and delete.
 */
#include "engine/storage/btree/BTreeRecordIndex.h"

#include "engine/storage/btree/BTreePageManagerSource.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

// Decodes an entry's reference as a record identifier and asks the record source for that record's
// full key, built with this index's key layout.
class TFVDBTreeRecordIndex::FullKeys : public TFVDBTreeFullKeySource {
public:
    FullKeys(TFVDIndexRecordSource& records, const TFVDRecordKeyRef& keyRef) : FRecords(records), FKeyRef(keyRef) {}
    bool GetFullKey(int32_t sessionID, const uint8_t* reference, uint8_t* fullKey) override {
        return FRecords.GetRecordFullKey(sessionID, TFVDPageItemID::Load(reference), FKeyRef, fullKey);
    }

private:
    TFVDIndexRecordSource& FRecords;
    // Refers to the owner's FKeyRef, which is declared before FFullKeys and so is built before
    // this adapter and destroyed after it.
    const TFVDRecordKeyRef& FKeyRef;
};

TFVDBTreeRecordIndex::TFVDBTreeRecordIndex(TFVDBTreePageSource& pages, TFVDIndexRecordSource& records,
                                           const std::string& name, const std::vector<TFVDIndexKeyColumn>& columns,
                                           bool primary, bool unique, const TFVDKeyValueComparer& comparer)
    : LPages(pages), FName(name), FPrimary(primary), FUnique(unique), FKeyRef(columns, comparer),
      FFullKeys(std::make_unique<FullKeys>(records, FKeyRef)) {}

// FOwnSource precedes LPages in declaration order, so the adapter is built before LPages binds to
// it.
TFVDBTreeRecordIndex::TFVDBTreeRecordIndex(TFVDPageManager& pageManager, TFVDIndexRecordSource& records,
                                           const std::string& name, const std::vector<TFVDIndexKeyColumn>& columns,
                                           bool primary, bool unique, const TFVDKeyValueComparer& comparer)
    : FOwnSource(std::make_unique<TFVDBTreePageManagerSource>(pageManager)), LPages(*FOwnSource), FName(name),
      FPrimary(primary), FUnique(unique), FKeyRef(columns, comparer),
      FFullKeys(std::make_unique<FullKeys>(records, FKeyRef)) {}

TFVDBTreeRecordIndex::~TFVDBTreeRecordIndex() = default;

TFVDIndexKey TFVDBTreeRecordIndex::MakeKey(const std::vector<TFVDKeyValue>& values) const {
    TFVDIndexKey key;
    // Both buffers are sized from the key layout before they are filled, so SearchKey accepts the
    // result.
    key.Short.resize(FKeyRef.FShortKeySize);
    key.Full.resize(FKeyRef.FFullKeySize);
    FKeyRef.BuildShortKey(values, key.Short.data());
    FKeyRef.BuildFullKey(values, key.Full.data());
    return key;
}

TFVDIndexKey TFVDBTreeRecordIndex::MakeKeyFromRecord(const uint8_t* memoryRecord) const {
    TFVDIndexKey key;
    key.Short.resize(FKeyRef.FShortKeySize);
    key.Full.resize(FKeyRef.FFullKeySize);
    FKeyRef.BuildShortKeyFromRecord(memoryRecord, key.Short.data());
    FKeyRef.BuildFullKeyFromRecord(memoryRecord, key.Full.data());
    return key;
}

void TFVDBTreeRecordIndex::Opened() {
    // The tree captures the root number as it is at this moment; it is rebuilt on each create or
    // open.
    FTree = std::make_unique<TFVDBTree>(LPages, FKeyRef, FRootPage, FFullKeys.get());
}

void TFVDBTreeRecordIndex::CreateIndex(int32_t sessionID) {
    FRootPage = TFVDBTree::InitAsRoot(LPages, sessionID, FKeyRef);
    Opened();
    // Opening an existing index is not counted as a change, so OpenIndex leaves FTableState alone.
    ++FTableState;
}

void TFVDBTreeRecordIndex::OpenIndex(int32_t rootPageNo) {
    if (rootPageNo < 0) throw EFVDException(native::IndexInvalidPageNumber_20102);
    FRootPage = rootPageNo;
    Opened();
}

TFVDBTree& TFVDBTreeRecordIndex::Tree() {
    // FTree is null before a create or open and after DropIndex.
    if (!FTree) throw EFVDException(native::IndexInvalidPageNumber_20115);
    return *FTree;
}

void TFVDBTreeRecordIndex::DropIndex(int32_t sessionID) {
    Tree().FreeAllPages(sessionID, false);
    FTree.reset();
    FRootPage = -1;
    ++FTableState;
}

void TFVDBTreeRecordIndex::EmptyIndex(int32_t sessionID) {
    Tree().FreeAllPages(sessionID, true);
    ++FTableState;
}

TFVDBTreeSearchKey TFVDBTreeRecordIndex::SearchKey(const TFVDIndexKey& key, const uint8_t* reference,
                                                   int fieldCount) const {
    // Short must match its size exactly. Full may be empty and is then passed as null; otherwise
    // its size must match too.
    if (key.Short.size() != FKeyRef.FShortKeySize || (!key.Full.empty() && key.Full.size() != FKeyRef.FFullKeySize))
        throw EFVDException(native::IndexInvalidParams);
    return {key.Short.data(), key.Full.empty() ? nullptr : key.Full.data(), reference, fieldCount};
}

void TFVDBTreeRecordIndex::InsertRecord(int32_t sessionID, const TFVDIndexKey& key, const TFVDPageItemID& recordID) {
    uint8_t ref[TFVDPageItemID::kSize];
    recordID.Store(ref);
    // The record identifier is the entry's reference, so equal keys sit in record order.
    // Uniqueness is not checked here; callers ask CanInsertRecord first.
    Tree().InsertLeafEntry(sessionID, SearchKey(key, ref));
    ++FTableState;
}

void TFVDBTreeRecordIndex::DeleteRecord(int32_t sessionID, const TFVDIndexKey& key, const TFVDPageItemID& recordID) {
    uint8_t ref[TFVDPageItemID::kSize];
    recordID.Store(ref);
    if (!Tree().DeleteLeafEntry(sessionID, SearchKey(key, ref)))
        throw EFVDException(native::IndexCannotDeleteEntry_20027);
    ++FTableState;
}

void TFVDBTreeRecordIndex::UpdateRecord(int32_t sessionID, const TFVDIndexKey& oldKey, const TFVDIndexKey& newKey,
                                        const TFVDPageItemID& recordID, bool beforeNewRecordIsStored) {
    // Keys the comparer calls equal can still differ in their bytes (a label whose case alone
    // changed under a case-insensitive index); the stored key must follow the record then too.
    if (SameFullKeys(oldKey, newKey) && oldKey.Full == newKey.Full && oldKey.Short == newKey.Short) return;
    // Called once with true before the record is stored and once with false after it. The first
    // call removes the old entry and the second adds the new one.
    if (beforeNewRecordIsStored) DeleteRecord(sessionID, oldKey, recordID);
    else InsertRecord(sessionID, newKey, recordID);
}

bool TFVDBTreeRecordIndex::SameFullKeys(const TFVDIndexKey& a, const TFVDIndexKey& b) const {
    if (a.Full.size() != FKeyRef.FFullKeySize || b.Full.size() != FKeyRef.FFullKeySize)
        throw EFVDException(native::IndexInvalidParams);
    // Throws when either full key is missing or has the wrong size, so both keys must be complete.
    return FKeyRef.CompareFullKeys(a.Full.data(), b.Full.data()) == 0;
}

bool TFVDBTreeRecordIndex::HasEqualKey(int32_t sessionID, const TFVDIndexKey& key) {
    TFVDKeyPath path;
    // A null reference makes the search match on the key alone, whichever record holds it.
    return Tree().FindByCondition(sessionID, true, path, scEqual, SearchKey(key, nullptr));
}

bool TFVDBTreeRecordIndex::CanInsertRecord(int32_t sessionID, const TFVDIndexKey& key) {
    return !IsUniqueKey() || !HasEqualKey(sessionID, key);
}

bool TFVDBTreeRecordIndex::CanUpdateRecord(int32_t sessionID, const TFVDIndexKey& oldKey, const TFVDIndexKey& newKey) {
    // When the comparer calls the keys equal, the record keeps its place and cannot collide with
    // itself.
    if (!IsUniqueKey() || SameFullKeys(oldKey, newKey)) return true;
    return !HasEqualKey(sessionID, newKey);
}

bool TFVDBTreeRecordIndex::FindRecord(int32_t sessionID, const TFVDIndexKey& key, TFVDPageItemID& recordID,
                                      int fieldCount) {
    TFVDKeyPath path;
    // Searching forward yields the first equal entry. A nonzero fieldCount limits the comparison
    // to the leading key parts.
    if (!Tree().FindByCondition(sessionID, true, path, scEqual, SearchKey(key, nullptr, fieldCount))) return false;
    recordID = RecordIDAt(sessionID, path);
    return true;
}

TFVDPageItemID TFVDBTreeRecordIndex::RecordIDAt(int32_t sessionID, const TFVDKeyPath& path) {
    std::vector<uint8_t> ref;
    Tree().GetEntry(sessionID, path, nullptr, &ref);
    return TFVDPageItemID::Load(ref.data());
}

int64_t TFVDBTreeRecordIndex::GetRecNoByRecordID(int32_t sessionID, const TFVDIndexKey& key,
                                                 const TFVDPageItemID& recordID) {
    uint8_t ref[TFVDPageItemID::kSize];
    recordID.Store(ref);
    TFVDKeyPath target;
    if (!Tree().FindEntry(sessionID, SearchKey(key, ref), target))
        throw EFVDException(native::CannotRetrieveRecordIndex);
    return GetIndexPosition(sessionID, target);
}

int64_t TFVDBTreeRecordIndex::GetIndexPosition(int32_t sessionID, const TFVDKeyPath& path) {
    if (path.IsEmpty()) throw EFVDException(native::IndexInvalidPosition_20099);
    // Entries of the leaves before the path's leaf, then its rank in that leaf.
    int64_t before = 0;
    bool reached = false;
    // Example with leaves of 4 and 6 entries and the path at entry 2 of the second leaf: before is
    // 4, so the result is 4 + 2 + 1 = 7.
    Tree().ForEachLeaf(sessionID, true, [&](int32_t pageNo, TFVDBTreePage& page, TFVDBTreePin&) {
        if (pageNo == path.Leaf().PageNo) {
            reached = true;
            return false;
        }
        before += page.EntryCount();
        return true;
    });
    // A path whose leaf is not met in the walk raises the same error as an empty path.
    if (!reached) throw EFVDException(native::IndexInvalidPosition_20099);
    return before + path.Leaf().EntryNo + 1;
}

int TFVDBTreeRecordIndex::CompareRecordPositionsInIndex(const TFVDIndexKey& keyA, const TFVDPageItemID& idA,
                                                        const TFVDIndexKey& keyB, const TFVDPageItemID& idB) const {
    // These two calls only check the key sizes; their results are dropped.
    SearchKey(keyA, nullptr);
    SearchKey(keyB, nullptr);
    // B's full key is handed to the comparison through a getter, which gives null when B has none.
    auto fullOfB = [&]() -> const uint8_t* { return keyB.Full.empty() ? nullptr : keyB.Full.data(); };
    int c = FKeyRef.CompareKeys(keyA.Short.data(), keyA.Full.empty() ? nullptr : keyA.Full.data(), keyB.Short.data(),
                                TFVDFullKeyGetter(fullOfB));
    // When the full keys cannot settle the truncated parts, the keys count as equal and the record
    // identifiers decide.
    if (c == TFVDBTreeKeyRef::kUndecided) c = 0;
    if (c != 0) return c;
    uint8_t a[TFVDPageItemID::kSize], b[TFVDPageItemID::kSize];
    idA.Store(a);
    idB.Store(b);
    return FKeyRef.CompareReferences(a, b);
}

int64_t TFVDBTreeRecordIndex::GetApproxRangeRecordCount(int32_t sessionID, const TFVDIndexKey& startKey,
                                                        const TFVDIndexKey& endKey, int fieldCount) {
    TFVDKeyPath first, last;
    // The start is searched forward for the first entry not below startKey, and the end backward
    // for the last entry not above endKey. A miss on either side gives 0.
    if (!Tree().FindByCondition(sessionID, true, first, scNotBelow, SearchKey(startKey, nullptr, fieldCount)) ||
        !Tree().FindByCondition(sessionID, false, last, scNotAbove, SearchKey(endKey, nullptr, fieldCount)))
        return 0;
    int64_t count = GetIndexPosition(sessionID, last) - GetIndexPosition(sessionID, first) + 1;
    // When startKey lies above endKey the positions cross: first at 7 and last at 3 give -3, which
    // is clamped to 0.
    return count > 0 ? count : 0;
}

TFVDPageItemID TFVDBTreeRecordIndex::GetRecordIDByRecNo(int32_t sessionID, int64_t recNo) {
    if (recNo < 1) throw EFVDException(native::IndexInvalidParams);
    TFVDPageItemID id;
    bool found = false;
    int64_t before = 0;
    Tree().ForEachLeaf(sessionID, true, [&](int32_t, TFVDBTreePage& page, TFVDBTreePin&) {
        // Example with leaves of 4 and 6 entries and recNo 7: 4 >= 7 fails, so before becomes 4;
        // then 10 >= 7 holds and the reference at index 7 - 1 - 4 = 2 is read.
        if (before + page.EntryCount() >= recNo) {
            id = TFVDPageItemID::Load(page.Reference(int(recNo - 1 - before)));
            found = true;
            return false;
        }
        before += page.EntryCount();
        return true;
    });
    if (!found) {
        // If nothing was counted at all the index is empty, and that is reported apart from a
        // number past the end.
        if (before == 0) throw EFVDException(native::CannotRetrieveRecordEmpty);
        throw EFVDException(native::RecNoBeyondRecordCount_20113);
    }
    return id;
}

int32_t TFVDBTreeRecordIndex::GetMaxEntriesPerPage() const {
    // Example with a page data size of 4000 and a short key of 16 bytes: 4000 / 20 = 200, by
    // integer division.
    return LPages.PageDataSize() / (FKeyRef.FShortKeySize + 4);
}

void TFVDBTreeRecordIndex::CheckIntegrity(int32_t sessionID) { Tree().CheckIntegrity(sessionID); }

}  // namespace fvd
