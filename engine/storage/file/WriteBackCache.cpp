/*
 * Keeps the file's head bytes and every page written since the last write-back in memory, so
 * writes land there and reads take held bytes before going to the file. The constructor loads the
 * head once. Write splits each range at the head's end and at page edges, and creates held pages
 * through HeldPage, which reuses buffers from the spare list. Once more pages are held than the
 * bound allows, WriteBack writes the head if it is dirty, then the held pages sorted by number in
 * runs of consecutive pages, and returns their buffers to the spare list. DropFrom forgets held
 * pages that reach past a cut.
 */
#include "engine/storage/file/WriteBackCache.h"

#include <algorithm>
#include <cstring>

namespace fvd {

namespace {

// Bytes of one write of neighbouring pages: large enough that a write-back is a few
// hundred system calls, small enough to stay beside the bound.
constexpr int64_t kRunBytes = int64_t(1) << 20;

}  // namespace

// The bound in pages is boundBytes divided by the page size, never under 16: 64 KiB with 4096-byte
// pages gives 16, and 1 MiB gives 256. FHead is sized to the whole head and zeroed before it is
// read.
TFVDWriteBackCache::TFVDWriteBackCache(TFVDDatabaseFile& file, int64_t firstPageOffset, int32_t pageSize,
                                       int64_t boundBytes)
    : LFile(file),
      FFirstPage(firstPageOffset),
      FPageSize(pageSize),
      FMaxPages(std::max<int64_t>(16, boundBytes / pageSize)),
      FHead(size_t(firstPageOffset), 0) {
    // A head longer than the file reads short, so the bytes past what was read are zeroed. A
    // negative return counts as nothing read, which leaves the whole head zero.
    const int64_t n = LFile.ReadBuffer(FHead.data(), firstPageOffset, 0);
    std::fill(FHead.begin() + std::max<int64_t>(n, 0), FHead.end(), uint8_t(0));
}

// A spare buffer still holds an older page's bytes, so every caller must either load the buffer
// from the file or overwrite all of it.
TFVDWriteBackCache::Block TFVDWriteBackCache::NewBlock() {
    if (FSpare.empty()) return Block(new uint8_t[size_t(FPageSize)]);
    Block b = std::move(FSpare.back());
    FSpare.pop_back();
    return b;
}

// A page already held is returned as it is. Otherwise a new buffer is loaded from the file, and
// the bytes past the end of the file are zeroed, so a page that starts past the end comes back as
// zeros.
uint8_t* TFVDWriteBackCache::HeldPage(int32_t PageNo, bool whole) {
    auto it = FPages.find(PageNo);
    if (it != FPages.end()) return it->second.get();
    Block b = NewBlock();
    if (!whole) {
        const int64_t n = LFile.ReadBuffer(b.get(), FPageSize, FFirstPage + int64_t(PageNo) * FPageSize);
        std::memset(b.get() + std::max<int64_t>(n, 0), 0, size_t(FPageSize - std::max<int64_t>(n, 0)));
    }
    return FPages.emplace(PageNo, std::move(b)).first->second.get();
}

// Each pass copies as much as fits in the current region: up to the head's end, or up to the end
// of the current page. Example with firstPageOffset 380 and pageSize 4096: writing 500 bytes at
// 300 copies 80 bytes into the head, then 420 bytes at offset 0 of page 0, which is loaded first
// because 420 is less than a page.
void TFVDWriteBackCache::Write(const void* Buffer, int64_t Count, int64_t Position) {
    auto in = static_cast<const uint8_t*>(Buffer);
    while (Count > 0) {
        int64_t n;
        if (Position < FFirstPage) {
            n = std::min(Count, FFirstPage - Position);
            std::memcpy(FHead.data() + Position, in, size_t(n));
            FHeadDirty = true;
        } else {
            const int64_t rel = Position - FFirstPage;
            const auto pageNo = int32_t(rel / FPageSize);
            const int64_t offset = rel % FPageSize;
            n = std::min(Count, FPageSize - offset);
            // Only a piece that covers the whole page skips the load, which needs offset 0 and at
            // least a page of input left.
            std::memcpy(HeldPage(pageNo, n == FPageSize) + offset, in, size_t(n));
        }
        in += n;
        Position += n;
        Count -= n;
    }
    // The bound is checked once, after the whole range, so one large write can push the held count
    // past it before the write-back.
    if (int64_t(FPages.size()) > FMaxPages) WriteBack();
}

// Splits the range as Write does. A page that is not held is read from the file straight into the
// caller's buffer at the same position, and a short read is padded with zeros. A negative count
// from the file stops the read at once with -1, even though earlier parts of the buffer are
// already filled.
int64_t TFVDWriteBackCache::Read(void* Buffer, int64_t Count, int64_t Position, bool raising) {
    auto out = static_cast<uint8_t*>(Buffer);
    const int64_t total = Count;
    while (Count > 0) {
        int64_t n;
        if (Position < FFirstPage) {
            n = std::min(Count, FFirstPage - Position);
            std::memcpy(out, FHead.data() + Position, size_t(n));
        } else {
            const int64_t rel = Position - FFirstPage;
            const int64_t offset = rel % FPageSize;
            n = std::min(Count, FPageSize - offset);
            auto it = FPages.find(int32_t(rel / FPageSize));
            if (it != FPages.end()) {
                std::memcpy(out, it->second.get() + offset, size_t(n));
            } else {
                const int64_t got = raising ? LFile.ReadBuffer(out, n, Position) : LFile.TryReadBuffer(out, n, Position);
                if (got < 0) return -1;
                std::memset(out + got, 0, size_t(n - got));
            }
        }
        out += n;
        Position += n;
        Count -= n;
    }
    return total;
}

// Writes pageNos[from, to) as one write at the first page's position. WriteBack passes only runs
// of consecutive page numbers, so the pages are contiguous in the file. A single page goes out
// from its own buffer. Longer runs are first copied into FRun, which is reused across calls.
void TFVDWriteBackCache::WriteRun(const std::vector<int32_t>& pageNos, size_t from, size_t to) {
    const int64_t position = FFirstPage + int64_t(pageNos[from]) * FPageSize;
    if (to - from == 1) {
        LFile.WriteBuffer(FPages[pageNos[from]].get(), FPageSize, position);
        return;
    }
    FRun.resize((to - from) * size_t(FPageSize));
    for (size_t i = from; i < to; ++i)
        std::memcpy(FRun.data() + (i - from) * size_t(FPageSize), FPages[pageNos[i]].get(), size_t(FPageSize));
    LFile.WriteBuffer(FRun.data(), int64_t(FRun.size()), position);
}

void TFVDWriteBackCache::WriteBack() {
    ++FWriteBacks;
    // The head first: a build stopped part way shows the state it wrote there.
    if (FHeadDirty) LFile.WriteBuffer(FHead.data(), int64_t(FHead.size()), 0);
    FHeadDirty = false;
    std::vector<int32_t> pageNos;
    pageNos.reserve(FPages.size());
    for (const auto& [no, block] : FPages) pageNos.push_back(no);
    std::sort(pageNos.begin(), pageNos.end());
    // Pages per write: with 4096-byte pages, 1 MiB / 4096 = 256. A page larger than 1 MiB still
    // gives 1.
    const size_t perRun = size_t(std::max<int64_t>(1, kRunBytes / FPageSize));
    // Example: held pages 7, 3, 4, 5 sort to 3, 4, 5, 7 and go out as a run of three pages, then
    // page 7 alone.
    for (size_t from = 0; from < pageNos.size();) {
        size_t to = from + 1;
        while (to < pageNos.size() && to - from < perRun && pageNos[to] == pageNos[to - 1] + 1) ++to;
        WriteRun(pageNos, from, to);
        from = to;
    }
    // The buffers move to the spare list rather than being freed, so the pages written next reuse
    // them.
    for (auto& [no, block] : FPages) FSpare.push_back(std::move(block));
    FPages.clear();
}

// A held page is dropped when its end lies past Position. A page that straddles the cut first has
// its bytes before the cut written to the file. Example with head 380 and pages of 4096: a cut at
// 5000 keeps page 0 (it ends at 4476) and drops page 1 (4476 to 8572) after writing its first 524
// bytes at 4476. The head is not touched.
void TFVDWriteBackCache::DropFrom(int64_t Position) {
    for (auto it = FPages.begin(); it != FPages.end();) {
        if (FFirstPage + int64_t(it->first + 1) * FPageSize > Position) {
            // A page cut part way keeps its bytes before the cut on the file's side.
            if (FFirstPage + int64_t(it->first) * FPageSize < Position)
                LFile.WriteBuffer(it->second.get(), Position - (FFirstPage + int64_t(it->first) * FPageSize),
                                  FFirstPage + int64_t(it->first) * FPageSize);
            FSpare.push_back(std::move(it->second));
            it = FPages.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace fvd
