// Holds a page pinned for the length of a scope and puts it back on every way out.
#pragma once

#include "engine/storage/file/PageManager.h"

namespace fvd {

class PinnedPage {
public:
    PinnedPage() = default;
    explicit PinnedPage(TFVDPage* Page) : FPage(Page) {}
    ~PinnedPage() { Release(); }
    PinnedPage(const PinnedPage&) = delete;
    PinnedPage& operator=(const PinnedPage&) = delete;
    PinnedPage(PinnedPage&& o) noexcept : FPage(o.FPage) { o.FPage = nullptr; }
    PinnedPage& operator=(PinnedPage&& o) noexcept {
        if (this != &o) {
            Release();
            FPage = o.FPage;
            o.FPage = nullptr;
        }
        return *this;
    }
    // Gives up the guard without putting the page back: the caller now owns the pin.
    TFVDPage* Detach() {
        TFVDPage* p = FPage;
        FPage = nullptr;
        return p;
    }

    TFVDPage* get() const { return FPage; }
    TFVDPage* operator->() const { return FPage; }
    explicit operator bool() const { return FPage != nullptr; }
    void Release() {
        if (FPage) FPage->PageManager()->PutPage(FPage);
        FPage = nullptr;
    }

private:
    TFVDPage* FPage = nullptr;
};

}  // namespace fvd
