/*
 * Walks a B-tree index leaf by leaf over private copies of its leaves. Next steps inside the
 * copied leaf while entries remain, and only at its end takes the optional lock and moves on. It
 * then follows the right sibling, or on the first call asks the tree for its first leaf, and
 * copies that leaf. First clears the position and the set of visited pages, so a new pass may read
 * the same leaves again.
 */
#include "engine/storage/btree/IndexScan.h"

#include "engine/storage/base/FVDException.h"

namespace fvd {

void TFVDIndexScan::First() {
    FStarted = false;
    FEntry = -1;
    FLeaf.Count = 0;
    FLeaf.RightPageNo = -1;
    FSeen.clear();
}

bool TFVDIndexScan::LoadLeaf(int32_t pageNo) {
    if (pageNo < 0) return false;
    // A page met twice means the sibling chain loops back on itself.
    if (!FSeen.insert(pageNo).second) throw EFVDException(native::IndexIntegrityError, pageNo, -1);
    FIndex.Tree().CopyLeaf(FSessionID, pageNo, FLeaf);
    FEntry = 0;
    return true;
}

bool TFVDIndexScan::Next() {
    // FEntry is -1 after First, so the first call never takes this path; FStarted sends it to the
    // tree's first leaf instead.
    if (FStarted && ++FEntry < FLeaf.Count) return true;
    std::unique_lock<std::recursive_mutex> lock;
    if (FLock) lock = std::unique_lock<std::recursive_mutex>(*FLock);
    int32_t pageNo = FStarted ? FLeaf.RightPageNo : FIndex.Tree().FirstLeafPageNo(FSessionID);
    FStarted = true;
    // An empty leaf only stands as the root of an empty tree; skip any met on the way.
    for (;;) {
        if (!LoadLeaf(pageNo)) return false;
        if (FLeaf.Count > 0) return true;
        pageNo = FLeaf.RightPageNo;
    }
}

TFVDPageItemID TFVDIndexScan::RecordID() const {
    return TFVDPageItemID::Load(ShortKey() + FIndex.KeyRef().FShortKeySize);
}

}  // namespace fvd
