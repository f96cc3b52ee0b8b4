// Reads a stored B-tree page by page for the checker, claiming each page in the page map:
// every page must be a well-formed index page, the root flagged as root and no other, all
// leaves at one depth, and each leaf entry is returned in tree order (left to right).
// Problems are noted, never thrown; a damaged page ends the walk of its subtree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/check/CheckPageMap.h"

namespace fvd {

struct TFVDCheckedLeafEntry {
    std::vector<uint8_t> Key;
    std::vector<uint8_t> Reference;
};

// leafReferenceSize: bytes of reference per leaf entry (2 for page indexes, 6 for tables).
std::vector<TFVDCheckedLeafEntry> WalkBTree(TFVDCheckPageMap& pages, int32_t rootPageNo, uint16_t leafReferenceSize,
                                            const std::string& owner, std::vector<std::string>& problems);

}  // namespace fvd
