// The steps of a repair that change a dossier's tables (DatabaseChecker::Repair runs them on
// a flagged file before it checks it again): what an interrupted ALTER TABLE left, and
// indexes the check found damaged, rebuilt from their table's records. A step that cannot
// finish leaves the table as it found it; the check that follows names what remains.
#pragma once

#include <string>
#include <vector>

namespace fvd {

class TFVDDiskDatabaseData;

// A table "<T>_ALTER" (or "<T>_ALTER<n>") is the passing table of an ALTER TABLE of T: it is
// dropped when T still exists (the copy was cut short), else it takes T's name (T was
// already dropped, the copy is whole). Returns the lines (French, CP1252) telling what was done.
std::vector<std::string> RemoveAlterLeftovers(TFVDDiskDatabaseData& database);

// Every index that one of `problems` (a check's lines, "table 'T'... index 'I'...") names is
// dropped from its table's metadata and built again from the records; the old tree's pages
// are left for the lost-page reclaim. Returns the lines telling what was done.
std::vector<std::string> RebuildDamagedIndexes(TFVDDiskDatabaseData& database, const std::vector<std::string>& problems);

}  // namespace fvd
