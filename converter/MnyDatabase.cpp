/*
 * Opens a Money file and reads its catalogue once in the constructor; definitions are re-read from
 * their page on every lookup.
 */
#include "converter/MnyDatabase.h"

#include <strings.h>

namespace fvd {

MnyDatabase::MnyDatabase(MnyFile file) : FFile(std::move(file)), FTables(ReadMnyCatalogue(FFile)) {}

std::optional<MnyTableDef> MnyDatabase::FindTable(const std::string& name) const {
    // Takes the first case-insensitive match and returns a freshly read definition.
    for (const auto& t : FTables)
        if (strcasecmp(t.name.c_str(), name.c_str()) == 0) return Definition(t);
    return std::nullopt;
}

}  // namespace fvd
