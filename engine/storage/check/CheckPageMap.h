// Which structure refers to each page of a dossier file while it is checked. Claiming a page
// verifies it lies inside the file, is no free-space map page, carries the page signature,
// is not released, has the expected page type and has no other owner; each failure is noted
// as a problem and the claim refused, so a walk never follows a page twice (loops end).
// At the end the claims are compared with the free-space maps. Only reads the file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fvd {

class TFVDDiskPageManager;

class TFVDCheckPageMap {
public:
    TFVDCheckPageMap(TFVDDiskPageManager& pageManager, std::vector<std::string>& problems);

    // `page`, when given, receives the page's bytes on success (saves reading it again).
    bool Claim(int32_t pageNo, uint16_t pageType, const std::string& owner, std::vector<uint8_t>* page = nullptr);
    // The whole page (header then data) straight from the file; false when it cannot be read.
    bool ReadPage(int32_t pageNo, std::vector<uint8_t>& page);
    // Claims every page of a chain linked by NextPageNo from startPageNo.
    void ClaimChain(int32_t startPageNo, uint16_t pageType, const std::string& owner);
    // Pages referred to but marked free, pages marked in use that nothing refers to, and
    // pages in use past the header's last used page, extents marked full that have free pages.
    void CompareWithFreeSpace();
    // Pages the free-space map marks in use that no claim reached (map pages excluded).
    std::vector<int32_t> UnreachedPages();

    // Pages the walks may visit: the header's count, cut to what the file holds.
    int32_t PageCount() const { return FPageCount; }
    size_t ClaimedCount() const { return FOwners.size(); }

private:
    void Problem(const std::string& text) { LProblems.push_back(text); }
    void CompareExtentMaps(const std::vector<bool>& used);

    TFVDDiskPageManager& LPageManager;
    std::vector<std::string>& LProblems;
    std::map<int32_t, std::string> FOwners;
    int32_t FPageCount;
};

}  // namespace fvd
