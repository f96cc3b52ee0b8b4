// The list of user tables of a Money file, from the system catalogue (MSysObjects, whose
// definition is always on page 2), in catalogue order. System tables are left out.
#pragma once

#include "converter/MnyFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fvd {

struct MnyTableEntry {
    std::string name;
    uint32_t tdefPage = 0;
};

std::vector<MnyTableEntry> ReadMnyCatalogue(const MnyFile& file);

}  // namespace fvd
