// Holds one page pinned for the length of a scope and puts it back on every way out, so a
// failing BLOB operation never leaves a page pinned in the page manager.
#pragma once

#include "engine/storage/base/FVDException.h"
#include "engine/storage/file/PageManager.h"

namespace fvd {

class BlobPagePin {
public:
    BlobPagePin(TFVDPageManager& pm, TFVDPage* page) : FPageManager(pm), FPage(page) {}
    ~BlobPagePin() { Release(); }
    BlobPagePin(const BlobPagePin&) = delete;
    BlobPagePin& operator=(const BlobPagePin&) = delete;

    static BlobPagePin Add(TFVDPageManager& pm, int32_t session) { return {pm, pm.AddPage(session, ptTableBlob)}; }
    // The page manager checks the type only when it reads from disk; a cached page of
    // another kind must be refused too, so a damaged reference never reaches foreign pages.
    static BlobPagePin Get(TFVDPageManager& pm, int32_t session, int32_t pageNo) {
        BlobPagePin pin(pm, pm.GetPage(session, pageNo, false, ptTableBlob));
        if (pin->PageType() != ptTableBlob)
            throw EFVDException(native::InvalidPageTypeCorruption, int(ptTableBlob), int(pin->PageType()));
        return pin;
    }
    BlobPagePin(BlobPagePin&& other) noexcept : FPageManager(other.FPageManager), FPage(other.FPage) { other.FPage = nullptr; }
    // Both pins must come from the same page manager.
    BlobPagePin& operator=(BlobPagePin&& other) noexcept {
        if (this != &other) {
            Release();
            FPage = other.FPage;
            other.FPage = nullptr;
        }
        return *this;
    }

    TFVDPage* operator->() const { return FPage; }
    TFVDPage* get() const { return FPage; }
    void Release() {
        if (FPage) FPageManager.PutPage(FPage);
        FPage = nullptr;
    }

private:
    TFVDPageManager& FPageManager;
    TFVDPage* FPage;
};

}  // namespace fvd
