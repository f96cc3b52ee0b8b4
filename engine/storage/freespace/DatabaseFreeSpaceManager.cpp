/*
 * Keeps the in-use map of a paged file: one PFS bit per page and a two-bit EAM entry per extent,
 * each map page read and written directly through the page manager's internal read and write.
 * GetPage, FreePage and GetPageUsageFromPFS each run inside a HeaderFrame, which holds the header
 * lock, reloads LastUsedPageNo and TotalPageCount into the fields and writes them back when they
 * moved. GetPage looks for a non-full extent in the EAM pages, then for a clear bit in the PFS
 * pages behind it, and only when nothing is free grows the file and lays out any new map pages.
 * FreePage clears the bit and cuts a free tail in whole steps. MarkPage keeps each EAM entry in
 * step with the PFS bits it summarizes.
 */
#include "engine/storage/freespace/DatabaseFreeSpaceManager.h"

#include <algorithm>

#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/file/HeaderLock.h"
#include "engine/storage/file/Page.h"

namespace fvd {

// Locks the header byte, reloads the counters, and on the way out writes them back when they
// moved, then unlocks. Done() writes them on the way out of a success, so that its failure
// (a full disk) reaches the caller instead of leaving the file's counters behind the pages
// handed out; after a failure they are written as well as can be.
class TFVDDatabaseFreeSpaceManager::HeaderFrame {
public:
    // The lock is taken in the member initializer before the header is reread, so the counters
    // copied into the fields are those of the locked header.
    explicit HeaderFrame(TFVDDatabaseFreeSpaceManager& fsm) : m(fsm), lock(*fsm.LPageManager, 20231) {
        m.LPageManager->ReadDBHeader();
        const TFVDDBHeader& h = m.LPageManager->DBHeader();
        m.FLastUsedPageNo = startLastUsed = h.LastUsedPageNo;
        m.FTotalPageCount = startTotal = h.TotalPageCount;
    }
    // When Done() was not reached or its write threw, the counters are written once more and any
    // EFVDException is swallowed, since an exception escaping a destructor during unwinding would
    // end the program.
    ~HeaderFrame() {
        if (done) return;
        try {
            WriteBack();
        } catch (const EFVDException&) {
        }
    }  // the header lock is released after the counters are written back
    // If WriteBack throws, done stays false, so the destructor tries again while the exception
    // travels on to the caller.
    void Done() {
        WriteBack();
        done = true;
    }

private:
    TFVDDatabaseFreeSpaceManager& m;
    HeaderLock lock;
    int32_t startLastUsed = -1;
    int32_t startTotal = 0;
    bool done = false;

    void WriteBack() {
        TFVDDBHeader& h = m.LPageManager->DBHeader();
        h.LastUsedPageNo = m.FLastUsedPageNo;
        h.TotalPageCount = m.FTotalPageCount;
        // The fields are always copied into the header, but the file is written only when either
        // counter differs from its value at entry.
        if (m.FLastUsedPageNo != startLastUsed || m.FTotalPageCount != startTotal) m.LPageManager->WriteDBHeader();
    }
};

std::unique_ptr<TFVDFreeSpace> NewDatabaseFreeSpaceManager(TFVDDiskPageManager* aPageManager) {
    return std::make_unique<TFVDDatabaseFreeSpaceManager>(aPageManager);
}

TFVDDatabaseFreeSpaceManager* FreeSpaceManager(const TFVDDiskPageManager& pageManager) {
    // The page manager's free-space object is taken to be of this class, and a null pointer passes
    // through the cast as null.
    return static_cast<TFVDDatabaseFreeSpaceManager*>(pageManager.FreeSpace());
}

TFVDDatabaseFreeSpaceManager::TFVDDatabaseFreeSpaceManager(TFVDDiskPageManager* aPageManager)
    : LPageManager(aPageManager) {
    // Each PFS data byte holds 8 page bits and each EAM byte holds 4 two-bit extent entries. With
    // 4096-byte pages of 4056 data bytes, one PFS page covers 32448 pages and one EAM page covers
    // 16224 extents, which is 129792 pages with 8-page extents.
    const TFVDDBHeader& h = aPageManager->DBHeader();
    const int32_t d = aPageManager->PageDataSize();
    FPageCountInExtent = h.PageCountInExtent;
    FPFSPage_PagesAddressed = d * 8;
    FEAMPage_ExtentsAddressed = d * 4;
    FEAMPage_PagesAddressed = FEAMPage_ExtentsAddressed * FPageCountInExtent;
    FLastUsedPageNo = h.LastUsedPageNo;
    FTotalPageCount = h.TotalPageCount;
}

// An EAM page sits at the first page of its range unless a PFS page already has that number, and
// then one page later. Index 0 gives 1; with default pages, index 1 gives 129793, because 129792
// is four PFS ranges.
int32_t TFVDDatabaseFreeSpaceManager::EAMPageNo(int32_t k) const {
    int32_t n = k * FEAMPage_PagesAddressed;
    return n % FPFSPage_PagesAddressed == 0 ? n + 1 : n;
}

// True for a PFS page (a multiple of p), an EAM page at a multiple of q, or an EAM page pushed to
// n because n-1 is a multiple of both.
bool TFVDDatabaseFreeSpaceManager::IsSystemPage(int32_t n) const {
    const int32_t p = FPFSPage_PagesAddressed, q = FEAMPage_PagesAddressed;
    return n % p == 0 || n % q == 0 || (n >= 1 && (n - 1) % p == 0 && (n - 1) % q == 0);
}

void TFVDDatabaseFreeSpaceManager::CheckPageNoForSystemPages(int32_t PageNo) const {
    // Negative numbers pass this check and are left to the range checks further on.
    if (PageNo >= 0 && IsSystemPage(PageNo)) throw EFVDException(native::CannotDeleteMapPage, PageNo);
}

int32_t TFVDDatabaseFreeSpaceManager::AddPagesStep() const {
    // An empty file grows by 6 pages; any other grows by a tenth of its size but never by less
    // than an extent. So 6 pages grow by 8 to 14, and 120 pages grow by 12.
    if (FTotalPageCount <= 0) return 6;
    return std::max(FTotalPageCount / 10, FPageCountInExtent);
}

int32_t TFVDDatabaseFreeSpaceManager::HighestPFSIndex() const {
    return FTotalPageCount <= 0 ? -1 : (FTotalPageCount - 1) / FPFSPage_PagesAddressed;
}

int32_t TFVDDatabaseFreeSpaceManager::HighestEAMIndex() const {
    if (FTotalPageCount <= 0) return -1;
    int32_t k = (FTotalPageCount - 1) / FEAMPage_PagesAddressed;
    // The last EAM range may start inside the file while its page, moved one past a PFS page, does
    // not. With default pages and 129793 pages in the file, index 1 is dropped.
    return EAMPageNo(k) < FTotalPageCount ? k : k - 1;
}

void TFVDDatabaseFreeSpaceManager::ReadSystemPage(TFVDPage& Page, int32_t PageNo, uint16_t Type, int errorCode) {
    Page.FPageNo = PageNo;
    // The page is read straight from the file. A type mismatch throws with the caller's error code
    // and the names of both types.
    LPageManager->InternalReadPage(&Page);
    if (Page.PageType() != Type)
        throw EFVDException(errorCode, native::WrongPageType, PageTypeName(Page.PageType()), PageTypeName(Type));
}

void TFVDDatabaseFreeSpaceManager::WriteNewSystemPage(int32_t PageNo, uint16_t Type) {
    // Setting data byte 0 to 1 marks the PFS page's own bit in a new PFS page, and gives the first
    // extent the entry 1 in a new EAM page.
    TFVDPage page(LPageManager, LPageManager->PageSize(), kDiskPageHeaderSize);
    page.FPageNo = PageNo;
    page.SetPageType(Type);
    page.Data()[0] = 1;
    LPageManager->InternalWritePage(&page);
}

int32_t TFVDDatabaseFreeSpaceManager::GetPage(int32_t) {
    HeaderFrame frame(*this);
    // A last used page of -1 means no page is in use, so the search is skipped and
    // ExtendAndAllocate lays out the map from page 0.
    int32_t found = FLastUsedPageNo == -1 ? -1 : FindFreePage();
    if (found < 0) found = ExtendAndAllocate();
    FLastUsedPageNo = std::max(FLastUsedPageNo, found);
    frame.Done();
    return found;
}

int32_t TFVDDatabaseFreeSpaceManager::FindFreePage() {
    // The EAM range holding the file's last page is searched first, then the earlier ranges from
    // 0. An index whose EAM page lies beyond the file yields -1.
    const int32_t top = std::max(FTotalPageCount - 1, 0) / FEAMPage_PagesAddressed;
    int32_t r = SearchEAMPage(top);
    for (int32_t k = 0; r < 0 && k < top; ++k) r = SearchEAMPage(k);
    return r;
}

int32_t TFVDDatabaseFreeSpaceManager::SearchEAMPage(int32_t eamIndex) {
    if (EAMPageNo(eamIndex) >= FTotalPageCount) return -1;
    const int32_t d = LPageManager->PageDataSize();
    TFVDPage eam(LPageManager, LPageManager->PageSize(), kDiskPageHeaderSize);
    ReadSystemPage(eam, EAMPageNo(eamIndex), ptEAM, 30423);
    int32_t extent = -1;
    for (int32_t i = 0; i < d && extent < 0; ++i) {
        uint8_t b = eam.Data()[i];
        if (b == 0xFF) continue;
        for (int j = 0; j < 4; ++j) {
            // Only the high bit of each two-bit entry is read. It is set only in the value 3, a
            // full extent, so entries 0 and 1 both count as not full.
            if (!((b >> (j * 2 + 1)) & 1)) {
                extent = eamIndex * FEAMPage_ExtentsAddressed + 4 * i + j;
                break;
            }
        }
    }
    if (extent < 0) return -1;

    const int32_t p = FPFSPage_PagesAddressed;
    // These are the PFS indexes covering the extent, clamped to the last PFS page inside the file.
    int32_t first = int32_t(int64_t(extent) * FPageCountInExtent / p);
    int32_t last = int32_t((int64_t(extent + 1) * FPageCountInExtent - 1) / p);
    last = std::min(last, (FTotalPageCount - 1) / p);
    TFVDPage pfs(LPageManager, LPageManager->PageSize(), kDiskPageHeaderSize);
    for (int32_t idx = first; idx <= last; ++idx) {
        ReadSystemPage(pfs, PFSPageNo(idx), ptPFS, 30423);
        // Each PFS page is scanned from its first byte rather than from the extent's own pages, so
        // the result is the lowest clear bit anywhere in that PFS page.
        for (int32_t i = 0; i < d; ++i) {
            uint8_t b = pfs.Data()[i];
            if (b == 0xFF) continue;
            int bit = 0;
            while ((b >> bit) & 1) ++bit;
            int32_t page = idx * p + 8 * i + bit;
            // Clear bits past the file's end are not pages, so the search stops here rather than
            // grow the file.
            if (page >= FTotalPageCount) return -1;
            MarkPage(page, true);
            return page;
        }
    }
    return -1;
}

int32_t TFVDDatabaseFreeSpaceManager::ExtendAndAllocate() {
    // Map indexes that already exist are noted before growth. On a file with no used page none are
    // kept, so every map page in range is written again.
    const int32_t notedPFS = FLastUsedPageNo == -1 ? -1 : HighestPFSIndex();
    const int32_t notedEAM = FLastUsedPageNo == -1 ? -1 : HighestEAMIndex();
    int32_t n = FLastUsedPageNo + 1;
    while (IsSystemPage(n)) ++n;

    int32_t s = AddPagesStep();
    // If the candidate lies beyond one step, the step is widened to reach it.
    if (n >= FTotalPageCount + s) s = n - FTotalPageCount + 1;
    while (IsSystemPage(FTotalPageCount + s - 1)) ++s;
    LPageManager->ExtendFile(s);
    // The new count is taken from the header after ExtendFile rather than computed here.
    FTotalPageCount = LPageManager->DBHeader().TotalPageCount;

    const int32_t newPFS = HighestPFSIndex();
    const int32_t newEAM = HighestEAMIndex();
    for (int32_t k = notedPFS + 1; k <= newPFS; ++k) WriteNewSystemPage(PFSPageNo(k), ptPFS);
    for (int32_t k = notedEAM + 1; k <= newEAM; ++k) WriteNewSystemPage(EAMPageNo(k), ptEAM);

    // This is set before any marking, because PFSBit and UpdateEAMEntry treat a PFS page above
    // FLastUsedPageNo as absent and would not read the new ones.
    FLastUsedPageNo = n;
    for (int32_t k = notedEAM + 1; k <= newEAM; ++k) {
        // A shrink may have cut an EAM page but kept its bit in a surviving PFS page.
        if (!PFSBit(EAMPageNo(k), 30424)) MarkPage(EAMPageNo(k), true);
    }
    for (int32_t k = notedPFS + 1; k <= newPFS; ++k) UpdateEAMEntry(PFSPageNo(k) / FPageCountInExtent);
    // On a new file: 6 pages, PFS 0 written with bit 0 set, EAM page 1 marked, then page 2. That
    // gives PFS byte 0x07 and entry 1 for extent 0.
    MarkPage(FLastUsedPageNo, true);
    return FLastUsedPageNo;
}

void TFVDDatabaseFreeSpaceManager::MarkPage(int32_t PageNo, bool inUse) {
    if (PageNo < 0 || PageNo >= FTotalPageCount)
        throw EFVDException(native::PageBeyondFile_30431, PageNo, FTotalPageCount);
    const int32_t p = FPFSPage_PagesAddressed;
    TFVDPage pfs(LPageManager, LPageManager->PageSize(), kDiskPageHeaderSize);
    ReadSystemPage(pfs, (PageNo / p) * p, ptPFS, 30424);
    const int32_t r = PageNo % p;
    uint8_t& byte = pfs.Data()[r / 8];
    const uint8_t mask = uint8_t(1u << (r % 8));
    const bool set = byte & mask;
    // Setting a bit that is already set, or clearing one that is already clear, throws before
    // anything is written, so a refused call leaves the file unchanged.
    if (set && inUse) throw EFVDException(native::PageAlreadyUsed, PageNo);
    if (!set && !inUse) throw EFVDException(native::PageAlreadyFree, PageNo);
    byte = inUse ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
    LPageManager->InternalWritePage(&pfs);
    UpdateEAMEntry(PageNo / FPageCountInExtent);
}

bool TFVDDatabaseFreeSpaceManager::PFSBit(int32_t PageNo, int errorCode) {
    const int32_t p = FPFSPage_PagesAddressed;
    const int32_t pfsNo = (PageNo / p) * p;
    // A PFS page above the last used page or past the file's end is not read, and every page it
    // covers counts as free.
    if (pfsNo > FLastUsedPageNo || pfsNo >= FTotalPageCount) return false;
    TFVDPage pfs(LPageManager, LPageManager->PageSize(), kDiskPageHeaderSize);
    ReadSystemPage(pfs, pfsNo, ptPFS, errorCode);
    const int32_t r = PageNo % p;
    return (pfs.Data()[r / 8] >> (r % 8)) & 1;
}

void TFVDDatabaseFreeSpaceManager::UpdateEAMEntry(int32_t extent) {
    const int32_t p = FPFSPage_PagesAddressed;
    int32_t used = 0, free = 0;
    TFVDPage pfs(LPageManager, LPageManager->PageSize(), kDiskPageHeaderSize);
    int32_t loaded = -1;
    // The loop stops once one used and one free page have been seen, since that already fixes the
    // value at 1.
    for (int32_t i = 0; i < FPageCountInExtent && (used == 0 || free == 0); ++i) {
        const int32_t page = extent * FPageCountInExtent + i;
        const int32_t pfsNo = (page / p) * p;
        bool inUse = false;
        if (pfsNo <= FLastUsedPageNo && pfsNo < FTotalPageCount) {
            if (loaded != pfsNo) {
                ReadSystemPage(pfs, pfsNo, ptPFS, 30428);
                loaded = pfsNo;
            }
            inUse = (pfs.Data()[(page % p) / 8] >> ((page % p) % 8)) & 1;
        }
        (inUse ? used : free)++;
    }
    // The value is 3 when every page of the extent is in use. It is 1 for any other extent,
    // including one with no page in use, and 0 only when the extent counts no pages.
    const uint8_t value = used > 0 && free == 0 ? 3 : (used + free == 0 ? 0 : 1);

    const int32_t x = FEAMPage_ExtentsAddressed;
    TFVDPage eam(LPageManager, LPageManager->PageSize(), kDiskPageHeaderSize);
    ReadSystemPage(eam, EAMPageNo(extent / x), ptEAM, 30428);
    const int32_t e = extent % x;
    uint8_t& byte = eam.Data()[e / 4];
    const int shift = (e % 4) * 2;
    const uint8_t updated = uint8_t((byte & ~(3u << shift)) | (value << shift));
    // The EAM page is written only when its entry changed.
    if (updated != byte) {
        byte = updated;
        LPageManager->InternalWritePage(&eam);
    }
}

void TFVDDatabaseFreeSpaceManager::FreePage(int32_t PageNo) {
    HeaderFrame frame(*this);
    CheckPageNoForSystemPages(PageNo);
    MarkPage(PageNo, false);
    // The last used page is recomputed from the PFS bits, so freeing a page in the middle leaves
    // it unchanged.
    FLastUsedPageNo = FindLastUsedPage();
    const int32_t s = DelPagesStep();
    const int32_t tail = FTotalPageCount - FLastUsedPageNo - 1;
    // The tail is cut in whole steps. With 123 pages and page 60 last used, the tail is 62 and the
    // step 12, so 60 pages are cut and 63 remain.
    if (tail >= s) {
        // The header gets the new last used page before TruncateFile runs; the frame writes both
        // counters again afterwards.
        LPageManager->DBHeader().LastUsedPageNo = FLastUsedPageNo;
        LPageManager->TruncateFile((tail / s) * s);
        FTotalPageCount = LPageManager->DBHeader().TotalPageCount;
    }
    frame.Done();
}

int32_t TFVDDatabaseFreeSpaceManager::FindLastUsedPage() {
    const int32_t p = FPFSPage_PagesAddressed;
    const int32_t d = LPageManager->PageDataSize();
    TFVDPage pfs(LPageManager, LPageManager->PageSize(), kDiskPageHeaderSize);
    for (int32_t idx = HighestPFSIndex(); idx >= 0; --idx) {
        ReadSystemPage(pfs, PFSPageNo(idx), ptPFS, 30432);
        for (int32_t i = d - 1; i >= 0; --i) {
            uint8_t b = pfs.Data()[i];
            if (b == 0) continue;
            for (int bit = 7; bit >= 0; --bit) {
                if (!((b >> bit) & 1)) continue;
                int32_t page = idx * p + 8 * i + bit;
                // Map pages are always marked in use, so they are skipped; with only map pages
                // left, the result is -1.
                if (!IsSystemPage(page)) return page;
            }
        }
    }
    return -1;
}

bool TFVDDatabaseFreeSpaceManager::GetPageUsageFromPFS(int32_t PageNo) {
    // This frame never reaches Done(). The counters do not move here, so its destructor writes
    // nothing to the file.
    HeaderFrame frame(*this);
    if (PageNo < 0 || PageNo >= FTotalPageCount)
        throw EFVDException(native::PageBeyondFile_30430, PageNo, FTotalPageCount);
    return PFSBit(PageNo, 30430);
}

}  // namespace fvd
