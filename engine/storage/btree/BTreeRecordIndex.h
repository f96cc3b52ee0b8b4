// A table index: a B-tree of (short key, record identifier) entries in key order, equal
// keys in record order. The caller hands it the keys of a record (built by MakeKey from
// the column values) and the record identifier; whenever truncated string parts tie, the
// index reads full keys through TFVDIndexRecordSource. Primary and unique indexes refuse a
// second equal key (two nulls are equal) through CanInsertRecord / CanUpdateRecord.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/btree/BTree.h"
#include "engine/storage/btree/BTreeKeyRef.h"
#include "engine/storage/file/PageTypes.h"

namespace fvd {

class TFVDPageManager;

// What the index needs from the table: the full key of a stored record, as keyRef builds
// it (one source can serve every index of a table).
class TFVDIndexRecordSource {
public:
    virtual ~TFVDIndexRecordSource() = default;
    // Writes keyRef.FFullKeySize bytes; false when the record cannot be read.
    virtual bool GetRecordFullKey(int32_t sessionID, const TFVDPageItemID& recordID, const TFVDRecordKeyRef& keyRef,
                                  uint8_t* fullKey) = 0;
};

// The short and full key of one record.
struct TFVDIndexKey {
    std::vector<uint8_t> Short;
    std::vector<uint8_t> Full;
};

class TFVDBTreeRecordIndex {
public:
    // pages and records must outlive the index; comparer orders the values (binary by default).
    TFVDBTreeRecordIndex(TFVDBTreePageSource& pages, TFVDIndexRecordSource& records, const std::string& name,
                         const std::vector<TFVDIndexKeyColumn>& columns, bool primary, bool unique,
                         const TFVDKeyValueComparer& comparer = TFVDBinaryKeyComparer::Instance());
    // Pages through the page manager, in the session each call names.
    TFVDBTreeRecordIndex(TFVDPageManager& pageManager, TFVDIndexRecordSource& records, const std::string& name,
                         const std::vector<TFVDIndexKeyColumn>& columns, bool primary, bool unique,
                         const TFVDKeyValueComparer& comparer = TFVDBinaryKeyComparer::Instance());
    ~TFVDBTreeRecordIndex();

    TFVDIndexKey MakeKey(const std::vector<TFVDKeyValue>& values) const;
    TFVDIndexKey MakeKeyFromRecord(const uint8_t* memoryRecord) const;

    // A new empty root leaf; its number is FRootPage (the index definition's FRootPageNo).
    void CreateIndex(int32_t sessionID);
    void OpenIndex(int32_t rootPageNo);
    void DropIndex(int32_t sessionID);
    void EmptyIndex(int32_t sessionID);

    void InsertRecord(int32_t sessionID, const TFVDIndexKey& key, const TFVDPageItemID& recordID);
    // Raises "Index error: cannot delete entry. Entry not found" when the entry is missing.
    void DeleteRecord(int32_t sessionID, const TFVDIndexKey& key, const TFVDPageItemID& recordID);
    // Called before the changed record is stored (removes the old entry) and after it
    // (adds the new one); nothing happens when the full keys are equal.
    void UpdateRecord(int32_t sessionID, const TFVDIndexKey& oldKey, const TFVDIndexKey& newKey,
                      const TFVDPageItemID& recordID, bool beforeNewRecordIsStored);
    bool CanInsertRecord(int32_t sessionID, const TFVDIndexKey& key);
    bool CanUpdateRecord(int32_t sessionID, const TFVDIndexKey& oldKey, const TFVDIndexKey& newKey);

    // The first record whose key equals key on its first fieldCount parts (0 = all).
    bool FindRecord(int32_t sessionID, const TFVDIndexKey& key, TFVDPageItemID& recordID, int fieldCount = 0);
    // Positions for navigation (see TFVDBTree); RecordIDAt reads the record at a position.
    TFVDBTree& Tree();
    TFVDPageItemID RecordIDAt(int32_t sessionID, const TFVDKeyPath& path);
    // 1-based position of a record in index order, and the reverse.
    int64_t GetRecNoByRecordID(int32_t sessionID, const TFVDIndexKey& key, const TFVDPageItemID& recordID);
    TFVDPageItemID GetRecordIDByRecNo(int32_t sessionID, int64_t recNo);
    // The order of two records in this index: by key (full values settle truncated
    // parts), then by record identifier. <0, 0 or >0.
    int CompareRecordPositionsInIndex(const TFVDIndexKey& keyA, const TFVDPageItemID& idA, const TFVDIndexKey& keyB,
                                      const TFVDPageItemID& idB) const;
    // The 1-based position in index order of the entry at a path.
    int64_t GetIndexPosition(int32_t sessionID, const TFVDKeyPath& path);
    // Entries whose key lies between startKey and endKey (both included; fieldCount parts).
    int64_t GetApproxRangeRecordCount(int32_t sessionID, const TFVDIndexKey& startKey, const TFVDIndexKey& endKey,
                                      int fieldCount = 0);
    // Page data size div (short key size + 4): an estimate only.
    int32_t GetMaxEntriesPerPage() const;
    void CheckIntegrity(int32_t sessionID);

    const std::string& Name() const { return FName; }
    bool IsUniqueKey() const { return FPrimary || FUnique; }
    int32_t RootPageNo() const { return FRootPage; }
    int32_t TableState() const { return FTableState; }
    const TFVDRecordKeyRef& KeyRef() const { return FKeyRef; }

private:
    class FullKeys;
    void Opened();
    TFVDBTreeSearchKey SearchKey(const TFVDIndexKey& key, const uint8_t* reference, int fieldCount = 0) const;
    bool HasEqualKey(int32_t sessionID, const TFVDIndexKey& key);
    bool SameFullKeys(const TFVDIndexKey& a, const TFVDIndexKey& b) const;

    std::unique_ptr<TFVDBTreePageSource> FOwnSource;
    TFVDBTreePageSource& LPages;
    std::string FName;
    bool FPrimary;
    bool FUnique;
    TFVDRecordKeyRef FKeyRef;
    std::unique_ptr<FullKeys> FFullKeys;
    std::unique_ptr<TFVDBTree> FTree;
    int32_t FRootPage = -1;
    int32_t FTableState = 0;  // counts changes of the index
};

}  // namespace fvd
