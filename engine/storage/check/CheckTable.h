// Checks one table of a dossier against itself: its catalogue files, its record pages
// against the record page index and the counters file, every index (tree shape, order,
// one entry per record with the record's key, no duplicate key in a unique index), its
// required fields, and the BLOB values its records refer to. Problems are noted, never
// thrown; only reads the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/check/CheckPageMap.h"
#include "engine/storage/catalogue/DatabaseCatalog.h"
#include "engine/storage/btree/KeyCompare.h"

namespace fvd {

class TFVDDiskPageManager;

// Returns the number of records found on the table's record pages.
int64_t CheckTable(TFVDDiskPageManager& pageManager, TFVDDatabaseCatalog& catalog, const TFVDTableListItem& table,
                   const TFVDKeyValueComparer& comparer, TFVDCheckPageMap& pages, std::vector<std::string>& problems);

}  // namespace fvd
