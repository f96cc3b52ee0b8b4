/*
 * Field lookup by name for any statement table.
 */
#include "engine/access/SqlTableAccess.h"

#include "engine/access/SQLParams.h"

namespace fvd {

// Returns the index of the first field that SameName matches, or -1 when none does.
int TFVDSQLTable::FindField(const std::string& name) const {
    const auto& fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (SameName(fields[i].Name, name)) return int(i);
    return -1;
}

}  // namespace fvd
