// The columns of Money's own tables as Money 2004/2005 and 2008 lay them out, so the writer
// can produce either layout from one household. Columns come back in column-number order;
// every column except Boolean is stored variable-length, as Money stores them.
#pragma once

#include "converter/MnyTableDef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fvd::mnygen {

enum class MnyLayout { Money2004, Money2008 };

struct MnySchemaColumn {
    const char* name;
    uint8_t type;
    bool required;
    int16_t number2008;  // -1: absent from the 2008 layout
    uint16_t size2008;   // bytes (Text: 2 per character; long values 0xFFFF)
    int16_t number2004;  // -1: absent from the 2004 layout
    uint16_t size2004;
};

struct MnySchemaTable {
    const char* name;
    std::vector<MnySchemaColumn> columns;
};

// Every table with every column any layout has.
const std::vector<MnySchemaTable>& MnySchemaTables();

// One column of one table in one layout.
struct MnyLayoutColumn {
    std::string name;
    uint8_t type = 0;
    bool required = false;
    uint16_t number = 0;
    uint16_t size = 0;
};

// The columns of `table` in `layout`, sorted by number; empty if the table is unknown.
std::vector<MnyLayoutColumn> MnyLayoutColumns(const std::string& table, MnyLayout layout);

// DHD.wMagic of the layout.
int32_t MnyLayoutMagic(MnyLayout layout);

}  // namespace fvd::mnygen
