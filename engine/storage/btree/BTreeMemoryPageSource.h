// Index pages kept in memory: the page store of temporary indexes, never saved to a file.
// It refuses what a page manager refuses (unknown or released page numbers, removing a
// pinned page) and counts pins, so that callers can check they release every page.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/storage/btree/BTreePageSource.h"

namespace fvd {

class TFVDBTreeMemoryPageSource : public TFVDBTreePageSource {
public:
    explicit TFVDBTreeMemoryPageSource(uint16_t pageDataSize = 4096 - 40) : FPageDataSize(pageDataSize) {}

    uint16_t PageDataSize() const override { return FPageDataSize; }
    Page AddPage(int32_t sessionID) override;
    Page GetPage(int32_t sessionID, int32_t pageNo) override;
    void PutPage(const Page& page, bool dirty) override;
    void RemovePage(int32_t sessionID, int32_t pageNo) override;

    size_t PageCount() const { return FPages.size(); }
    int PinnedCount() const;
    bool Contains(int32_t pageNo) const { return FPages.count(pageNo) != 0; }

private:
    struct Slot {
        std::vector<uint8_t> Data;
        int Pins = 0;
    };
    uint16_t FPageDataSize;
    std::map<int32_t, std::unique_ptr<Slot>> FPages;
    std::vector<int32_t> FFree;  // released numbers, handed out again lowest first
    int32_t FNextPageNo = 0;
};

}  // namespace fvd
