// B-tree pages from a page manager: index pages (type 12) of the caller's session, so that
// every tree change is part of the session's commit or rollback.
#pragma once

#include "engine/storage/btree/BTreePageSource.h"
#include "engine/storage/file/PageManager.h"

namespace fvd {

class TFVDBTreePageManagerSource : public TFVDBTreePageSource {
public:
    explicit TFVDBTreePageManagerSource(TFVDPageManager& pageManager) : FPageManager(pageManager) {}

    uint16_t PageDataSize() const override { return FPageManager.PageDataSize(); }
    Page AddPage(int32_t sessionID) override;
    Page GetPage(int32_t sessionID, int32_t pageNo) override;
    void PutPage(const Page& page, bool dirty) override;
    void RemovePage(int32_t sessionID, int32_t pageNo) override;
    void ReadPageData(int32_t sessionID, int32_t pageNo, uint8_t* data) override;

    TFVDPageManager& PageManager() const { return FPageManager; }

private:
    TFVDPageManager& FPageManager;
};

}  // namespace fvd
