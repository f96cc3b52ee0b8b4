/*
 * Manages a fixed-size byte file laid over a linked chain of pages, kept as a list of page numbers
 * in chain order. CreateFile allocates and links the pages and writes the header. OpenFile
 * rebuilds the page list by following NextPageNo from the start page. All later access maps a
 * content position to a page and in-page offset through Locate. Reads, writes and byte locks go
 * straight to page-manager regions of those pages, and the access methods first check through
 * CheckOpened that a file is open.
 */
#include "engine/storage/catalogue/InternalDirectAccessFile.h"

#include <algorithm>
#include <set>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"
#include "engine/storage/file/PinnedPage.h"

namespace fvd {

namespace {
// The header's length; content byte 0 sits right after it on the first page.
constexpr int kFileHeaderSize = 10;
}

TFVDInternalDBDirectAccessFile::TFVDInternalDBDirectAccessFile(TFVDDiskPageManager& PageManager, uint16_t pageTypeId)
    : LPageManager(PageManager), FPageTypeID(pageTypeId) {}

void TFVDInternalDBDirectAccessFile::CheckOpened(const char* operation) const {
    if (FStartPageNo < 0) throw EFVDException(native::CannotPerformOperationClosed_30389, operation);
}

int64_t TFVDInternalDBDirectAccessFile::Capacity() const {
    // Every page gives D data bytes and the first loses 10 to the header: with D = 100 and three
    // pages, 290 bytes.
    return int64_t(FFilePages.size()) * LPageManager.PageDataSize() - kFileHeaderSize;
}

void TFVDInternalDBDirectAccessFile::CreateFile(int32_t SessionID, int32_t Size) {
    if (FStartPageNo >= 0) throw EFVDException(native::CannotCreateInternalFile_30383, FStartPageNo);
    const int32_t D = LPageManager.PageDataSize();
    // Pages for the header plus Size bytes, rounded up and never fewer than one: D = 100 and Size
    // = 250 give (250 + 10 + 99) / 100 = 3, and Size 0 still gets one page.
    int64_t count = std::max<int64_t>(1, (int64_t(std::max(Size, 0)) + kFileHeaderSize + D - 1) / D);
    FFilePages.clear();
    PinnedPage previous;
    for (int64_t i = 0; i < count; ++i) {
        PinnedPage page(LPageManager.AddPage(SessionID, FPageTypeID));
        if (i == 0) {
            // Only the first page carries the header: the byte 10, then the int32 size at offset
            // 1.
            page->Data()[0] = kFileHeaderSize;
            PutLE<int32_t>(page->Data() + 1, Size);
        }
        // Each new page is linked from the one before while that one is still pinned, so the chain
        // follows allocation order.
        if (previous) previous->SetNextPageNo(page->PageNo());
        page->SetDirty();
        FFilePages.push_back(page->PageNo());
        previous = std::move(page);
    }
    FStartPageNo = FFilePages.front();
    FFileSize = Size;
}

void TFVDInternalDBDirectAccessFile::OpenFile(int32_t StartPageNo) {
    if (StartPageNo < 0) throw EFVDException(native::InvalidPageNumber_20301);
    const int32_t D = LPageManager.PageDataSize();
    uint8_t head[kFileHeaderSize] = {};
    // The header is read straight from the file region after the disk page header, not through a
    // cached page.
    LPageManager.ReadPageRegion(head, StartPageNo, kDiskPageHeaderSize, kFileHeaderSize);
    if (head[0] != kFileHeaderSize || GetLE<int32_t>(head + 1) < 0) throw EFVDException(native::InvalidTableHeaderData);
    int32_t size = GetLE<int32_t>(head + 1);
    // The same page count CreateFile would have made for this size; the walk below stops after
    // that many pages.
    int64_t expected = std::max<int64_t>(1, (int64_t(size) + kFileHeaderSize + D - 1) / D);
    std::vector<int32_t> pages;
    std::set<int32_t> seen;
    for (int32_t no = StartPageNo; no >= 0 && int64_t(pages.size()) < expected;) {
        // A page seen twice ends the walk instead of looping forever; a chain that ends early or
        // loops leaves fewer pages than expected.
        if (!seen.insert(no).second) break;
        pages.push_back(no);
        uint8_t next[4];
        LPageManager.ReadPageRegion(next, no, 10, 4);  // NextPageNo in the page header
        no = GetLE<int32_t>(next);
    }
    FStartPageNo = StartPageNo;
    FFilePages = std::move(pages);
    // Capping the size at what the pages found can hold keeps Locate from indexing past
    // FFilePages.
    FFileSize = int32_t(std::min<int64_t>(size, Capacity()));
}

void TFVDInternalDBDirectAccessFile::CloseFile() {
    FStartPageNo = -1;
    FFilePages.clear();
    FFileSize = 0;
}

void TFVDInternalDBDirectAccessFile::DeleteFile(int32_t SessionID) {
    CheckOpened("DeleteFile");
    for (int32_t no : FFilePages) LPageManager.RemovePage(SessionID, no);
    CloseFile();
}

void TFVDInternalDBDirectAccessFile::Locate(int64_t p, int32_t& pageNo, int32_t& offset) const {
    const int32_t D = LPageManager.PageDataSize();
    // Only positions inside the file size are accepted. With D = 100, p = 95 gives (95 + 10) / 100
    // = entry 1 of the list and offset header + 5.
    if (p < 0 || p >= FFileSize) throw EFVDException(native::SeekBeyondFileSize, FFileSize, p);
    pageNo = FFilePages[size_t((p + kFileHeaderSize) / D)];
    offset = kDiskPageHeaderSize + int32_t((p + kFileHeaderSize) % D);
}

template <typename Region>
void TFVDInternalDBDirectAccessFile::ForEachPageRegion(int32_t position, int32_t count, Region&& region) const {
    const int32_t D = LPageManager.PageDataSize();
    for (int32_t done = 0; done < count;) {
        int32_t pageNo = 0, offset = 0;
        Locate(int64_t(position) + done, pageNo, offset);
        // Takes bytes up to the end of this page's data area: position 85, count 30 and D = 100
        // give 5 bytes on page 0, then 25 from the start of page 1's data.
        const int32_t n = std::min(count - done, kDiskPageHeaderSize + D - offset);
        region(done, pageNo, offset, n);
        done += n;
    }
}

void TFVDInternalDBDirectAccessFile::ReadBuffer(void* Buffer, int32_t Count, int32_t Position) {
    CheckOpened("ReadBuffer");
    // The end is summed in 64 bits so a large Position plus Count cannot wrap past the check.
    if (Count < 0 || int64_t(Position) + Count > FFileSize)
        throw EFVDException(native::SeekBeyondFileSize, FFileSize, int64_t(Position) + Count);
    auto* out = static_cast<uint8_t*>(Buffer);
    ForEachPageRegion(Position, Count, [&](int32_t done, int32_t pageNo, int32_t offset, int32_t n) {
        LPageManager.ReadPageRegion(out + done, pageNo, offset, n);
    });
}

void TFVDInternalDBDirectAccessFile::WriteBuffer(const void* Buffer, int32_t Count, int32_t Position) {
    CheckOpened("WriteBuffer");
    if (Count < 0 || int64_t(Position) + Count > FFileSize)
        throw EFVDException(native::CannotWriteAfterEnd, FFileSize, Position, Count);
    const auto* in = static_cast<const uint8_t*>(Buffer);
    ForEachPageRegion(Position, Count, [&](int32_t done, int32_t pageNo, int32_t offset, int32_t n) {
        LPageManager.WritePageRegion(in + done, pageNo, offset, n);
    });
}

bool TFVDInternalDBDirectAccessFile::LockByte(int32_t ByteNo) {
    CheckOpened("LockByte");
    int32_t pageNo = 0, offset = 0;
    // Locate raises SeekBeyondFileSize for a byte outside the file, so only content bytes can be
    // locked this way.
    Locate(ByteNo, pageNo, offset);
    return LPageManager.LockPageByte(pageNo, offset);
}

bool TFVDInternalDBDirectAccessFile::UnlockByte(int32_t ByteNo) {
    CheckOpened("UnlockByte");
    int32_t pageNo = 0, offset = 0;
    Locate(ByteNo, pageNo, offset);
    return LPageManager.UnlockPageByte(pageNo, offset);
}

bool TFVDInternalDBDirectAccessFile::IsByteLocked(int32_t ByteNo) {
    CheckOpened("IsByteLocked");
    int32_t pageNo = 0, offset = 0;
    Locate(ByteNo, pageNo, offset);
    return LPageManager.IsPageByteLocked(pageNo, offset);
}

bool TFVDInternalDBDirectAccessFile::IsRegionLocked(int32_t ByteNo, int32_t ByteCount) {
    // Checks byte by byte and returns at the first locked one; a ByteCount of zero or less returns
    // false without touching the file.
    for (int32_t i = 0; i < ByteCount; ++i)
        if (IsByteLocked(ByteNo + i)) return true;
    return false;
}

}  // namespace fvd
