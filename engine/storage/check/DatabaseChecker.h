// Checks a whole dossier file: the catalogue (system directory, sessions file, table list),
// every table (CheckTable.h), then the free-space maps against the pages the structures
// refer to. Opening only reads (but rolls back a write window that a killed writer's journal
// shows unfinished, as every opening does); otherwise the file is left as it was. A file that
// cannot be opened as a dossier at all (foreign, truncated, damaged head or catalogue)
// raises EFVDException; everything found after that is a problem in the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/btree/KeyCompare.h"

namespace fvd {

struct TFVDCheckResult {
    std::vector<std::string> Problems;  // one line each, in the order found
    int32_t TableCount = 0;
    int64_t RecordCount = 0;
    int32_t PageCount = 0;
    bool Flagged = false;  // the header says a write did not complete (also one of Problems)
    std::vector<std::string> Repairs;  // what a repair changed, one line each
};

class TFVDDatabaseChecker {
public:
    // comparer orders text keys as the table indexes do (the value layer's collation).
    explicit TFVDDatabaseChecker(const TFVDKeyValueComparer& comparer) : LComparer(comparer) {}

    TFVDCheckResult Check(const std::string& fileName);
    // A repair of a file flagged as needing it (or holding lost pages): removes what an
    // interrupted ALTER TABLE left, rebuilds counters and the indexes the check finds
    // damaged, frees the pages the free-space map marks in use that no structure reaches,
    // checks the result, and only when nothing else is wrong marks the file consistent.
    // Returns the final check, with what was changed in Repairs.
    TFVDCheckResult Repair(const std::string& fileName);

private:
    const TFVDKeyValueComparer& LComparer;
};

}  // namespace fvd
