// Reads a table's rows in storage order: the pages its usage map owns, each page's live
// rows, overflow rows followed to where they live. Deleted rows are skipped. Hops between
// overflow rows are bounded, so a damaged file cannot make the scan loop.
#pragma once

#include "converter/MnyFile.h"
#include "converter/MnyTableDef.h"
#include "converter/MnyValue.h"

#include <functional>
#include <vector>

namespace fvd {

using MnyRowCallback = std::function<void(const std::vector<MnyValue>&)>;

// Calls `onRow` once per live row; returns the number of rows read.
size_t ScanMnyTable(const MnyFile& file, const MnyTableDef& def, const MnyRowCallback& onRow);

}  // namespace fvd
