/*
 * Walks an index's leaves left to right, entry by entry. First resets the scan. Next loads the
 * first leaf on its first call and afterwards advances, following right links through LoadLeaf.
 * LoadLeaf copies each leaf under the optional lock and records its page number.
 */
#include "engine/storage/IndexScan.h"

#include "engine/storage/FVDException.h"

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
    // A page met twice means the right-link chain loops; throwing here keeps Next from cycling
    // forever.
    if (!FSeen.insert(pageNo).second)
        throw EFVDException(20028, "Index integrity error. PageNo=%d EntryNo=%d", pageNo, -1);
    std::unique_lock<std::recursive_mutex> lock;
    if (FLock) lock = std::unique_lock<std::recursive_mutex>(*FLock);
    FIndex.Tree().CopyLeaf(FSessionID, pageNo, FLeaf);
    FEntry = 0;
    return true;
}

bool TFVDIndexScan::Next() {
    if (!FStarted) {
        FStarted = true;
        std::unique_lock<std::recursive_mutex> lock;
        if (FLock) lock = std::unique_lock<std::recursive_mutex>(*FLock);
        if (!LoadLeaf(FIndex.Tree().FirstLeafPageNo(FSessionID))) return false;
    } else {
        ++FEntry;
    }
    // An empty leaf only stands as the root of an empty tree; skip any met on the way.
    while (FEntry >= FLeaf.Count)
        if (!LoadLeaf(FLeaf.RightPageNo)) return false;
    return true;
}

TFVDPageItemID TFVDIndexScan::RecordID() const {
    return TFVDPageItemID::Load(ShortKey() + FIndex.KeyRef().FShortKeySize);
}

}  // namespace fvd
