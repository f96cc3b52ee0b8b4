/*
 * Holds the field lookup shared by every table view, and the database's default definition
 * methods, each of which raises NotImplementedYet_30040 so a database that keeps no definitions
 * refuses them.
 */
#include "engine/access/sql/SqlTableAccess.h"

#include "engine/access/values/SQLParams.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

// A linear scan compared with SameName; the first match wins, so duplicate names resolve to the
// lowest index.
int TFVDSQLTable::FindField(const std::string& name) const {
    const auto& fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (SameName(fields[i].Name, name)) return int(i);
    return -1;
}

namespace {

// Being noreturn lets TableExists compile without a return statement.
[[noreturn]] void NoDefinitions() { throw EFVDException(native::NotImplementedYet_30040); }

}  // namespace

bool TFVDSQLDatabase::TableExists(const std::string&) { NoDefinitions(); }
void TFVDSQLDatabase::CreateTable(const std::string&, const std::vector<TFVDSQLColumnDef>&,
                                  const std::vector<TFVDSQLIndexDef>&) {
    NoDefinitions();
}
void TFVDSQLDatabase::DropTable(const std::string&) { NoDefinitions(); }
void TFVDSQLDatabase::EmptyTable(const std::string&) { NoDefinitions(); }
void TFVDSQLDatabase::RenameTable(const std::string&, const std::string&) { NoDefinitions(); }
void TFVDSQLDatabase::AlterTable(const std::string&, const TFVDSQLTableChange&) { NoDefinitions(); }
void TFVDSQLDatabase::CreateIndex(const std::string&, const TFVDSQLIndexDef&) { NoDefinitions(); }
void TFVDSQLDatabase::DropIndex(const std::string&, const std::string&) { NoDefinitions(); }

}  // namespace fvd
