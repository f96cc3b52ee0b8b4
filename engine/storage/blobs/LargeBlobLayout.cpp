/*
 * Writes, checks, reads and removes large BLOB values. WriteLargeBlob adds the data pages, then
 * the page list, and encodes the locator into the first page last, because only then are the
 * list's page and offset known. ReadLargeBlobLayout walks the header, locator and list once and
 * checks every page number. ReadLargeBlob and DeleteLargeBlob both start from its result, so
 * neither touches a data page before the whole layout has passed.
 */
#include "engine/storage/blobs/LargeBlobLayout.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/storage/blobs/BlobPagePin.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"

namespace fvd {

namespace {

[[noreturn]] void Damaged() { throw EFVDException(native::CannotReadBLOBField_20162); }

}  // namespace

// The first page holds D - kLargeBlobDataOffset bytes and every later page D, rounded up. With D =
// 4096 and an offset of 32, S = 10000 gives 1 + (5936 + 4095) / 4096 = 3 pages, and S = 0 gives 1.
int64_t LargeBlobDataPageCount(int64_t storedSize, int32_t PageDataSize) {
    int64_t firstCapacity = PageDataSize - kLargeBlobDataOffset;
    if (storedSize <= firstCapacity) return 1;
    return 1 + (storedSize - firstCapacity + PageDataSize - 1) / PageDataSize;
}

int32_t WriteLargeBlob(TFVDPageManager& pm, int32_t SessionID, const TFVDDiskBLOBCache& Cache) {
    const int32_t D = pm.PageDataSize();
    const int64_t S = int64_t(Cache.BlobData.size());
    const uint8_t* bytes = Cache.BlobData.data();

    BlobPagePin first = BlobPagePin::Add(pm, SessionID);
    const int32_t firstNo = first->PageNo();
    TFVDBlobHeader{0, Cache.NumBlocks, S, Cache.UncompressedSize}.Encode(first->Data());
    std::vector<int32_t> dataPages{firstNo};
    int64_t written = std::min<int64_t>(S, D - kLargeBlobDataOffset);
    if (written > 0) std::memcpy(first->Data() + kLargeBlobDataOffset, bytes, size_t(written));
    int32_t end = kLargeBlobDataOffset + int32_t(written);  // where the data ends on the last data page
    while (written < S) {
        BlobPagePin page = BlobPagePin::Add(pm, SessionID);
        int64_t n = std::min<int64_t>(D, S - written);
        std::memcpy(page->Data(), bytes + written, size_t(n));
        written += n;
        end = int32_t(n);
        dataPages.push_back(page->PageNo());
    }

    // The page list starts right after the data, or on a new page when the data fills its page.
    BlobPagePin list = end == D ? BlobPagePin::Add(pm, SessionID) : BlobPagePin::Get(pm, SessionID, dataPages.back());
    // A ListOffset of 0 means the list opens a page of its own.
    TFVDLargeBlobLocator locator{list->PageNo(), uint16_t(end == D ? 0 : end), int32_t(dataPages.size())};
    int32_t offset = locator.ListOffset;
    size_t next = 0;
    for (;;) {
        // When fewer than 4 bytes are left, room is 0, so the whole list moves on to a chained
        // page.
        size_t room = size_t((D - offset) / 4);
        for (size_t k = 0; k < room && next < dataPages.size(); ++k, ++next)
            PutLE<int32_t>(list->Data() + offset + 4 * k, dataPages[next]);
        list->SetDirty();
        if (next == dataPages.size()) break;
        BlobPagePin more = BlobPagePin::Add(pm, SessionID);
        list->SetNextPageNo(more->PageNo());
        list = std::move(more);
        offset = 0;
    }
    // The list pin is released before the first page is written to. With a single data page that
    // also carries the list, both pins are on the same page.
    list.Release();
    locator.Encode(first->Data() + TFVDBlobHeader::kSize);
    first->SetDirty();
    return firstNo;
}

TFVDLargeBlobLayout ReadLargeBlobLayout(TFVDPageManager& pm, int32_t SessionID, int32_t FirstPageNo) {
    const int32_t D = pm.PageDataSize();
    TFVDLargeBlobLayout layout;
    {
        // This block is scoped so the first page's pin is dropped before the list walk pins pages
        // again.
        BlobPagePin first = BlobPagePin::Get(pm, SessionID, FirstPageNo);
        layout.Header = TFVDBlobHeader::Decode(first->Data());
        layout.Locator = TFVDLargeBlobLocator::Decode(first->Data() + TFVDBlobHeader::kSize);
    }
    const auto& h = layout.Header;
    const auto& loc = layout.Locator;
    // The data page count must match what the stored size needs, so a wrong size or a wrong count
    // is caught before any list page is read.
    if (h.StoredSize < 0 || h.UncompressedSize < 0 || loc.DataPageCount < 1 ||
        loc.DataPageCount != LargeBlobDataPageCount(h.StoredSize, D) || loc.ListOffset > D || loc.FirstListPageNo <= 0)
        Damaged();

    const int32_t pageCount = pm.PageCount();
    std::set<int32_t> seen;
    int32_t listPageNo = loc.FirstListPageNo;
    int32_t offset = loc.ListOffset;
    // A list of n numbers spans at most n / (D / 4) + 2 pages; a longer chain is a loop.
    const size_t maxListPages = size_t(loc.DataPageCount) / size_t(D / 4) + 2;
    while (layout.DataPages.size() < size_t(loc.DataPageCount)) {
        // Page numbers are bounded above only when the page manager reports a positive page count.
        if (layout.ListPages.size() >= maxListPages || listPageNo <= 0 || (pageCount > 0 && listPageNo >= pageCount))
            Damaged();
        BlobPagePin page = BlobPagePin::Get(pm, SessionID, listPageNo);
        layout.ListPages.push_back(listPageNo);
        size_t room = size_t((D - offset) / 4);
        for (size_t k = 0; k < room && layout.DataPages.size() < size_t(loc.DataPageCount); ++k) {
            int32_t no = GetLE<int32_t>(page->Data() + offset + 4 * k);
            // The set rejects a data page listed twice, which would otherwise be copied twice and
            // removed twice.
            if (no <= 0 || (pageCount > 0 && no >= pageCount) || !seen.insert(no).second) Damaged();
            layout.DataPages.push_back(no);
        }
        listPageNo = page->NextPageNo();
        offset = 0;
    }
    // The first listed data page must be the page the reference points at.
    if (layout.DataPages.front() != FirstPageNo) Damaged();
    return layout;
}

void ReadLargeBlob(TFVDPageManager& pm, int32_t SessionID, int32_t FirstPageNo, TFVDDiskBLOBCache& Cache) {
    const int32_t D = pm.PageDataSize();
    auto layout = ReadLargeBlobLayout(pm, SessionID, FirstPageNo);
    const int64_t S = layout.Header.StoredSize;
    std::vector<uint8_t> bytes(static_cast<size_t>(S));
    int64_t copied = 0;
    for (size_t i = 0; i < layout.DataPages.size() && copied < S; ++i) {
        BlobPagePin page = BlobPagePin::Get(pm, SessionID, layout.DataPages[i]);
        int32_t from = i == 0 ? kLargeBlobDataOffset : 0;
        // On the first page the data begins after the header and locator; the last page supplies
        // only the bytes still missing.
        int64_t n = std::min<int64_t>(D - from, S - copied);
        std::memcpy(bytes.data() + copied, page->Data() + from, size_t(n));
        copied += n;
    }
    Cache.NumBlocks = layout.Header.NumBlocks;
    Cache.UncompressedSize = layout.Header.UncompressedSize;
    Cache.BlobData = std::move(bytes);
    // The cache now matches the stored value, so it is marked unmodified.
    Cache.Modified = false;
}

void DeleteLargeBlob(TFVDPageManager& pm, int32_t SessionID, int32_t FirstPageNo) {
    auto layout = ReadLargeBlobLayout(pm, SessionID, FirstPageNo);
    for (int32_t no : layout.DataPages) pm.RemovePage(SessionID, no);
    for (size_t i = 0; i < layout.ListPages.size(); ++i) {
        // The first list page may be the last data page, already removed.
        if (i == 0 && layout.ListPages[0] == layout.DataPages.back()) continue;
        pm.RemovePage(SessionID, layout.ListPages[i]);
    }
}

bool LooksLikeLargeBlob(TFVDPageManager& pm, int32_t SessionID, int32_t PageNo) {
    const int64_t D = pm.PageDataSize();
    try {
        BlobPagePin page = BlobPagePin::Get(pm, SessionID, PageNo);
        auto header = TFVDBlobHeader::Decode(page->Data());
        auto locator = TFVDLargeBlobLocator::Decode(page->Data() + TFVDBlobHeader::kSize);
        int64_t count = locator.DataPageCount;
        // Only the header and locator are checked, not the list. With count 3 and D = 4096, a
        // stored size strictly between 4096 and 12288 passes; any engine exception, such as an
        // unreadable page, gives false.
        return (count - 2) * D < header.StoredSize && header.StoredSize < count * D;
    } catch (const EFVDException&) {
        return false;
    }
}

}  // namespace fvd
