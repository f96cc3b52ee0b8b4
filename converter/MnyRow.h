// Decoding of one stored row into a value per column of its table: null mask, fixed area,
// variable-offset table, Booleans carried by the null mask, long values fetched from their
// pages. Every slice is checked against the row, so a damaged row throws MnyError(Corrupt).
#pragma once

#include "converter/MnyFile.h"
#include "converter/MnyTableDef.h"
#include "converter/MnyValue.h"

#include <span>
#include <vector>

namespace fvd {

// Values in the order of `def.columns`.
std::vector<MnyValue> DecodeMnyRow(const MnyFile& file, const MnyTableDef& def, std::span<const uint8_t> row);

// Decodes a present value of `column` from its stored bytes.
MnyValue DecodeMnyField(const MnyFile& file, const MnyColumn& column, std::span<const uint8_t> bytes);

}  // namespace fvd
