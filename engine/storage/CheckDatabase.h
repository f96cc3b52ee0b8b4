// Checks a whole dossier file: the catalogue (system directory, sessions file, table list),
// every table (CheckTable.h), then the free-space maps against the pages the structures
// refer to. Opening only reads; the file is left byte for byte as it was. A file that
// cannot be opened as a dossier at all (foreign, truncated, damaged head or catalogue)
// raises EFVDException; everything found after that is a problem in the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/KeyCompare.h"

namespace fvd {

struct TFVDCheckResult {
    std::vector<std::string> Problems;  // one line each, in the order found
    int32_t TableCount = 0;
    int64_t RecordCount = 0;
    int32_t PageCount = 0;
};

class TFVDDatabaseChecker {
public:
    // comparer orders text keys as the table indexes do (the value layer's collation).
    explicit TFVDDatabaseChecker(const TFVDKeyValueComparer& comparer) : LComparer(comparer) {}

    TFVDCheckResult Check(const std::string& fileName);

private:
    const TFVDKeyValueComparer& LComparer;
};

}  // namespace fvd
