// The page manager: hands out pinned pages to sessions, keeps clean pages in a bounded
// shared cache and each session's changed pages in its own dirty list until the session
// commits (ApplyChanges) or rolls back (CancelChanges). Derived classes decide where pages
// live (a database file, temporary storage) through the Internal* operations.
// Callers: get or add a page, change its buffer only while pinned, SetDirty, PutPage.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/storage/file/Page.h"
#include "engine/storage/file/PageTypes.h"
#include "engine/storage/file/SortedPageList.h"

namespace fvd {

struct TFVDSessionPageInfo {
    int32_t SessionID = -1;
    TFVDSortedPageList DirtyPages;
    std::vector<int32_t> AddedPageNumbers;
    std::vector<int32_t> RemovedPageNumbers;
};

class TFVDPageManager {
public:
    static constexpr int32_t kMaxCacheCapacity = 1000;

    // cacheCapacity <= 0: one page per 65536 bytes of free memory, at most 1000.
    TFVDPageManager(uint16_t PageSize, uint16_t PageHeaderSize, int32_t cacheCapacity = 0);
    virtual ~TFVDPageManager();
    TFVDPageManager(const TFVDPageManager&) = delete;
    TFVDPageManager& operator=(const TFVDPageManager&) = delete;

    virtual int32_t GetPageCount();
    // Whether a cached page is still current for the session (multi-user only).
    virtual bool IsPageCurrent(TFVDPage* Page, int32_t SessionID);
    virtual void SetPageTableState(TFVDPage* Page, int32_t SessionID, int32_t TableState);

    // Storage hooks of the derived store.
    virtual void InternalAddPage(TFVDPage* Page) = 0;      // assigns FPageNo
    virtual void InternalRemovePage(int32_t PageNo) = 0;   // releases the page number
    virtual void InternalReadPage(TFVDPage* Page) = 0;     // fills the buffer of FPageNo
    virtual void InternalWritePage(TFVDPage* Page) = 0;

    // Records PageNo for release at commit.
    virtual void RemovePage(int32_t SessionID, int32_t PageNo);
    // The page, pinned. PageType kAnyPageType skips the type check.
    virtual TFVDPage* GetPage(int32_t SessionID, int32_t PageNo, bool SynchronizeAllowed = false,
                              uint16_t PageType = kAnyPageType);
    virtual void ApplyChanges(int32_t SessionID);
    // A copy of a page's data area for one look, with GetPage's checks: the session's changed
    // copy or the cached one when there is one, else read from the store past the cache, so
    // that a one-pass scan does not push every other page out of a full cache.
    void ReadPageData(int32_t SessionID, int32_t PageNo, uint16_t PageType, uint8_t* Data);

    // A new page, pinned and dirty, its number already allocated.
    TFVDPage* AddPage(int32_t SessionID, uint16_t PageType);
    void PutPage(TFVDPage* Page);
    void CancelChanges(int32_t SessionID);

    // Whether the session has anything to commit.
    bool HasChanges(int32_t SessionID);

    uint16_t PageSize() const { return FPageSize; }
    uint16_t PageHeaderSize() const { return FPageHeaderSize; }
    uint16_t PageDataSize() const { return FPageDataSize; }
    int32_t PageCount() { return GetPageCount(); }
    bool MultiUser() const { return FMultiUser; }
    int32_t CacheCapacity() const { return FCacheCapacity; }
    int32_t SharedPageCount() const { return FSharedPages.Count(); }
    bool IsPageCached(int32_t PageNo) const { return FSharedPages.Find(PageNo) != nullptr; }
    bool IgnoreCRCErrors() const { return FIgnoreCRCErrors; }
    void SetIgnoreCRCErrors(bool v) { FIgnoreCRCErrors = v; }

protected:
    // Called by the derived constructor or when a database is opened with other sizes.
    void SetPageSizes(uint16_t PageSize, uint16_t PageHeaderSize);
    std::unique_ptr<TFVDPage> NewPage();
    // The base commit: releases removed pages, writes dirty ones, empties the lists.
    void CommitSessionPages(int32_t SessionID);
    // Extra check on a page just read through GetPage (types, CRC...).
    virtual void CheckReadPage(TFVDPage* Page, uint16_t PageType);
    // Refuses page numbers that are not ordinary pages (free-space maps).
    virtual void CheckPageNo(int32_t PageNo);
    // The session's changed copy of the page, else the shared cache's; null when neither.
    TFVDPage* CachedPage(TFVDSessionPageInfo& Session, int32_t PageNo);
    // An unpinned shared page another session may have changed on disk since it was read.
    bool MayBeStale(TFVDPage* Page, int32_t SessionID);
    // Drops every cached page of PageNo (after it was released).
    void DropFromCache(int32_t PageNo);
    void FreeAllPages();

    std::recursive_mutex FCSect;
    int32_t FCacheCapacity;
    std::unique_ptr<TFVDPage> FPassingPage;  // ReadPageData's read buffer
    int64_t FPinnedPageCount = 0;            // pages of any list with a use count, so a commit
                                             // need not look for them when there are none
    TFVDSortedPageList FSharedPages;
    std::map<int32_t, TFVDSessionPageInfo> FSessions;
    uint16_t FPageSize = 0;
    uint16_t FPageHeaderSize = 0;
    uint16_t FPageDataSize = 0;
    int32_t FPageCount = 0;
    bool FMultiUser = false;
    bool FIgnoreCRCErrors = false;

private:
    TFVDSessionPageInfo& Session(int32_t SessionID);
    void FreePage(TFVDPage* Page);
    void EvictOverCapacity();

    int64_t FLRUCounter = 0;
};

}  // namespace fvd
