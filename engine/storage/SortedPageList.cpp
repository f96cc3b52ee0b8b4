/*
 * Keeps cached pages in a vector sorted by page number for binary-search lookup, and in a chain of
 * the same pages ordered by LRU count. Each vector element holds an iterator into the chain, so
 * Remove and SetLRU reach its chain node directly. Add and Remove keep both structures, and the
 * page's parent pointer, in step.
 */
#include "engine/storage/SortedPageList.h"

#include <algorithm>

#include "engine/storage/Page.h"

namespace fvd {

size_t TFVDSortedPageList::LowerBound(int32_t PageNo) const {
    auto it = std::lower_bound(FItems.begin(), FItems.end(), PageNo,
                               [](const TFVDPageElement& e, int32_t n) { return e.Page->PageNo() < n; });
    return size_t(it - FItems.begin());
}

TFVDPage* TFVDSortedPageList::Find(int32_t PageNo) const {
    size_t i = LowerBound(PageNo);
    return i < FItems.size() && FItems[i].Page->PageNo() == PageNo ? FItems[i].Page : nullptr;
}

void TFVDSortedPageList::Add(TFVDPage* Page, int64_t LRUCount) {
    if (FItems.size() == FItems.capacity()) {
        // Doubling from 1000, never more than 10000 at a time.
        size_t step = std::clamp<size_t>(FItems.capacity(), 1000, 10000);
        FItems.reserve(FItems.capacity() + step);
    }
    size_t i = LowerBound(Page->PageNo());
    auto place = FByLRU.emplace(PlaceOf(LRUCount), LRUCount, Page);
    FItems.insert(FItems.begin() + ptrdiff_t(i), TFVDPageElement{Page, LRUCount, place});
    Page->FParentList = this;
}

bool TFVDSortedPageList::Remove(TFVDPage* Page) {
    size_t i = LowerBound(Page->PageNo());
    if (i >= FItems.size() || FItems[i].Page != Page) return false;
    FByLRU.erase(FItems[i].LRUPlace);
    FItems.erase(FItems.begin() + ptrdiff_t(i));
    if (Page->FParentList == this) Page->FParentList = nullptr;
    return true;
}

void TFVDSortedPageList::SetLRU(TFVDPage* Page, int64_t LRUCount) {
    size_t i = LowerBound(Page->PageNo());
    if (i >= FItems.size() || FItems[i].Page != Page) return;
    TFVDPageElement& e = FItems[i];
    e.LRUCount = LRUCount;
    e.LRUPlace->first = LRUCount;
    // The stamp is updated first so that PlaceOf, walking back, stops at this node rather than
    // passing it; splice relinks the node and keeps e.LRUPlace valid.
    FByLRU.splice(PlaceOf(LRUCount), FByLRU, e.LRUPlace);
}

TFVDLRUChain::iterator TFVDSortedPageList::PlaceOf(int64_t LRUCount) {
    auto place = FByLRU.end();
    while (place != FByLRU.begin() && std::prev(place)->first > LRUCount) --place;
    return place;
}

TFVDPage* TFVDSortedPageList::LeastRecentlyUsedUnpinned() const {
    // The chain runs oldest first, so the first page with a zero use count is the least recently
    // used unpinned one.
    for (const auto& [stamp, page] : FByLRU)
        if (page->UseCount() == 0) return page;
    return nullptr;
}

}  // namespace fvd
