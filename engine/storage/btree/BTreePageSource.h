// What a B-tree needs from the page manager: index pages (type 12) of one session,
// pinned while in use. TFVDBTreePin unpins on every way out and reports whether the
// page was changed. An adapter over the page manager and an in-memory store (temporary
// indexes, tests) both implement TFVDBTreePageSource.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

namespace fvd {

class TFVDBTreePageSource {
public:
    struct Page {
        int32_t PageNo = -1;
        uint8_t* Data = nullptr;  // the data area, PageDataSize() bytes
        void* Handle = nullptr;   // the source's own page object
    };

    virtual ~TFVDBTreePageSource() = default;
    virtual uint16_t PageDataSize() const = 0;
    // A new page of type 12, pinned, its data area zeroed.
    virtual Page AddPage(int32_t sessionID) = 0;
    // The page, pinned; raises when it is not an index page.
    virtual Page GetPage(int32_t sessionID, int32_t pageNo) = 0;
    // Unpins; `dirty` when the data area was changed.
    virtual void PutPage(const Page& page, bool dirty) = 0;
    // Releases an unpinned page (at commit, for a page manager).
    virtual void RemovePage(int32_t sessionID, int32_t pageNo) = 0;
    // Copies a page's data area for one look; a source with a bounded cache keeps it out of
    // the cache.
    virtual void ReadPageData(int32_t sessionID, int32_t pageNo, uint8_t* data) {
        Page page = GetPage(sessionID, pageNo);
        std::memcpy(data, page.Data, PageDataSize());
        PutPage(page, false);
    }
};

class TFVDBTreePin {
public:
    TFVDBTreePin(TFVDBTreePageSource& source, TFVDBTreePageSource::Page page) : FSource(&source), FPage(page) {}
    TFVDBTreePin(TFVDBTreePin&& o) noexcept : FSource(o.FSource), FPage(o.FPage), FDirty(o.FDirty) { o.FSource = nullptr; }
    TFVDBTreePin(const TFVDBTreePin&) = delete;
    TFVDBTreePin& operator=(const TFVDBTreePin&) = delete;
    ~TFVDBTreePin() { Release(); }

    int32_t PageNo() const { return FPage.PageNo; }
    uint8_t* Data() const { return FPage.Data; }
    void MarkDirty() { FDirty = true; }
    void Release() {
        if (FSource) FSource->PutPage(FPage, FDirty);
        FSource = nullptr;
    }

private:
    TFVDBTreePageSource* FSource;
    TFVDBTreePageSource::Page FPage;
    bool FDirty = false;
};

}  // namespace fvd
