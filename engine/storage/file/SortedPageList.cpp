/*
 * Indexes owned pages by number in a hash map whose elements also hold an iterator into a chain
 * kept in LRU stamp order. Add, Remove and SetLRU update both structures together and set or clear
 * each page's FParentList.
 */
#include "engine/storage/file/SortedPageList.h"

#include <algorithm>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/file/Page.h"

namespace fvd {

TFVDPage* TFVDSortedPageList::Find(int32_t PageNo) const {
    auto it = FItems.find(PageNo);
    return it == FItems.end() ? nullptr : it->second.Page.get();
}

TFVDPage* TFVDSortedPageList::Add(std::unique_ptr<TFVDPage> Page, int64_t LRUCount) {
    TFVDPage* page = Page.get();
    // A duplicate number throws before anything changes; the page passed in is then freed with the
    // parameter.
    if (FItems.count(page->PageNo())) throw EFVDException(native::InvalidPage);
    auto place = FByLRU.emplace(PlaceOf(LRUCount), LRUCount, page);
    FItems.emplace(page->PageNo(), TFVDPageElement{std::move(Page), place});
    page->FParentList = this;
    return page;
}

std::unique_ptr<TFVDPage> TFVDSortedPageList::Remove(TFVDPage* Page) {
    auto it = FItems.find(Page->PageNo());
    // Another page object under the same number is not this list's entry: the result is null and
    // nothing is touched.
    if (it == FItems.end() || it->second.Page.get() != Page) return nullptr;
    std::unique_ptr<TFVDPage> owned = std::move(it->second.Page);
    FByLRU.erase(it->second.LRUPlace);
    FItems.erase(it);
    if (Page->FParentList == this) Page->FParentList = nullptr;
    return owned;
}

void TFVDSortedPageList::SetLRU(TFVDPage* Page, int64_t LRUCount) {
    auto it = FItems.find(Page->PageNo());
    if (it == FItems.end() || it->second.Page.get() != Page) return;
    TFVDLRUChain::iterator place = it->second.LRUPlace;
    place->first = LRUCount;
    // Splice relinks the node itself, so the element's stored iterator stays valid.
    FByLRU.splice(PlaceOf(LRUCount), FByLRU, place);
}

TFVDLRUChain::iterator TFVDSortedPageList::PlaceOf(int64_t LRUCount) {
    // Example: stamps 3, 5 and 9 with a new 7 give the place before 9; a stamp above all of them
    // stops at once.
    auto place = FByLRU.end();
    while (place != FByLRU.begin() && std::prev(place)->first > LRUCount) --place;
    return place;
}

std::vector<TFVDPage*> TFVDSortedPageList::PagesInOrder() const {
    std::vector<TFVDPage*> pages;
    pages.reserve(FItems.size());
    for (const auto& [no, e] : FItems) pages.push_back(e.Page.get());
    std::sort(pages.begin(), pages.end(), [](const TFVDPage* a, const TFVDPage* b) { return a->PageNo() < b->PageNo(); });
    return pages;
}

TFVDPage* TFVDSortedPageList::LeastRecentlyUsedUnpinned() const {
    for (const auto& [stamp, page] : FByLRU)
        if (page->UseCount() == 0) return page;
    return nullptr;
}

}  // namespace fvd
