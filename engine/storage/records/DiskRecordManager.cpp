/*
 * Stores a disk table's fixed-size records on record pages, each addressed by page number and
 * slot, and keeps a record page index of those pages with a record count per page. Row operations
 * pin a page through the page manager and convert between memory and disk form with the record
 * layout through one reused work buffer. They edit the page through a small-record-page view, then
 * update the record count, the table state and the index entry. Navigation and record numbers walk
 * the index page by page, then the used slots within a page. Init must run before anything else,
 * and the paths that call RequireIndex fail until an index is created or loaded.
 */
#include "engine/storage/records/DiskRecordManager.h"

#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/freespace/DatabaseFreeSpaceManager.h"
#include "engine/storage/file/PinnedPage.h"
#include "engine/storage/records/SmallRecordPage.h"

namespace fvd {

TFVDDiskRecordManager::TFVDDiskRecordManager(TFVDPageManager* PageManager, int32_t TableID, IndexFactory factory)
    : LPageManager(PageManager), FTableID(TableID), FFactory(std::move(factory)) {}

TFVDDiskRecordManager::~TFVDDiskRecordManager() = default;

void TFVDDiskRecordManager::Init(const RecordLayout& Layout) {
    LFieldManager = &Layout;
    FRecordBufferSize = Layout.MemoryRecordSize();
    FDiskRecordBufferSize = Layout.DiskRecordSize();
    // The slot count one page holds at this disk record size; the index and every page view are
    // built with it, so Init must come before CreateRecordPageIndex and LoadMetadata.
    FMaxRecordsOnPage = TFVDSmallRecordPage::MaxRecordsOnPage(LPageManager->PageDataSize(), FDiskRecordBufferSize);
    // One disk-record work buffer is shared by AddRecord, UpdateRecord and Deliver; its contents
    // last only until the next of those calls.
    FTempDiskRecordBuffer.assign(size_t(FDiskRecordBufferSize), 0);
    FRecordCount = 0;
    FTableState = 0;
}

void TFVDDiskRecordManager::CreateRecordPageIndex(int32_t SessionID) {
    FRecordPageIndex = FFactory.Create(SessionID, FMaxRecordsOnPage);
}

// Raises 20144 when no index was created or loaded, or after Delete has released it.
void TFVDDiskRecordManager::RequireIndex() const {
    if (!FRecordPageIndex) throw EFVDException(native::RecordNotFound_20144);
}

// Orders by page, then by slot, which is the table's physical order; for example {3,7} sorts
// before {4,0}.
int TFVDDiskRecordManager::CompareRecordID(const TFVDPageItemID& a, const TFVDPageItemID& b) {
    if (a.PageNo != b.PageNo) return a.PageNo < b.PageNo ? -1 : 1;
    if (a.PageItemNo != b.PageItemNo) return a.PageItemNo < b.PageItemNo ? -1 : 1;
    return 0;
}

bool TFVDDiskRecordManager::AddRecord(int32_t SessionID, const uint8_t* memoryRecord, TFVDPageItemID& RecordID) {
    try {
        RequireIndex();
        // A negative page number means the index lists no page with a free slot, so a new page is
        // added.
        int32_t pageNo = FRecordPageIndex->FindPageWithFreeSlot(SessionID);
        PinnedPage page;
        if (pageNo >= 0) {
            page = PinnedPage(LPageManager->GetPage(SessionID, pageNo, false, ptTableRecord));
        } else {
            page = PinnedPage(LPageManager->AddPage(SessionID, ptTableRecord));
            // A new page is stamped with the table ID; without it, IsValidRecordPage would reject
            // the page when it next validates it.
            page->SetObjectID(FTableID);
        }
        LFieldManager->MemoryToDisk(memoryRecord, FTempDiskRecordBuffer.data());
        int32_t slot = TFVDSmallRecordPage(page.get(), FMaxRecordsOnPage, FDiskRecordBufferSize)
                           .AddRecord(FTempDiskRecordBuffer.data());
        // The page number is read from the pinned page because a freshly added page's number is
        // known only there.
        pageNo = page->PageNo();
        page.Release();
        ++FRecordCount;
        ++FTableState;
        // Raises this page's count in the index by one, matching the ++FRecordCount above.
        FRecordPageIndex->IncrementRecordCount(SessionID, pageNo);
        RecordID = {pageNo, uint16_t(slot)};
        FLastError.clear();
        return true;
    } catch (const EFVDException& e) {
        if (e.Cause() != platform::SystemCause::None) throw;  // a full disk is not a refused row
        // Engine errors without a system cause, and the standard errors below, turn into false
        // with the message kept.
        FLastError = e.what();
        return false;
    } catch (const std::exception& e) {
        FLastError = e.what();
        return false;
    }
}

bool TFVDDiskRecordManager::UpdateRecord(int32_t SessionID, const uint8_t* memoryRecord,
                                         const TFVDPageItemID& RecordID) {
    PinnedPage page(LPageManager->GetPage(SessionID, RecordID.PageNo, false, ptTableRecord));
    LFieldManager->MemoryToDisk(memoryRecord, FTempDiskRecordBuffer.data());
    // Overwrites the slot in place, so the record count and index entry stay as they are; only the
    // table state advances.
    if (!TFVDSmallRecordPage(page.get(), FMaxRecordsOnPage, FDiskRecordBufferSize)
             .UpdateRecord(RecordID.PageItemNo, FTempDiskRecordBuffer.data()))
        return false;
    ++FTableState;
    return true;
}

bool TFVDDiskRecordManager::DeleteRecord(int32_t SessionID, const TFVDPageItemID& RecordID) {
    RequireIndex();
    PinnedPage page(LPageManager->GetPage(SessionID, RecordID.PageNo, false, ptTableRecord));
    TFVDSmallRecordPage view(page.get(), FMaxRecordsOnPage, FDiskRecordBufferSize);
    if (!view.DeleteRecord(RecordID.PageItemNo)) return false;
    --FRecordCount;
    ++FTableState;
    // The remaining count is read while the page is still pinned, before Release.
    const int32_t left = view.GetRecordCount();
    page.Release();
    // An emptied page goes back to the page manager, and the index entry is then set to zero.
    if (left == 0) LPageManager->RemovePage(SessionID, RecordID.PageNo);
    FRecordPageIndex->SetRecordCount(SessionID, RecordID.PageNo, left);
    return true;
}

bool TFVDDiskRecordManager::IsValidRecordPage(TFVDPage* Page) const {
    // On a disk page manager, the checks below are skipped and every page counts as valid when
    // header errors are suppressed or the database header version is below kMinConsistentVersion.
    if (auto* disk = dynamic_cast<TFVDDiskPageManager*>(LPageManager)) {
        if ((FreeSpaceManager(*disk) && FreeSpaceManager(*disk)->SuppressDBHeaderErrors()) ||
            disk->DBHeader().Version < kMinConsistentVersion)
            return true;
    }
    return Page->State() <= kPageStateWrap && Page->PageType() == ptTableRecord && Page->ObjectID() == FTableID;
}

TFVDPage* TFVDDiskRecordManager::GetValidPage(int32_t SessionID, int32_t PageNo) {
    // Requested with kAnyPageType, so the type test is left to IsValidRecordPage.
    PinnedPage page(LPageManager->GetPage(SessionID, PageNo, false, kAnyPageType));
    if (!IsValidRecordPage(page.get())) return nullptr;
    // Detach hands the pin to the caller, which wraps it in its own PinnedPage.
    return page.Detach();  // stays pinned for the caller
}

void TFVDDiskRecordManager::Deliver(int32_t, TFVDNavigationInfo& nav, TFVDPage* Page, int32_t slot) {
    TFVDSmallRecordPage view(Page, FMaxRecordsOnPage, FDiskRecordBufferSize);
    // With no RecordBuffer, only the position is reported; the flags are cleared so the next call
    // navigates from RecordID.
    if (nav.RecordBuffer) {
        if (!view.GetRecordBuffer(slot, FTempDiskRecordBuffer.data()))
            throw EFVDException(native::RecordNotFound_20145);
        LFieldManager->DiskToMemory(FTempDiskRecordBuffer.data(), nav.RecordBuffer);
    }
    nav.RecordID = {Page->PageNo(), uint16_t(slot)};
    nav.FirstPosition = false;
    nav.LastPosition = false;
    nav.GetRecordResult = grrOK;
}

// Delivers the lowest (or highest) record of a listed page.
void TFVDDiskRecordManager::FirstOfPage(int32_t SessionID, TFVDNavigationInfo& nav, int32_t PageNo, bool lowest) {
    PinnedPage page(GetValidPage(SessionID, PageNo));
    if (!page) {
        // An invalid page yields EOF when looking for the lowest record and an error when looking
        // for the highest; GetRecordBuffer remaps EOF where needed.
        nav.GetRecordResult = lowest ? grrEOF : grrError;
        return;
    }
    TFVDSmallRecordPage view(page.get(), FMaxRecordsOnPage, FDiskRecordBufferSize);
    int32_t slot = lowest ? view.GetFirstRecordID() : view.GetLastRecordID();
    // A listed page with no used slot is inconsistent with the index and raises an error naming
    // the page and its count.
    if (slot < 0) throw EFVDException(native::RecordNotFoundOnPage, PageNo, view.GetRecordCount());
    Deliver(SessionID, nav, page.get(), slot);
}

void TFVDDiskRecordManager::GetRecordBuffer(int32_t SessionID, TFVDNavigationInfo& nav) {
    // An empty table answers EOF in every mode, even Prior from the first position.
    if (FRecordCount == 0) {
        nav.GetRecordResult = grrEOF;
        return;
    }
    RequireIndex();
    RecordPageDirectory::Entry e;
    const TFVDGetRecordMode mode = nav.GetRecordMode;

    // Delivers the highest slot of the index's last page, or an error when the index lists no
    // page.
    auto lastOfTable = [&] {
        if (!FRecordPageIndex->LastPage(SessionID, e)) {
            nav.GetRecordResult = grrError;
            return;
        }
        FirstOfPage(SessionID, nav, e.PageNo, false);
    };

    if (nav.FirstPosition) {
        // From before the first record, Prior gives BOF, Current gives an error and Next gives the
        // lowest slot of the first listed page.
        if (mode == grmPrior) nav.GetRecordResult = grrBOF;
        else if (mode == grmCurrent) nav.GetRecordResult = grrError;
        else if (!FRecordPageIndex->FirstPage(SessionID, e)) nav.GetRecordResult = grrError;
        else {
            FirstOfPage(SessionID, nav, e.PageNo, true);
            // The table holds records, so an invalid first page is reported as an error rather
            // than EOF.
            if (nav.GetRecordResult == grrEOF) nav.GetRecordResult = grrError;
        }
        return;
    }
    if (nav.LastPosition) {
        if (mode == grmNext) nav.GetRecordResult = grrEOF;
        else if (mode == grmCurrent) nav.GetRecordResult = grrError;
        else lastOfTable();
        return;
    }

    const int32_t pageNo = nav.RecordID.PageNo;
    const int32_t slot = nav.RecordID.PageItemNo;
    PinnedPage page(GetValidPage(SessionID, pageNo));
    if (!page) {
        // When the current page is no longer valid, Next gives EOF, Prior restarts from the
        // table's last record and Current gives an error.
        if (mode == grmNext) nav.GetRecordResult = grrEOF;
        else if (mode == grmPrior) lastOfTable();
        else nav.GetRecordResult = grrError;
        return;
    }
    TFVDSmallRecordPage view(page.get(), FMaxRecordsOnPage, FDiskRecordBufferSize);
    if (mode == grmCurrent) {
        if (view.IsSlotUsed(slot)) Deliver(SessionID, nav, page.get(), slot);
        else nav.GetRecordResult = grrError;
        return;
    }
    // The search stays within the page first; a negative result means there is no used slot
    // further in that direction on this page.
    int32_t onPage = mode == grmNext ? view.GetNextRecordID(slot) : view.GetPriorRecordID(slot);
    if (onPage >= 0) {
        Deliver(SessionID, nav, page.get(), onPage);
        return;
    }
    // The page is unpinned before the index walk. For example, Next from the last slot of page 5
    // delivers the lowest slot of the entry after page 5.
    page.Release();
    bool more = mode == grmNext ? FRecordPageIndex->NextPage(SessionID, pageNo, e)
                                : FRecordPageIndex->PriorPage(SessionID, pageNo, e);
    if (!more) {
        nav.GetRecordResult = mode == grmNext ? grrEOF : grrBOF;
        return;
    }
    if (mode == grmNext) FirstOfPage(SessionID, nav, e.PageNo, true);
    else {
        // The prior page is validated first, falling back to the table's last record if it is
        // invalid; the check's pin is released and FirstOfPage pins the page again.
        PinnedPage prior(GetValidPage(SessionID, e.PageNo));
        if (!prior) {
            lastOfTable();
            return;
        }
        prior.Release();
        FirstOfPage(SessionID, nav, e.PageNo, false);
    }
}

TFVDPageItemID TFVDDiskRecordManager::SetRecNo(int32_t SessionID, int64_t RecNo) {
    RequireIndex();
    RecordPageDirectory::Entry e;
    int64_t total = 0;
    for (bool ok = RecNo >= 1 && FRecordPageIndex->FirstPage(SessionID, e); ok;
         ok = FRecordPageIndex->NextPage(SessionID, e.PageNo, e)) {
        // Skips whole pages by their counts. With counts 10 and 8, RecNo 15 passes the first page
        // (total 10), then picks position 15-1-10=4 on the second page, its fifth used slot.
        if (total + e.RecordCount > RecNo - 1) {
            PinnedPage page(LPageManager->GetPage(SessionID, e.PageNo, false, ptTableRecord));
            TFVDSmallRecordPage view(page.get(), FMaxRecordsOnPage, FDiskRecordBufferSize);
            int32_t slot = view.GetRecordID(int32_t(RecNo - 1 - total));
            // The page holds fewer used slots than its index count says.
            if (slot < 0) throw EFVDException(native::RecordNotFound_20146);
            return {e.PageNo, uint16_t(slot)};
        }
        total += e.RecordCount;
    }
    // Raised for RecNo below 1, which skips the loop, and for RecNo past the total.
    throw EFVDException(native::RecNoBeyondRecordCount_20113);
}

int64_t TFVDDiskRecordManager::GetRecNo(int32_t SessionID, const TFVDPageItemID& RecordID) {
    RequireIndex();
    RecordPageDirectory::Entry e;
    int64_t before = 0;
    // Adds the counts of the index entries up to the first one whose page number is not below the
    // record's page.
    for (bool ok = FRecordPageIndex->FirstPage(SessionID, e); ok && e.PageNo < RecordID.PageNo;
         ok = FRecordPageIndex->NextPage(SessionID, e.PageNo, e))
        before += e.RecordCount;
    PinnedPage page(LPageManager->GetPage(SessionID, RecordID.PageNo, false, ptTableRecord));
    TFVDSmallRecordPage view(page.get(), FMaxRecordsOnPage, FDiskRecordBufferSize);
    // The position among the page's used slots is 0-based; with 10 records before and position 2,
    // the result is 13.
    return before + view.GetRecNoOnPage(RecordID.PageItemNo) + 1;
}

void TFVDDiskRecordManager::Empty(int32_t SessionID) {
    RequireIndex();
    RecordPageDirectory::Entry e;
    // Every listed page is removed before the index itself is cleared.
    for (bool ok = FRecordPageIndex->FirstPage(SessionID, e); ok;
         ok = FRecordPageIndex->NextPage(SessionID, e.PageNo, e))
        LPageManager->RemovePage(SessionID, e.PageNo);
    FRecordPageIndex->Empty(SessionID);
    FRecordCount = 0;
    FTableState = 0;
}

void TFVDDiskRecordManager::Delete(int32_t SessionID) {
    Empty(SessionID);
    // Drops the index's own storage and releases it, so the methods that call RequireIndex fail
    // afterwards.
    FRecordPageIndex->Drop(SessionID);
    FRecordPageIndex.reset();
}

void TFVDDiskRecordManager::SaveMostUpdated(uint8_t* Buffer, int32_t Offset) const {
    // Little-endian at Offset: the table state, then the low 32 bits of the count at Offset+4.
    PutLE<int32_t>(Buffer + Offset, FTableState);
    PutLE<int32_t>(Buffer + Offset + 4, int32_t(FRecordCount & 0xFFFFFFFF));
}

void TFVDDiskRecordManager::LoadMostUpdated(const uint8_t* Buffer, int32_t Offset) {
    FTableState = GetLE<int32_t>(Buffer + Offset);
    // The count is read back as unsigned, so it is zero-extended into the 64-bit field.
    FRecordCount = int64_t(GetLE<uint32_t>(Buffer + Offset + 4));
}

void TFVDDiskRecordManager::SaveMetadata(std::vector<uint8_t>& Stream) const {
    uint8_t b[4];
    // Stores -1 when there is no index.
    PutLE<int32_t>(b, FRecordPageIndex ? FRecordPageIndex->RootPageNo() : -1);
    Stream.insert(Stream.end(), b, b + 4);
}

void TFVDDiskRecordManager::LoadMetadata(const uint8_t* Stream) {
    // Opens the index at the stored root; FMaxRecordsOnPage must already be set by Init.
    FRecordPageIndex = FFactory.Open(GetLE<int32_t>(Stream), FMaxRecordsOnPage);
}

void TFVDDiskRecordManager::RebuildRecordPageIndex(int32_t SessionID, const std::string& TableName) {
    // Refuses when one disk record does not fit below the page data size.
    if (FDiskRecordBufferSize >= LPageManager->PageDataSize())
        throw EFVDException(native::CannotRepairPageIndex, TableName);
    // The old index cannot be trusted: a new one is built beside it.
    FRecordPageIndex = FFactory.Create(SessionID, FMaxRecordsOnPage);
    FRecordCount = 0;
    auto* disk = dynamic_cast<TFVDDiskPageManager*>(LPageManager);
    const int32_t total = LPageManager->PageCount();
    // Scans every page number from 1 to PageCount-1; page 0 is never examined.
    for (int32_t n = 1; n < total; ++n) {
        PinnedPage page;
        try {
            page = PinnedPage(LPageManager->GetPage(SessionID, n, false, ptTableRecord));
        } catch (const EFVDException&) {
            continue;  // map pages, pages of another type, unreadable pages
        }
        if (!IsValidRecordPage(page.get())) continue;
        // Pages that the free-space manager reports as unused are not listed, even if they still
        // hold records.
        if (disk && FreeSpaceManager(*disk) && !FreeSpaceManager(*disk)->GetPageUsageFromPFS(n)) continue;
        int32_t count = TFVDSmallRecordPage(page.get(), FMaxRecordsOnPage, FDiskRecordBufferSize).GetRecordCount();
        page.Release();
        // Pages with no records are left out of the index.
        if (count == 0) continue;
        FRecordPageIndex->SetRecordCount(SessionID, n, count);
        FRecordCount += count;
    }
}

void TFVDDiskRecordManager::ValidateRecordPageIndex(int32_t SessionID) {
    RequireIndex();
    RecordPageDirectory::Entry e;
    int64_t sum = 0;
    for (bool ok = FRecordPageIndex->FirstPage(SessionID, e); ok;
         ok = FRecordPageIndex->NextPage(SessionID, e.PageNo, e))
        sum += e.RecordCount;
    // Raises an error carrying both totals, for example 18 in the index against 17 loaded.
    if (sum != FRecordCount) throw EFVDException(native::InvalidRecordPageIndex, sum, FRecordCount);
}

}  // namespace fvd
