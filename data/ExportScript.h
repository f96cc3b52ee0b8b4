// Builds an exported Money database from SQL scripts (the demo data set, fixtures): a new
// SQLite file holding what the scripts create. Refuses to overwrite an existing non-empty file.
#pragma once

#include <string>
#include <vector>

namespace fvd {

// Runs the scripts in order on a new database at path; throws SourceError with SQLite's reason.
void ConstruitBaseExportee(const std::vector<std::string>& scriptPaths, const std::string& path);

}  // namespace fvd
