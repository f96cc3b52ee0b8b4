// The pages a table owns, from its owned-pages usage map: inline bitmaps (type 0) and
// references to bitmap pages (type 1). Pages come back in ascending order; a map that
// names a page past the end of the file throws MnyError(Corrupt).
#pragma once

#include "converter/MnyFile.h"
#include "converter/MnyPage.h"

#include <cstdint>
#include <vector>

namespace fvd {

std::vector<uint32_t> ReadUsageMap(const MnyFile& file, MnyRowAddress mapRow);

}  // namespace fvd
