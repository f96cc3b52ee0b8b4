/*
 * Keeps index pages in a map from page number to a slot holding zeroed data and a pin count.
 * AddPage and GetPage each add a pin and PutPage removes one. RemovePage refuses a pinned page and
 * pushes its number onto a min-heap, so AddPage reuses the lowest freed number before growing
 * FNextPageNo.
 */
#include "engine/storage/btree/BTreeMemoryPageSource.h"

#include <algorithm>
#include <functional>

#include "engine/storage/base/FVDException.h"

namespace fvd {

TFVDBTreePageSource::Page TFVDBTreeMemoryPageSource::AddPage(int32_t) {
    int32_t pageNo;
    if (!FFree.empty()) {
        // pop_heap with greater moves the smallest number to the back: after freeing 7 and then 3,
        // the next page is 3.
        std::pop_heap(FFree.begin(), FFree.end(), std::greater<>());
        pageNo = FFree.back();
        FFree.pop_back();
    } else {
        pageNo = FNextPageNo++;
    }
    auto slot = std::make_unique<Slot>();
    slot->Data.assign(FPageDataSize, 0);
    // A new page starts pinned, so the caller must PutPage it just like a page from GetPage.
    slot->Pins = 1;
    Page page{pageNo, slot->Data.data(), slot.get()};
    FPages[pageNo] = std::move(slot);
    return page;
}

TFVDBTreePageSource::Page TFVDBTreeMemoryPageSource::GetPage(int32_t, int32_t pageNo) {
    auto it = FPages.find(pageNo);
    if (it == FPages.end()) throw EFVDException(native::InvalidPageNo, pageNo);
    it->second->Pins++;
    return Page{pageNo, it->second->Data.data(), it->second.get()};
}

void TFVDBTreeMemoryPageSource::PutPage(const Page& page, bool) {
    // The dirty flag is ignored, since the data lives only in memory.
    static_cast<Slot*>(page.Handle)->Pins--;
}

void TFVDBTreeMemoryPageSource::RemovePage(int32_t, int32_t pageNo) {
    auto it = FPages.find(pageNo);
    if (it == FPages.end()) throw EFVDException(native::InvalidPageNo, pageNo);
    if (it->second->Pins != 0) throw EFVDException(native::CannotRemoveUsedPage);
    FPages.erase(it);
    FFree.push_back(pageNo);
    std::push_heap(FFree.begin(), FFree.end(), std::greater<>());
}

int TFVDBTreeMemoryPageSource::PinnedCount() const {
    int n = 0;
    for (const auto& [no, slot] : FPages) n += slot->Pins != 0;
    return n;
}

}  // namespace fvd
