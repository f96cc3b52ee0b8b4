// The page store of a temporary table's indexes (TFVDTemporaryPageManager): 4096-byte pages
// numbered by the store, the first ones kept in memory up to a budget (a tenth of the
// available memory), later ones in a private spill file at page number x 4096, loaded while
// pinned and written back when released dirty. With temporary files disabled every page
// stays in memory. A removed page's number is given to the next new page.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/access/cursors/TemporaryRecordManager.h"
#include "engine/storage/btree/BTreePageSource.h"

namespace fvd {

class TFVDTemporaryPageManager : public TFVDBTreePageSource {
public:
    static constexpr uint16_t kPageSize = 4096;

    // maxMemoryPageCount < 0: a tenth of the available memory divided by the page size.
    explicit TFVDTemporaryPageManager(bool DisableTempFiles, int64_t maxMemoryPageCount = -1);

    uint16_t PageDataSize() const override { return kPageSize; }
    Page AddPage(int32_t sessionID) override;
    Page GetPage(int32_t sessionID, int32_t pageNo) override;
    void PutPage(const Page& page, bool dirty) override;
    void RemovePage(int32_t sessionID, int32_t pageNo) override;

    int32_t PageCount() const { return FPageCount; }
    bool HasSpillFile() const { return FTempPageFile != nullptr; }

private:
    struct Frame {
        int32_t PageNo = -1;
        std::vector<uint8_t> Data;
        int Pins = 0;
        bool InFile = false;
    };
    bool IsFilePage(int32_t pageNo) const { return !FDisableTempFiles && pageNo >= FMaxMemoryPageCount; }
    Frame& Pin(int32_t pageNo);

    bool FDisableTempFiles;
    int64_t FMaxMemoryPageCount;
    std::vector<bool> FAllocatedPageMap;
    int32_t FAllocatedPageCount = 0;
    int32_t FPageCount = 0;
    std::vector<int32_t> FFreePages;                    // released numbers, reused lowest first
    std::map<int32_t, std::unique_ptr<Frame>> FFrames;  // memory pages, and file pages while pinned
    std::unique_ptr<TFVDSpillFile> FTempPageFile;
};

}  // namespace fvd
