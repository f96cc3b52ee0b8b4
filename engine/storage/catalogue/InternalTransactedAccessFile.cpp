/*
 * Stores a catalogue file's whole content as one blob spread over a chain of cached pages,
 * optionally compressed. WriteFile compresses the content, reuses the existing chain, grows or
 * trims it to the pages needed and writes the header into the first page. ReadFile checks the
 * header against the file's bounds, gathers the stored bytes along the chain and decompresses
 * them. Pages are fetched through GetFilePage, which insists on the file's page type, and chain
 * walks remember the pages they have seen so a cycle raises an exception.
 */
#include "engine/storage/catalogue/InternalTransactedAccessFile.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"
#include "engine/storage/file/PinnedPage.h"

namespace fvd {

namespace {

// Page checksums left unchecked for the length of a scope (a header about to be rewritten may
// hold anything); the page manager's earlier setting is back on every way out.
class CrcErrorsIgnored {
public:
    // Remembers the setting in force before turning checks off, so nested scopes restore
    // correctly.
    explicit CrcErrorsIgnored(TFVDPageManager& pageManager)
        : LPageManager(pageManager), FBefore(pageManager.IgnoreCRCErrors()) {
        LPageManager.SetIgnoreCRCErrors(true);
    }
    // Restores on any exit from the scope, including when an exception unwinds it.
    ~CrcErrorsIgnored() { LPageManager.SetIgnoreCRCErrors(FBefore); }
    CrcErrorsIgnored(const CrcErrorsIgnored&) = delete;
    CrcErrorsIgnored& operator=(const CrcErrorsIgnored&) = delete;

private:
    TFVDPageManager& LPageManager;
    bool FBefore;
};

}  // namespace

// Byte 0 holds the header length, followed by the stored size, the uncompressed size and the
// algorithm, in little-endian and 10 bytes in all.
void TFVDInternalFileHeader::Encode(uint8_t* out) const {
    out[0] = kSize;
    PutLE<int32_t>(out + 1, StoredSize);
    PutLE<int32_t>(out + 5, UncompressedSize);
    out[9] = CompressionAlgorithm;
}

TFVDInternalFileHeader TFVDInternalFileHeader::Decode(const uint8_t* in) {
    TFVDInternalFileHeader h{GetLE<int32_t>(in + 1), GetLE<int32_t>(in + 5), in[9]};
    // A first byte other than 10, a negative size, or an algorithm above acaPPM means the bytes
    // are not a file header.
    if (in[0] != kSize || h.StoredSize < 0 || h.UncompressedSize < 0 || h.CompressionAlgorithm > acaPPM)
        throw EFVDException(native::InvalidTableHeaderData);
    return h;
}

TFVDInternalDBTransactedAccessFile::TFVDInternalDBTransactedAccessFile(TFVDPageManager& PageManager,
                                                                       uint16_t pageTypeId)
    : LPageManager(PageManager), FPageTypeID(pageTypeId) {}

void TFVDInternalDBTransactedAccessFile::CheckOpened(const char* operation) const {
    if (FStartPageNo < 0) throw EFVDException(native::CannotPerformOperationClosed_20156, operation);
}

TFVDPage* TFVDInternalDBTransactedAccessFile::GetFilePage(int32_t SessionID, int32_t PageNo) {
    // The page stays held by PinnedPage while its type is checked, so a mismatch unwinds through
    // its destructor; Detach then passes the page on to the caller's own PinnedPage.
    PinnedPage page(LPageManager.GetPage(SessionID, PageNo, false, FPageTypeID));
    // The page manager checks the type only when it reads the page from disk.
    if (page.get()->PageType() != FPageTypeID)
        throw EFVDException(native::InvalidPageTypeFoundExpecting, int(page.get()->PageType()), int(FPageTypeID));
    return page.Detach();
}

void TFVDInternalDBTransactedAccessFile::CreateFile(int32_t SessionID) {
    if (FStartPageNo >= 0) throw EFVDException(native::CannotCreateInternalFile_20157, FStartPageNo);
    PinnedPage page(LPageManager.AddPage(SessionID, FPageTypeID));
    // A default header with both sizes 0 and no compression, so the new file reads as empty.
    TFVDInternalFileHeader{}.Encode(page.get()->Data());
    page.get()->SetDirty();
    FStartPageNo = page.get()->PageNo();
}

void TFVDInternalDBTransactedAccessFile::OpenFile(int32_t StartPageNo) {
    if (StartPageNo < 0) throw EFVDException(native::InvalidPageNumber_20301);
    // Only records the start page; nothing is read, so a bad page shows up on the first access.
    FStartPageNo = StartPageNo;
}

std::vector<int32_t> TFVDInternalDBTransactedAccessFile::ChainPages(int32_t SessionID, int64_t limit) {
    std::vector<int32_t> pages;
    std::set<int32_t> seen;
    int32_t no = FStartPageNo;
    // Stops at NextPageNo -1 or after `limit` pages; a page met twice raises
    // TableFilePageUnreadable with the count gathered so far.
    while (no >= 0 && (limit < 0 || int64_t(pages.size()) < limit)) {
        if (!seen.insert(no).second) throw EFVDException(native::TableFilePageUnreadable, int64_t(pages.size()));
        pages.push_back(no);
        PinnedPage page(GetFilePage(SessionID, no));
        no = page.get()->NextPageNo();
    }
    return pages;
}

void TFVDInternalDBTransactedAccessFile::DeleteFile(int32_t SessionID) {
    CheckOpened("DeleteFile");
    // The whole chain is collected before any page is removed, because each page's link is read
    // from that page itself.
    for (int32_t no : ChainPages(SessionID, -1)) LPageManager.RemovePage(SessionID, no);
    FStartPageNo = -1;
}

void TFVDInternalDBTransactedAccessFile::InitFileHeader(int32_t SessionID) {
    CheckOpened("InitFileHeader");
    PinnedPage page;
    {
        // Checksums are off only while the page is fetched, and the scope closes before the page
        // is changed; kAnyPageType admits a page of any type because it is about to be retyped.
        CrcErrorsIgnored unchecked(LPageManager);
        page = PinnedPage(LPageManager.GetPage(SessionID, FStartPageNo, false, kAnyPageType));
    }
    TFVDPage* p = page.get();
    p->SetPageType(FPageTypeID);
    // The chain now ends at the first page.
    p->SetNextPageNo(-1);
    TFVDInternalFileHeader{}.Encode(p->Data());
    p->SetDirty();
}

TFVDInternalFileHeader TFVDInternalDBTransactedAccessFile::GetFileSize(int32_t SessionID) {
    CheckOpened("GetFileSize");
    PinnedPage page(GetFilePage(SessionID, FStartPageNo));
    return TFVDInternalFileHeader::Decode(page.get()->Data());
}

std::vector<uint8_t> TFVDInternalDBTransactedAccessFile::ReadAll(int32_t SessionID) {
    // GetSize reads the header once here, and ReadFile reads it again.
    std::vector<uint8_t> bytes(size_t(GetSize(SessionID)));
    if (!bytes.empty()) ReadFile(SessionID, bytes.data(), int32_t(bytes.size()));
    return bytes;
}

void TFVDInternalDBTransactedAccessFile::ReadFile(int32_t SessionID, void* Buffer, int32_t Size) {
    CheckOpened("ReadFile");
    const int32_t D = LPageManager.PageDataSize();
    auto header = GetFileSize(SessionID);
    // Asking for fewer bytes than the file holds is allowed; only the first Size uncompressed
    // bytes are returned.
    if (Size < 0 || Size > header.UncompressedSize)
        throw EFVDException(native::CannotReadInternalFile, header.UncompressedSize, Size);
    // Stored bytes are the content itself when not compressed, and never more than the pages
    // of the file hold: a damaged header must not make the read overrun or exhaust memory.
    if ((header.CompressionAlgorithm == acaNone && header.StoredSize < Size) ||
        int64_t(header.StoredSize) > int64_t(LPageManager.PageCount()) * D)
        throw EFVDException(native::CannotReadInternalFileBytes, header.StoredSize, 0, Size);

    std::vector<uint8_t> stored(size_t(header.StoredSize));
    int64_t copied = 0;
    int32_t no = FStartPageNo;
    // The first page's stored bytes start after the header, and later pages use their whole data
    // area from offset 0: with D = 100 and 250 stored bytes, the pages give 90, 100 and 60.
    int32_t offset = TFVDInternalFileHeader::kSize;
    std::set<int32_t> seen;
    while (copied < header.StoredSize) {
        // A chain that ends or loops before all stored bytes are gathered raises
        // CannotReadInternalFileBytes with the count copied so far.
        if (no < 0 || !seen.insert(no).second)
            throw EFVDException(native::CannotReadInternalFileBytes, header.StoredSize, copied, Size);
        PinnedPage page(GetFilePage(SessionID, no));
        int64_t n = std::min<int64_t>(D - offset, header.StoredSize - copied);
        std::memcpy(stored.data() + copied, page.get()->Data() + offset, size_t(n));
        copied += n;
        offset = 0;
        no = page.get()->NextPageNo();
    }

    if (header.CompressionAlgorithm == acaNone) {
        // Nothing is copied for Size 0, so Buffer is not touched then.
        if (Size > 0) std::memcpy(Buffer, stored.data(), size_t(Size));
        return;
    }
    std::vector<uint8_t> plain;
    try {
        plain = DecompressBuffer(TFVDCompressionAlgorithm(header.CompressionAlgorithm), stored.data(), stored.size(),
                                 size_t(header.UncompressedSize));
    } catch (const EFVDException& e) {
        // A decompression failure is raised again as TableFileDecompressionFailed, keeping the
        // original message.
        throw EFVDException(native::TableFileDecompressionFailed, e.Message());
    }
    if (Size > 0) std::memcpy(Buffer, plain.data(), size_t(Size));
}

void TFVDInternalDBTransactedAccessFile::WriteFile(int32_t SessionID, const void* Buffer, int32_t Size,
                                                   uint8_t CompressionLevel, TFVDCompressionAlgorithm Algorithm) {
    CheckOpened("WriteFile");
    const int32_t D = LPageManager.PageDataSize();
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    std::vector<uint8_t> packed;
    if (Algorithm != acaNone) {
        try {
            // A negative Size reaches the compressor as 0.
            packed = CompressBuffer(Algorithm, CompressionLevel, bytes, size_t(std::max(Size, 0)));
        } catch (const EFVDException&) {
            throw EFVDException(native::TableFileCompressionFailed);
        }
        bytes = packed.data();
    }
    // The byte count that lands on the pages: the compressed length, or Size itself when not
    // compressing.
    const int32_t stored = Algorithm != acaNone ? int32_t(packed.size()) : Size;
    // Pages for the header plus the stored bytes, at least one: D = 100 and stored = 250 give 3
    // pages, and stored = 0 gives 1.
    const int64_t needed = std::max<int64_t>(1, (int64_t(stored) + TFVDInternalFileHeader::kSize + D - 1) / D);

    // Reuse the chain's pages, add pages at its end, and release the ones no longer needed
    // (rather than leaving them unlinked and lost to the file).
    std::vector<int32_t> pages = ChainPages(SessionID, -1);
    std::vector<int32_t> surplus;
    // Pages beyond the needed count are set aside and removed only after the new chain is written.
    if (int64_t(pages.size()) > needed) {
        surplus.assign(pages.begin() + needed, pages.end());
        pages.resize(size_t(needed));
    }
    int64_t written = 0;
    int32_t offset = TFVDInternalFileHeader::kSize;
    for (int64_t i = 0; i < needed; ++i) {
        PinnedPage page;
        if (i < int64_t(pages.size())) {
            page = PinnedPage(GetFilePage(SessionID, pages[size_t(i)]));
        } else {
            page = PinnedPage(LPageManager.AddPage(SessionID, FPageTypeID));
            // The previous page is fetched again to link it to the new one; pages always holds at
            // least the start page here, so back() exists.
            PinnedPage previous(GetFilePage(SessionID, pages.back()));
            previous.get()->SetNextPageNo(page.get()->PageNo());
            previous.get()->SetDirty();
            pages.push_back(page.get()->PageNo());
        }
        TFVDPage* p = page.get();
        // Only the first page gets the header, which records both sizes so ReadFile knows how many
        // bytes to gather and how large the decompressed result is.
        if (i == 0) TFVDInternalFileHeader{stored, Size, uint8_t(Algorithm)}.Encode(p->Data());
        int64_t n = std::min<int64_t>(D - offset, stored - written);
        if (n > 0) std::memcpy(p->Data() + offset, bytes + written, size_t(n));
        written += std::max<int64_t>(n, 0);
        offset = 0;
        // The last needed page ends the chain, which cuts the surplus pages off before they are
        // removed.
        if (i == needed - 1) p->SetNextPageNo(-1);
        p->SetDirty();
    }
    for (int32_t no : surplus) LPageManager.RemovePage(SessionID, no);
}

}  // namespace fvd
