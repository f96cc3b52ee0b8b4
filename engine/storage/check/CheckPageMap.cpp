/*
 * Tracks which structure owns each page of a dossier file during a check. Claim runs a page
 * through a fixed series of checks and records its owner, and ClaimChain follows NextPageNo links
 * through Claim. CompareWithFreeSpace and UnreachedPages afterwards match the owners map against
 * the free-space map. Every finding is appended to the caller's problem list, and pages are read
 * straight from the database file.
 */
#include "engine/storage/check/CheckPageMap.h"

#include <cstring>

#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/freespace/DatabaseFreeSpaceManager.h"
#include "engine/storage/file/Page.h"

namespace fvd {

namespace {

std::string TypeName(int type) {
    // PageTypeName throws on an unknown type; the fallback keeps a damaged type from ending the
    // report.
    try {
        return PageTypeName(type);
    } catch (const EFVDException&) {
        return "unknown page type " + std::to_string(type);
    }
}

}  // namespace

TFVDCheckPageMap::TFVDCheckPageMap(TFVDDiskPageManager& pageManager, std::vector<std::string>& problems)
    : LPageManager(pageManager), LProblems(problems), FPageCount(pageManager.GetPageCount()) {
    // A header counting more pages than the file holds must not send the walks (or the
    // free-space comparison) past the end of the file.
    const int64_t bytes = pageManager.DatabaseFile().Size() - pageManager.OffsetToFirstPage();
    // Only whole pages count: 10,000 bytes past the first page offset with 4,096-byte pages gives
    // 2, and a file shorter than that offset gives 0.
    const int64_t inFile = bytes > 0 ? bytes / pageManager.PageSize() : 0;
    if (FPageCount > inFile) {
        Problem("The database header counts " + std::to_string(FPageCount) + " pages, the file holds " +
                std::to_string(inFile));
        FPageCount = int32_t(inFile);
    }
}

bool TFVDCheckPageMap::ReadPage(int32_t pageNo, std::vector<uint8_t>& page) {
    // The buffer is zero-filled to the page size first, and a short read returns false.
    page.assign(LPageManager.PageSize(), 0);
    int64_t n = LPageManager.DatabaseFile().TryReadBuffer(page.data(), int64_t(page.size()),
                                                           LPageManager.PagePosition(pageNo));
    return n == int64_t(page.size());
}

bool TFVDCheckPageMap::Claim(int32_t pageNo, uint16_t pageType, const std::string& owner, std::vector<uint8_t>* out) {
    const std::string what = "Page " + std::to_string(pageNo) + " (" + owner + ")";
    if (pageNo < 0 || pageNo >= FPageCount) {
        Problem(what + " lies outside the file, which has " + std::to_string(FPageCount) + " pages");
        return false;
    }
    auto* fsm = FreeSpaceManager(LPageManager);
    if (fsm && fsm->IsSystemPage(pageNo)) {
        Problem(what + " is a free-space map page");
        return false;
    }
    // The owner is recorded before the page is read, so a page whose later checks fail stays owned
    // and a second reference to it is still reported as shared.
    auto [it, added] = FOwners.emplace(pageNo, owner);
    if (!added) {
        Problem(what + " is already used by " + it->second);
        return false;
    }
    std::vector<uint8_t> page;
    if (!ReadPage(pageNo, page)) {
        Problem(what + " cannot be read");
        return false;
    }
    if (std::memcmp(page.data() + TFVDDiskPageHeader::kSignature, "FVDP", 4) != 0) {
        Problem(what + " has no page signature");
        return false;
    }
    const int32_t state = GetLE<int32_t>(page.data() + TFVDDiskPageHeader::kState);
    if (state == kReleasedPageState) {
        Problem(what + " is a released page");
        return false;
    }
    // A live state out of range is reported but does not refuse the claim.
    if (state < 0 || state > kMaxLivePageState) Problem(what + " has the invalid state " + std::to_string(state));
    const uint16_t found = GetLE<uint16_t>(page.data() + TFVDDiskPageHeader::kPageType);
    if (found != pageType) {
        Problem(what + " is a " + TypeName(found) + ", expected a " + TypeName(pageType));
        return false;
    }
    if (out) *out = std::move(page);
    return true;
}

void TFVDCheckPageMap::ClaimChain(int32_t startPageNo, uint16_t pageType, const std::string& owner) {
    std::vector<uint8_t> page;
    // -1 ends the chain; a chain that loops back ends when Claim refuses the page it already owns,
    // and any refused page stops the chain.
    for (int32_t p = startPageNo; p != -1;) {
        if (!Claim(p, pageType, owner, &page)) return;
        p = GetLE<int32_t>(page.data() + TFVDDiskPageHeader::kNextPageNo);
    }
}

void TFVDCheckPageMap::CompareWithFreeSpace() {
    auto* fsm = FreeSpaceManager(LPageManager);
    if (!fsm) return;
    // used holds the free-space map's in-use bit for every page, map pages included, and is handed
    // on to the extent check.
    std::vector<bool> used(size_t(FPageCount), false);
    int32_t highestUsed = -1;
    for (int32_t p = 0; p < FPageCount; ++p) {
        try {
            used[size_t(p)] = fsm->GetPageUsageFromPFS(p);
        } catch (const EFVDException& e) {
            Problem("The free-space map of page " + std::to_string(p) + " cannot be read: " + e.what());
            // One unreadable map entry ends the whole comparison, the extent check included.
            return;
        }
        // Free-space map pages belong to no claim, so they are neither compared nor counted in
        // highestUsed.
        if (fsm->IsSystemPage(p)) continue;
        auto it = FOwners.find(p);
        if (used[size_t(p)]) highestUsed = p;
        if (it != FOwners.end() && !used[size_t(p)])
            Problem("Page " + std::to_string(p) + " (" + it->second + ") is marked free in the free-space map");
        else if (it == FOwners.end() && used[size_t(p)])
            Problem("Page " + std::to_string(p) + " is marked in use but no structure refers to it");
    }
    const int32_t lastUsed = LPageManager.DBHeader().LastUsedPageNo;
    if (highestUsed > lastUsed)
        Problem("Page " + std::to_string(highestUsed) + " is in use past the last used page " + std::to_string(lastUsed) +
                " of the database header");
    CompareExtentMaps(used);
}

// Unlike in CompareWithFreeSpace, an exception from the free-space map is not caught here.
std::vector<int32_t> TFVDCheckPageMap::UnreachedPages() {
    std::vector<int32_t> lost;
    auto* fsm = FreeSpaceManager(LPageManager);
    if (!fsm) return lost;
    for (int32_t p = 0; p < FPageCount; ++p)
        if (!fsm->IsSystemPage(p) && FOwners.find(p) == FOwners.end() && fsm->GetPageUsageFromPFS(p)) lost.push_back(p);
    return lost;
}

// An extent map entry marked full hides the extent's free pages from allocation for good.
void TFVDCheckPageMap::CompareExtentMaps(const std::vector<bool>& used) {
    auto* fsm = FreeSpaceManager(LPageManager);
    // Example: a map addressing 8 extents over 64 pages gives 8 pages per extent.
    const int32_t extentsPerMap = fsm->EAMExtentsAddressed();
    const int32_t pagesPerExtent = fsm->EAMPagesAddressed() / extentsPerMap;
    std::vector<uint8_t> page;
    // Map k covers pages from k times EAMPagesAddressed on; the product is taken in 64 bits.
    for (int32_t k = 0; int64_t(k) * fsm->EAMPagesAddressed() < FPageCount; ++k) {
        const int32_t eamPageNo = fsm->EAMPageNo(k);
        if (eamPageNo >= FPageCount || !ReadPage(eamPageNo, page)) {
            Problem("Extent map page " + std::to_string(eamPageNo) + " cannot be read");
            return;
        }
        if (GetLE<uint16_t>(page.data() + TFVDDiskPageHeader::kPageType) != ptEAM) {
            Problem("Page " + std::to_string(eamPageNo) + " is a " +
                    TypeName(GetLE<uint16_t>(page.data() + TFVDDiskPageHeader::kPageType)) + ", expected a " +
                    TypeName(ptEAM));
            // A map page of the wrong type is skipped, and the next map is still checked.
            continue;
        }
        const uint8_t* data = page.data() + kDiskPageHeaderSize;
        for (int32_t x = 0; x < extentsPerMap; ++x) {
            const int64_t first = (int64_t(k) * extentsPerMap + x) * pagesPerExtent;
            if (first >= FPageCount) break;
            // Two bits per extent, four extents per byte: extent 5 reads byte 1 shifted by 2. Only
            // entries with the higher bit (value 2) set are taken as full.
            const int entry = (data[x / 4] >> ((x % 4) * 2)) & 3;
            if (!(entry & 2)) continue;
            for (int64_t p = first; p < first + pagesPerExtent && p < FPageCount; ++p)
                if (!used[size_t(p)]) {
                    Problem("The extent of pages " + std::to_string(first) + " to " +
                            std::to_string(first + pagesPerExtent - 1) + " is marked full, but page " +
                            std::to_string(p) + " is free");
                    // One free page is enough; each extent is reported at most once.
                    break;
                }
        }
    }
}

}  // namespace fvd
