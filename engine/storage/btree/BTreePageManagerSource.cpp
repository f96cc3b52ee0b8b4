/*
 * Adapts the page manager to TFVDBTreePageSource. Each call passes the session on and asks for
 * table index pages. Page carries the manager's own page object as Handle, so PutPage can cast it
 * back; pages given to PutPage must therefore come from this source's AddPage or GetPage.
 */
#include "engine/storage/btree/BTreePageManagerSource.h"

namespace fvd {

TFVDBTreePageSource::Page TFVDBTreePageManagerSource::AddPage(int32_t sessionID) {
    TFVDPage* page = FPageManager.AddPage(sessionID, ptTableIndex);
    return Page{page->PageNo(), page->Data(), page};
}

TFVDBTreePageSource::Page TFVDBTreePageManagerSource::GetPage(int32_t sessionID, int32_t pageNo) {
    TFVDPage* page = FPageManager.GetPage(sessionID, pageNo, false, ptTableIndex);
    return Page{page->PageNo(), page->Data(), page};
}

void TFVDBTreePageManagerSource::PutPage(const Page& page, bool dirty) {
    auto* p = static_cast<TFVDPage*>(page.Handle);
    // The dirty mark is set before unpinning, so the manager sees the change when the page is
    // handed back.
    if (dirty) p->SetDirty();
    FPageManager.PutPage(p);
}

void TFVDBTreePageManagerSource::RemovePage(int32_t sessionID, int32_t pageNo) {
    FPageManager.RemovePage(sessionID, pageNo);
}

void TFVDBTreePageManagerSource::ReadPageData(int32_t sessionID, int32_t pageNo, uint8_t* data) {
    FPageManager.ReadPageData(sessionID, pageNo, ptTableIndex, data);
}

}  // namespace fvd
