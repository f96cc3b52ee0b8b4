// Makes sure the open Changedv table holds a rate from currency a to currency b: nothing when
// one exists; otherwise the inverse of the latest b-to-a rate at its date (a zero rate counts
// as 1); otherwise 1 at today's date, a rate made up, which the result tells. The table is left
// on idxPrimaryKey.
#pragma once

#include <string>

#include "engine/access/components/Table.h"

namespace fvd {

[[nodiscard]] bool AssureTaux(TFVDTable& tChangedv, const std::string& a, const std::string& b);

}  // namespace fvd
