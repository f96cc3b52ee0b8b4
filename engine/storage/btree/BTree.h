// A B+ tree of index pages: the algorithms shared by table indexes and page indexes.
// Guarantees: leaves read left to right hold every entry in key order (equal keys in
// reference order); every entry present is found by its key; the root keeps its page
// number for the tree's life; pages are split when an insertion overflows them and merged
// when one falls below half full and the pair fits in one page. Pages are pinned only
// during a call. A path returned by a call is valid until the tree is next changed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/storage/btree/BTreeKeyRef.h"
#include "engine/storage/btree/BTreePage.h"
#include "engine/storage/btree/BTreePageSource.h"
#include "engine/storage/btree/KeyPath.h"

namespace fvd {

// A key to look for: its short key, its full key when the caller has it (settles ties of
// truncated parts), its reference when one exact entry is meant, and how many parts count.
struct TFVDBTreeSearchKey {
    const uint8_t* ShortKey = nullptr;
    const uint8_t* FullKey = nullptr;
    const uint8_t* Reference = nullptr;
    int FieldCount = 0;  // 0 = all parts
};

// Reads the full key of the record a leaf entry points at; false when it cannot.
class TFVDBTreeFullKeySource {
public:
    virtual ~TFVDBTreeFullKeySource() = default;
    virtual bool GetFullKey(int32_t sessionID, const uint8_t* reference, uint8_t* fullKey) = 0;
};

enum TFVDSearchCondition : int {
    scEqual = 1,
    scBelow = 2,
    scAbove = 3,
    scNotAbove = 4,
    scNotBelow = 5,
};

class TFVDBTree {
public:
    TFVDBTree(TFVDBTreePageSource& pages, const TFVDBTreeKeyRef& keyRef, int32_t rootPageNo,
              TFVDBTreeFullKeySource* fullKeys = nullptr);

    // Adds an empty root leaf and returns its page number.
    static int32_t InitAsRoot(TFVDBTreePageSource& pages, int32_t sessionID, const TFVDBTreeKeyRef& keyRef);

    int32_t RootPageNo() const { return FRootPageNo; }

    // Inserts (key, reference); key.Reference is required. An identical entry raises
    // "Index error: invalid params". The path, when given, receives the new entry's position.
    void InsertLeafEntry(int32_t sessionID, const TFVDBTreeSearchKey& key, TFVDKeyPath* path = nullptr);
    // Deletes the entry with this key and reference; false when there is none.
    bool DeleteLeafEntry(int32_t sessionID, const TFVDBTreeSearchKey& key);

    // The entry equal to key (and reference, when given; else the first equal one).
    bool FindEntry(int32_t sessionID, const TFVDBTreeSearchKey& key, TFVDKeyPath& path);
    // First (or last) entry in index order that is equal to, below, above, not above or
    // not below the key. Raises "Index error: invalid params" for another condition.
    bool FindByCondition(int32_t sessionID, bool first, TFVDKeyPath& path, int condition,
                         const TFVDBTreeSearchKey& key);

    bool GetFirstPosition(int32_t sessionID, TFVDKeyPath& path);
    bool GetLastPosition(int32_t sessionID, TFVDKeyPath& path);
    // Move to the next / prior entry; false (path unchanged) at the end. An empty path
    // raises "Index error: invalid position".
    bool Next(int32_t sessionID, TFVDKeyPath& path);
    bool Prior(int32_t sessionID, TFVDKeyPath& path);

    // Copies of the key and reference at a position.
    void GetEntry(int32_t sessionID, const TFVDKeyPath& path, std::vector<uint8_t>* key,
                  std::vector<uint8_t>* reference);
    bool GetFirstEntry(int32_t sessionID, std::vector<uint8_t>* key, std::vector<uint8_t>* reference);
    bool GetLastEntry(int32_t sessionID, std::vector<uint8_t>* key, std::vector<uint8_t>* reference);
    // In-place changes of one leaf entry; the caller keeps the order intact.
    void UpdateReference(int32_t sessionID, const TFVDKeyPath& path, const uint8_t* reference);
    void UpdateKey(int32_t sessionID, const TFVDKeyPath& path, const uint8_t* key);

    // Releases every page, or every page but the root, which becomes an empty leaf.
    void FreeAllPages(int32_t sessionID, bool keepRootPage);
    // Raises "Index integrity error. PageNo=%d EntryNo=%d" at the first entry out of order
    // (or page out of shape).
    void CheckIntegrity(int32_t sessionID);

    // The leftmost leaf, -1 when the tree is empty; and a copy of one leaf's entries (key and
    // reference each, packed) with its right sibling (-1 for the last leaf), so that a reader
    // can go through the leaves without keeping a page pinned between calls.
    struct LeafCopy {
        std::vector<uint8_t> PageData;  // the leaf's data area
        size_t EntriesOffset = 0;
        uint16_t EntrySize = 0;
        int Count = 0;
        int32_t RightPageNo = -1;
        const uint8_t* Entry(int i) const { return PageData.data() + EntriesOffset + size_t(i) * EntrySize; }
    };
    int32_t FirstLeafPageNo(int32_t sessionID);
    void CopyLeaf(int32_t sessionID, int32_t pageNo, LeafCopy& leaf);

    // Calls visit(pageNo, page) for every leaf from the first (or the last) along the links
    // until it returns false.
    void ForEachLeaf(int32_t sessionID, bool fromFirst,
                     const std::function<bool(int32_t, TFVDBTreePage&, TFVDBTreePin&)>& visit);
    // Levels from root to leaves (1 for a lone root leaf).
    int Depth(int32_t sessionID);

private:
    enum Mode { mFirst, mLast };  // where an equal key without reference falls

    TFVDBTreePin Pin(int32_t sessionID, int32_t pageNo);
    TFVDBTreePage View(TFVDBTreePin& pin) const;
    // Raises the integrity error for a page that is not of this tree's layout.
    void CheckShape(int32_t pageNo, const TFVDBTreePage& page) const;

    int CompareLeaf(int32_t sessionID, const TFVDBTreeSearchKey& k, Mode mode, const uint8_t* key,
                    const uint8_t* ref);
    int CompareNode(int32_t sessionID, const TFVDBTreeSearchKey& k, Mode mode, TFVDBTreePage& node, int i);
    int CompareKeyOnly(int32_t sessionID, const TFVDBTreeSearchKey& k, const uint8_t* key, const uint8_t* ref);
    bool Descend(int32_t sessionID, const TFVDBTreeSearchKey& k, Mode mode, TFVDKeyPath& path);
    void SubtreeFirstEntry(int32_t sessionID, int32_t pageNo, std::vector<uint8_t>& entry);
    bool Settle(int32_t sessionID, TFVDKeyPath& path);
    bool EdgePosition(int32_t sessionID, TFVDKeyPath& path, bool last);

    void InsertAt(int32_t sessionID, TFVDKeyPath& path, int level, int pos, const uint8_t* entry);
    void DeleteAt(int32_t sessionID, TFVDKeyPath& path, int level);
    void TryMerge(int32_t sessionID, TFVDKeyPath& path, int level);
    bool NeighbourPath(int32_t sessionID, const TFVDKeyPath& path, int level, int dir, TFVDKeyPath& out);
    void SetSeparator(int32_t sessionID, const TFVDKeyPath& path, int level, const uint8_t* key);
    void Collapse(int32_t sessionID);
    void CollectPages(int32_t sessionID, int32_t pageNo, int level, std::vector<int32_t>& pages);

    bool ShortKeysOrdered(const uint8_t* a, const uint8_t* b) const;
    struct CheckedRange;
    void CheckPage(int32_t sessionID, int32_t pageNo, int level, bool isRoot, CheckedRange& range,
                   std::vector<std::vector<int32_t>>& levels);

    TFVDBTreePageSource& FPages;
    const TFVDBTreeKeyRef& FKeyRef;
    int32_t FRootPageNo;
    TFVDBTreeFullKeySource* FFullKeys;
    uint16_t FDataSize;
    std::vector<uint8_t> FFullKeyBuffer;  // the entry's full key during one comparison
};

}  // namespace fvd
