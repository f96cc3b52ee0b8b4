/*
 * Keeps a cache of pages shared by sessions, guarded by FCSect, and each session's pending changes
 * until they are committed or cancelled. GetPage and AddPage pin pages held in the shared list.
 * PutPage unpins them: a dirty page moves to its session's dirty list, and a clean one may be
 * evicted. ApplyChanges releases removed page numbers and writes dirty pages through the Internal*
 * hooks of the derived manager. CancelChanges discards dirty pages and gives back added numbers.
 */
#include "engine/storage/file/PageManager.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/storage/base/FVDException.h"
#include "platform/Env.h"

namespace fvd {

namespace {

// One cached page per 64 KiB of free memory, clamped to 1..kMaxCacheCapacity. For example, 256 MiB
// free gives 268435456 / 65536 = 4096 pages, if that is under the maximum. An unknown or zero
// figure gives the maximum.
int32_t CapacityFromFreeMemory() {
    int64_t freeBytes = platform::Env::Default().AvailableMemory();
    if (freeBytes <= 0) return TFVDPageManager::kMaxCacheCapacity;
    return int32_t(std::clamp<int64_t>(freeBytes / 65536, 1, TFVDPageManager::kMaxCacheCapacity));
}

// Initial State of an added page, drawn from 0 to kNewPageStateLimit - 1. State is what a disk
// manager compares to judge a cached copy current.
int32_t RandomNewPageState() {
    static std::mt19937 gen{std::random_device{}()};
    return int32_t(std::uniform_int_distribution<int32_t>(0, kNewPageStateLimit - 1)(gen));
}

}  // namespace

TFVDPageManager::TFVDPageManager(uint16_t PageSize, uint16_t PageHeaderSize, int32_t cacheCapacity)
    : FCacheCapacity(cacheCapacity > 0 ? std::min(cacheCapacity, kMaxCacheCapacity) : CapacityFromFreeMemory()) {
    SetPageSizes(PageSize, PageHeaderSize);
}

TFVDPageManager::~TFVDPageManager() { FreeAllPages(); }

// Discards every cached page and every session's pending changes without writing anything. The
// lists own their pages, so clearing them frees the pages.
void TFVDPageManager::FreeAllPages() {
    std::lock_guard lock(FCSect);
    FSharedPages.Clear();
    FSessions.clear();  // with their dirty pages
    FPinnedPageCount = 0;
}

void TFVDPageManager::SetPageSizes(uint16_t PageSize, uint16_t PageHeaderSize) {
    FPageSize = PageSize;
    FPageHeaderSize = PageHeaderSize;
    // For example, a 4096-byte page with the 40-byte disk header leaves 4056 data bytes.
    FPageDataSize = uint16_t(PageSize - PageHeaderSize);
}

int32_t TFVDPageManager::GetPageCount() { return FPageCount; }
// Here every cached page counts as current; only an overriding manager can make MayBeStale true.
bool TFVDPageManager::IsPageCurrent(TFVDPage*, int32_t) { return true; }
void TFVDPageManager::SetPageTableState(TFVDPage*, int32_t, int32_t) {}

void TFVDPageManager::CheckPageNo(int32_t PageNo) {
    if (PageNo < 0) throw EFVDException(native::InvalidPageNo, PageNo);
}

void TFVDPageManager::CheckReadPage(TFVDPage* Page, uint16_t PageType) {
    if (FIgnoreCRCErrors || PageType == kAnyPageType || FPageHeaderSize < kDiskPageHeaderSize) return;
    if (Page->PageType() != PageType)
        throw EFVDException(native::InvalidPageTypeCorruption, int(PageType), int(Page->PageType()));
}

// Creates the session's record on first use, so any id but kInvalidSessionID is accepted.
TFVDSessionPageInfo& TFVDPageManager::Session(int32_t SessionID) {
    if (SessionID == kInvalidSessionID) throw EFVDException(native::InvalidSessionId);
    auto it = FSessions.find(SessionID);
    if (it == FSessions.end()) {
        it = FSessions.emplace(SessionID, TFVDSessionPageInfo{}).first;
        it->second.SessionID = SessionID;
    }
    return it->second;
}

std::unique_ptr<TFVDPage> TFVDPageManager::NewPage() {
    return std::make_unique<TFVDPage>(this, FPageSize, FPageHeaderSize);
}

// Every page lives in one list (the shared cache or a session's dirty pages), which owns it.
void TFVDPageManager::FreePage(TFVDPage* Page) {
    if (Page->FParentList) Page->FParentList->Remove(Page);
}

void TFVDPageManager::DropFromCache(int32_t PageNo) {
    // Only an unpinned shared copy is dropped; a pinned copy stays in the cache.
    if (TFVDPage* p = FSharedPages.Find(PageNo); p && p->UseCount() == 0) FreePage(p);
}

// The session's own dirty copy wins, so a session sees its uncommitted changes before the shared
// version.
TFVDPage* TFVDPageManager::CachedPage(TFVDSessionPageInfo& Session, int32_t PageNo) {
    TFVDPage* page = Session.DirtyPages.Find(PageNo);
    return page ? page : FSharedPages.Find(PageNo);
}

// Only a clean, unpinned copy in the shared list can be stale; dirty and pinned pages are never
// reread.
bool TFVDPageManager::MayBeStale(TFVDPage* Page, int32_t SessionID) {
    return Page->FParentList == &FSharedPages && Page->UseCount() == 0 && !IsPageCurrent(Page, SessionID);
}

TFVDPage* TFVDPageManager::GetPage(int32_t SessionID, int32_t PageNo, bool SynchronizeAllowed, uint16_t PageType) {
    std::lock_guard lock(FCSect);
    TFVDSessionPageInfo& s = Session(SessionID);
    CheckPageNo(PageNo);
    TFVDPage* page = CachedPage(s, PageNo);
    if (page && SynchronizeAllowed && MayBeStale(page, SessionID)) InternalReadPage(page);
    // Cached pages are checked too, so that a wrong type never depends on what is cached.
    if (page) CheckReadPage(page, PageType);
    if (!page) {
        auto fresh = NewPage();
        fresh->FPageNo = PageNo;
        InternalReadPage(fresh.get());
        CheckReadPage(fresh.get(), PageType);
        page = FSharedPages.Add(std::move(fresh), ++FLRUCounter);
    }
    // Pins nest through the use count when they come from the same session. FPinnedPageCount
    // counts pinned pages, not pins.
    if (page->UseCount() > 0 && page->SessionID() != SessionID) throw EFVDException(native::PageUsedOtherSession);
    page->FSessionID = SessionID;
    if (page->FUseCount++ == 0) ++FPinnedPageCount;
    return page;
}

void TFVDPageManager::ReadPageData(int32_t SessionID, int32_t PageNo, uint16_t PageType, uint8_t* Data) {
    std::lock_guard lock(FCSect);
    TFVDSessionPageInfo& s = Session(SessionID);
    CheckPageNo(PageNo);
    TFVDPage* page = CachedPage(s, PageNo);
    // A stale copy is not refreshed here. The read goes into a scratch page that is in no list, so
    // a one-off read neither pins a page nor fills the cache.
    if (page && MayBeStale(page, SessionID)) page = nullptr;
    if (!page) {
        if (!FPassingPage) FPassingPage = NewPage();
        page = FPassingPage.get();
        page->FPageNo = PageNo;
        InternalReadPage(page);
    }
    CheckReadPage(page, PageType);
    std::memcpy(Data, page->Data(), FPageDataSize);
}

TFVDPage* TFVDPageManager::AddPage(int32_t SessionID, uint16_t PageType) {
    std::lock_guard lock(FCSect);
    TFVDSessionPageInfo& s = Session(SessionID);
    auto fresh = NewPage();
    InternalAddPage(fresh.get());
    // The derived InternalAddPage must give the page a number.
    if (fresh->PageNo() < 0) throw EFVDException(native::InvalidPageNumber_20064);
    // A stale clean copy of a page number that was released and handed out again.
    DropFromCache(fresh->PageNo());
    if (FPageHeaderSize >= kDiskPageHeaderSize) {
        fresh->SetPageType(PageType);
        fresh->SetState(RandomNewPageState());
    }
    fresh->FIsDirty = true;
    fresh->FUseCount = 1;
    ++FPinnedPageCount;
    fresh->FSessionID = SessionID;
    TFVDPage* page = FSharedPages.Add(std::move(fresh), ++FLRUCounter);
    // Recorded so that CancelChanges can give the number back.
    s.AddedPageNumbers.push_back(page->PageNo());
    return page;
}

void TFVDPageManager::PutPage(TFVDPage* Page) {
    if (!Page) return;
    std::lock_guard lock(FCSect);
    // Unpinning a page that is not pinned leaves the counts unchanged.
    if (Page->FUseCount > 0 && --Page->FUseCount == 0) --FPinnedPageCount;
    if (Page->FUseCount > 0) return;
    Page->FReloaded = false;
    if (Page->FParentList != &FSharedPages) return;  // already in its session's dirty list
    if (Page->IsDirty()) {
        TFVDSortedPageList& dirty = Session(Page->SessionID()).DirtyPages;
        // Ownership moves to the session's dirty list, where eviction cannot reach it, until
        // commit or cancel.
        dirty.Add(FSharedPages.Remove(Page), ++FLRUCounter);
        return;
    }
    FSharedPages.SetLRU(Page, ++FLRUCounter);
    EvictOverCapacity();
}

void TFVDPageManager::EvictOverCapacity() {
    // Stops early when every page is pinned, so the cache can exceed FCacheCapacity.
    while (FSharedPages.Count() > FCacheCapacity) {
        TFVDPage* oldest = FSharedPages.LeastRecentlyUsedUnpinned();
        if (!oldest) return;  // every cached page is pinned
        FreePage(oldest);
    }
}

void TFVDPageManager::RemovePage(int32_t SessionID, int32_t PageNo) {
    std::lock_guard lock(FCSect);
    TFVDSessionPageInfo& s = Session(SessionID);
    CheckPageNo(PageNo);
    // Duplicate numbers are ignored. The page is released only at commit.
    if (std::find(s.RemovedPageNumbers.begin(), s.RemovedPageNumbers.end(), PageNo) == s.RemovedPageNumbers.end())
        s.RemovedPageNumbers.push_back(PageNo);
}

bool TFVDPageManager::HasChanges(int32_t SessionID) {
    std::lock_guard lock(FCSect);
    auto it = FSessions.find(SessionID);
    if (it == FSessions.end()) return false;
    const TFVDSessionPageInfo& s = it->second;
    return !s.RemovedPageNumbers.empty() || !s.AddedPageNumbers.empty() || s.DirtyPages.Count() > 0;
}

void TFVDPageManager::ApplyChanges(int32_t SessionID) {
    std::lock_guard lock(FCSect);
    if (!HasChanges(SessionID)) return;
    CommitSessionPages(SessionID);
}

void TFVDPageManager::CommitSessionPages(int32_t SessionID) {
    std::lock_guard lock(FCSect);
    TFVDSessionPageInfo& s = Session(SessionID);
    // Refuses to commit while this session still pins a shared page; the scan is skipped when no
    // page at all is pinned.
    if (FPinnedPageCount > 0)
        for (const auto& [no, e] : FSharedPages.Items())
            if (e.Page->SessionID() == SessionID && e.Page->UseCount() > 0)
                throw EFVDException(native::SessionPagesNotReleased);

    std::vector<int32_t> removed;
    // The numbers leave the session before any work, so a step that throws does not leave them to
    // be released again.
    removed.swap(s.RemovedPageNumbers);
    // Once committed, added pages are no longer given back by CancelChanges.
    s.AddedPageNumbers.clear();
    // Removed pages are handled before the writes, so the dirty copy of a removed page is
    // discarded instead of written.
    for (int32_t no : removed) {
        if (TFVDPage* p = s.DirtyPages.Find(no)) FreePage(p);
        DropFromCache(no);
        InternalRemovePage(no);
    }

    for (TFVDPage* page : s.DirtyPages.PagesInOrder()) {
        if (page->UseCount() > 0) throw EFVDException(native::CannotWriteUsedPage);
        if (!page->IsDirty()) throw EFVDException(native::InvalidPage);
        InternalWritePage(page);
        page->FIsDirty = false;
        std::unique_ptr<TFVDPage> written = s.DirtyPages.Remove(page);
        // Another session may have cached the page as it was before this commit.
        TFVDPage* older = FSharedPages.Find(page->PageNo());
        // An unpinned older copy is dropped; a pinned one stays, and the written page is then
        // discarded.
        if (older && older->UseCount() == 0) {
            FreePage(older);
            older = nullptr;
        }
        // The written page is cached as a clean page only when there is room; otherwise it is
        // freed at the end of this iteration.
        if (!older && FSharedPages.Count() < FCacheCapacity) FSharedPages.Add(std::move(written), ++FLRUCounter);
    }
}

void TFVDPageManager::CancelChanges(int32_t SessionID) {
    std::lock_guard lock(FCSect);
    TFVDSessionPageInfo& s = Session(SessionID);
    // Uncommitted changes are simply thrown away; nothing is written.
    for (TFVDPage* page : s.DirtyPages.PagesInOrder()) {
        if (page->UseCount() > 0) throw EFVDException(native::CannotRemoveUsedPage);
        if (!page->IsDirty()) throw EFVDException(native::InvalidIndexPage);
        FreePage(page);
    }
    // Added numbers go back to the derived manager. Removed numbers are just forgotten, since they
    // were never released.
    std::vector<int32_t> added;
    added.swap(s.AddedPageNumbers);
    s.RemovedPageNumbers.clear();
    for (int32_t no : added) {
        DropFromCache(no);
        InternalRemovePage(no);
    }
}

}  // namespace fvd
