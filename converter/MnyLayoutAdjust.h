// How older Money layouts are brought to the column and table names the migration's
// queries use: columns added (null, false, or copied from an older column) and tables
// created empty. Each adjustment is described so the export can record it.
#pragma once

#include "converter/MnyTableDef.h"

#include <string>
#include <vector>

namespace fvd {

struct AddedColumn {
    std::string name;
    std::string declaredType;  // as the export declares it
    std::string copiedFrom;    // column whose value is copied, or empty
    bool isBoolean = false;    // filled with 0 (Booleans are never null)
    std::string description;   // for the export's record of adjustments
};

// Columns to add to the exported table `table` whose Money definition is `def`.
std::vector<AddedColumn> ColumnsToAdd(const std::string& table, const MnyTableDef& def);

struct AddedTable {
    std::string name;
    std::vector<std::pair<std::string, std::string>> columns;  // name, declared type
};

// Tables the queries read that a layout may lack, with their usual columns.
const std::vector<AddedTable>& TablesToAddWhenMissing();

// The declared type of an exported column of Money type `type` and byte length `length`.
std::string DeclaredType(uint8_t type, uint16_t length);

}  // namespace fvd
