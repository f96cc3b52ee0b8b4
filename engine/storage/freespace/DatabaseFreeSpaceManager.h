// Which page numbers of a dossier file are in use: one PFS bit per page and two EAM bits
// per extent, kept in system pages read and written straight to the file (outside the
// cache and any session), so allocation is never rolled back with a session. Hands out
// the lowest free page it finds, grows the file in steps and shrinks it when its tail is free.
// Every call works under the database header lock and reloads the header's counters first.
#pragma once

#include <cstdint>

#include "engine/storage/file/FreeSpace.h"

namespace fvd {

class TFVDDiskPageManager;
class TFVDPage;

class TFVDDatabaseFreeSpaceManager final : public TFVDFreeSpace {
public:
    explicit TFVDDatabaseFreeSpaceManager(TFVDDiskPageManager* aPageManager);

    // A page number now marked in use. DesiredStartPageNo is ignored.
    int32_t GetPage(int32_t DesiredStartPageNo = -1) override;
    // Marks the page free; may shrink the file.
    void FreePage(int32_t PageNo) override;
    bool GetPageUsageFromPFS(int32_t PageNo);
    // Raises "Cannot delete PFS or EAM page" for a system page.
    void CheckPageNoForSystemPages(int32_t PageNo) const override;
    bool IsSystemPage(int32_t PageNo) const;

    int32_t AddPagesStep() const;
    int32_t DelPagesStep() const { return AddPagesStep(); }
    int32_t PFSPagesAddressed() const { return FPFSPage_PagesAddressed; }
    int32_t EAMExtentsAddressed() const { return FEAMPage_ExtentsAddressed; }
    int32_t EAMPagesAddressed() const { return FEAMPage_PagesAddressed; }
    int32_t LastUsedPageNo() const { return FLastUsedPageNo; }
    int32_t TotalPageCount() const { return FTotalPageCount; }
    // Page number of the k-th PFS / EAM page.
    int32_t PFSPageNo(int32_t k) const { return k * FPFSPage_PagesAddressed; }
    int32_t EAMPageNo(int32_t k) const;
    bool SuppressDBHeaderErrors() const { return FSuppressDBHeaderErrors; }
    void SetSuppressDBHeaderErrors(bool v) { FSuppressDBHeaderErrors = v; }

private:
    class HeaderFrame;
    int32_t FindFreePage();
    int32_t SearchEAMPage(int32_t eamIndex);
    int32_t ExtendAndAllocate();
    void MarkPage(int32_t PageNo, bool inUse);
    void UpdateEAMEntry(int32_t extent);
    bool PFSBit(int32_t PageNo, int errorCode);
    int32_t FindLastUsedPage();
    int32_t HighestPFSIndex() const;
    int32_t HighestEAMIndex() const;
    void ReadSystemPage(TFVDPage& Page, int32_t PageNo, uint16_t Type, int errorCode);
    void WriteNewSystemPage(int32_t PageNo, uint16_t Type);

    TFVDDiskPageManager* LPageManager;
    int32_t FPageCountInExtent;
    int32_t FPFSPage_PagesAddressed;
    int32_t FEAMPage_ExtentsAddressed;
    int32_t FEAMPage_PagesAddressed;
    int32_t FLastUsedPageNo = -1;
    int32_t FTotalPageCount = 0;
    bool FSuppressDBHeaderErrors = false;
};

// The free-space manager of the file pageManager has open; null while no file is open.
TFVDDatabaseFreeSpaceManager* FreeSpaceManager(const TFVDDiskPageManager& pageManager);

}  // namespace fvd
