// Memo and OLE values: the 12-byte field header and its data, inline, on one long-value
// row, or spread over a chain of rows. Chains are followed with a cycle check and must add
// up to the announced length; anything else throws MnyError(Corrupt).
#pragma once

#include "converter/MnyFile.h"

#include <cstdint>
#include <span>
#include <vector>

namespace fvd {

std::vector<uint8_t> ReadLongValue(const MnyFile& file, std::span<const uint8_t> field);

}  // namespace fvd
