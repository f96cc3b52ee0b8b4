// A forward pass over a table index, leaf by leaf: each entry's short key and record
// identifier in index order. One leaf is copied at a time, past the page cache, so no page
// stays pinned between steps and a long pass leaves the cache as it was; the table must not
// change during the pass (a statement reading a table it does not write). Sibling links
// that loop or leave the tree raise the index integrity error.
#pragma once

#include "engine/storage/btree/BTree.h"
#include "engine/storage/btree/BTreeRecordIndex.h"
#include "engine/storage/file/PageTypes.h"

#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace fvd {

class TFVDIndexScan {
public:
    // lock, when given, is held while the index's pages are read.
    TFVDIndexScan(TFVDBTreeRecordIndex& index, int32_t sessionID, std::recursive_mutex* lock = nullptr)
        : FIndex(index), FSessionID(sessionID), FLock(lock) {}

    // Before the first entry.
    void First();
    // The following entry; false past the last one.
    bool Next();
    // The current entry's short key (the index's FShortKeySize bytes) and record.
    const uint8_t* ShortKey() const { return FLeaf.Entry(FEntry); }
    TFVDPageItemID RecordID() const;

private:
    bool LoadLeaf(int32_t pageNo);

    TFVDBTreeRecordIndex& FIndex;
    int32_t FSessionID;
    std::recursive_mutex* FLock;
    TFVDBTree::LeafCopy FLeaf;
    int FEntry = -1;
    bool FStarted = false;
    std::unordered_set<int32_t> FSeen;
};

}  // namespace fvd
