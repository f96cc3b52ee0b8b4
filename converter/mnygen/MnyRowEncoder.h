// One row of a table as Money stores it: the column count, the fixed area, the variable
// columns with their offset table stored backwards, then the null mask (which alone carries
// Booleans). Text is plain UTF-16; Memo text is compressed where it can be; long values go
// through the long-value writer.
#pragma once

#include "converter/MnyTableDef.h"
#include "converter/MnyValue.h"
#include "converter/mnygen/MnyLongValueWriter.h"

#include <vector>

namespace fvd::mnygen {

struct MnyWriteColumn {
    MnyColumn column;  // number, varIndex, fixed, fixedOffset, length as stored
    bool required = false;
};

// Storage for user-table columns (all variable-length except Boolean, as in Money files).
std::vector<MnyWriteColumn> VariableStorage(const std::vector<MnyColumn>& columns, const std::vector<bool>& required);

class MnyRowEncoder {
public:
    MnyRowEncoder(const std::vector<MnyWriteColumn>& columns, MnyLongValueWriter& longValues, MnyWriteStats& stats);

    // `values` in the order of the columns given to the constructor.
    Bytes Encode(const std::vector<MnyValue>& values);

private:
    Bytes FieldBytes(const MnyColumn& c, const MnyValue& v);

    const std::vector<MnyWriteColumn>& FColumns;
    MnyLongValueWriter& FLongValues;
    MnyWriteStats& FStats;
    size_t FStoredColumns = 0;
    size_t FFixedSize = 0;
    size_t FVarCount = 0;
};

// The 16 bytes of a GUID written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
Bytes GuidBytes(const std::string& text);

}  // namespace fvd::mnygen
