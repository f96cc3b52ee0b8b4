// The write-back cache of a private build (TFVDDiskPageManager::SetPrivateBuild): the file's
// head and the pages written since the last write-back stay in memory, where reads find
// them; when they pass the bound, and on WriteBack, they go to the file in file order, runs
// of neighbouring pages as one write. Nothing here syncs: the owner syncs once after the
// last write-back. A page not held is read from the file (zeros past its end).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/storage/file/DatabaseFile.h"

namespace fvd {

class TFVDWriteBackCache {
public:
    // The head is [0, firstPageOffset); page N is pageSize bytes at firstPageOffset + N x pageSize.
    TFVDWriteBackCache(TFVDDatabaseFile& file, int64_t firstPageOffset, int32_t pageSize, int64_t boundBytes);

    void Write(const void* Buffer, int64_t Count, int64_t Position);
    // Fills the whole range (zeros past the end of the file); -1 when the file failed, else
    // Count. With `raising`, a failing file read raises instead.
    int64_t Read(void* Buffer, int64_t Count, int64_t Position, bool raising);
    // Every held page and the head to the file, in file order; the pages are then forgotten.
    void WriteBack();
    // The file is cut at Position: held bytes from there on are forgotten.
    void DropFrom(int64_t Position);

    int64_t HeldPages() const { return int64_t(FPages.size()); }
    int64_t WriteBacks() const { return FWriteBacks; }

private:
    using Block = std::unique_ptr<uint8_t[]>;
    // The held page N, loaded from the file first unless `whole` (the caller fills it all).
    uint8_t* HeldPage(int32_t PageNo, bool whole);
    Block NewBlock();
    void WriteRun(const std::vector<int32_t>& pageNos, size_t from, size_t to);

    TFVDDatabaseFile& LFile;
    const int64_t FFirstPage;
    const int32_t FPageSize;
    const int64_t FMaxPages;
    std::vector<uint8_t> FHead;
    bool FHeadDirty = false;
    std::unordered_map<int32_t, Block> FPages;
    std::vector<Block> FSpare;        // buffers of written-back pages, used again
    std::vector<uint8_t> FRun;        // one write of neighbouring pages
    int64_t FWriteBacks = 0;
};

}  // namespace fvd
