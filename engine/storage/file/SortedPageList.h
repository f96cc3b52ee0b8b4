// A list of pages found by page number (hashed: finding, adding and removing take the same
// short time however many pages it holds) and listed in number order on demand, each with a
// 64-bit LRU stamp, and chained in stamp order as well, so that the least recently used page
// is found at once. Stamps normally only grow: a new stamp moves its page to the end of the
// chain. The list owns the pages it holds: a page removed from it is handed back to the
// caller (freed when the caller lets it go), and clearing the list frees them.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/storage/file/Page.h"

namespace fvd {

using TFVDLRUChain = std::list<std::pair<int64_t, TFVDPage*>>;

struct TFVDPageElement {
    std::unique_ptr<TFVDPage> Page;
    TFVDLRUChain::iterator LRUPlace;  // holds the page's stamp
};

class TFVDSortedPageList {
public:
    // Moved, never copied: the elements point into the chain.
    TFVDSortedPageList() = default;
    TFVDSortedPageList(const TFVDSortedPageList&) = delete;
    TFVDSortedPageList& operator=(const TFVDSortedPageList&) = delete;
    TFVDSortedPageList(TFVDSortedPageList&&) = default;
    TFVDSortedPageList& operator=(TFVDSortedPageList&&) = default;

    TFVDPage* Find(int32_t PageNo) const;
    // Takes the page in (its number must not be present yet) and becomes its parent.
    TFVDPage* Add(std::unique_ptr<TFVDPage> Page, int64_t LRUCount);
    // Takes the page's entry out (null when it is not there) and clears its parent.
    std::unique_ptr<TFVDPage> Remove(TFVDPage* Page);
    void SetLRU(TFVDPage* Page, int64_t LRUCount);

    int32_t Count() const { return int32_t(FItems.size()); }
    // The pages in ascending number order.
    std::vector<TFVDPage*> PagesInOrder() const;
    // In no particular order.
    const std::unordered_map<int32_t, TFVDPageElement>& Items() const { return FItems; }
    void Clear() {
        FItems.clear();
        FByLRU.clear();
    }
    // The unpinned page with the lowest stamp; null when every page is pinned.
    TFVDPage* LeastRecentlyUsedUnpinned() const;

private:
    std::unordered_map<int32_t, TFVDPageElement> FItems;
    // Where a stamp goes in the chain: at the end unless it is older than the last one.
    TFVDLRUChain::iterator PlaceOf(int64_t LRUCount);
    TFVDLRUChain FByLRU;
};

}  // namespace fvd
