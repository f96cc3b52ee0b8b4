// The table statements' field, index and NOT NULL definitions as the dossier stores them.
#pragma once

#include <string>

#include "engine/access/sql/SqlTableAccess.h"
#include "engine/storage/catalogue/FieldDef.h"
#include "engine/storage/catalogue/IndexDef.h"

namespace fvd {

// A constant default is converted to the field's type (30077 when it cannot be).
TFVDFieldDef StoredField(const TFVDSQLColumnDef& column);
TFVDIndexDef StoredIndex(const TFVDSQLIndexDef& index);
TFVDConstraintDef NotNullConstraint(const std::string& table, const std::string& field);

}  // namespace fvd
