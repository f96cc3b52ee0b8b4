// A Money file opened for reading: its user tables by name, each table's definition and
// rows. This is the one entry point callers need; everything below it throws MnyError for
// a foreign, locked or damaged file.
#pragma once

#include "converter/MnyCatalogue.h"
#include "converter/MnyFile.h"
#include "converter/MnyTableDef.h"
#include "converter/MnyTableScan.h"

#include <optional>
#include <string>
#include <vector>

namespace fvd {

class MnyDatabase {
public:
    MnyDatabase(MnyFile file);
    static MnyDatabase Open(const std::string& path, const std::string& password) {
        return MnyDatabase(MnyFile::Open(path, password));
    }

    const MnyFile& file() const { return FFile; }
    const std::vector<MnyTableEntry>& tables() const { return FTables; }
    // The definition of a user table found by name (case-insensitive), or nothing.
    std::optional<MnyTableDef> FindTable(const std::string& name) const;
    MnyTableDef Definition(const MnyTableEntry& table) const { return ReadTableDef(FFile, table.tdefPage); }
    size_t Scan(const MnyTableDef& def, const MnyRowCallback& onRow) const { return ScanMnyTable(FFile, def, onRow); }

private:
    MnyFile FFile;
    std::vector<MnyTableEntry> FTables;
};

}  // namespace fvd
