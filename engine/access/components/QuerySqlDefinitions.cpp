// The table and index statements on a dossier: definitions in the statements' terms become
// the storage's field, index and NOT NULL definitions.
#include "engine/access/components/QuerySqlTables.h"
#include "engine/access/sql/SqlStoredDefinitions.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/tables/TableHandle.h"

namespace fvd {

bool FVDQuerySqlDatabase::TableExists(const std::string& name) { return FData.TableExists(name); }

void FVDQuerySqlDatabase::CreateTable(const std::string& name, const std::vector<TFVDSQLColumnDef>& columns,
                                      const std::vector<TFVDSQLIndexDef>& indexes) {
    std::vector<TFVDFieldDef> fields;
    std::vector<TFVDConstraintDef> constraints;
    for (const TFVDSQLColumnDef& c : columns) {
        fields.push_back(StoredField(c));
        if (c.Required) constraints.push_back(NotNullConstraint(name, c.Name));
    }
    std::vector<TFVDIndexDef> stored;
    for (const TFVDSQLIndexDef& index : indexes) stored.push_back(StoredIndex(index));
    FData.CreateTable(name, fields, stored, constraints);
}

void FVDQuerySqlDatabase::DropTable(const std::string& name) { FData.DeleteTable(name); }

void FVDQuerySqlDatabase::EmptyTable(const std::string& name) { FData.EmptyTable(name); }

void FVDQuerySqlDatabase::RenameTable(const std::string& name, const std::string& newName) {
    FData.RenameTable(name, newName);
}

void FVDQuerySqlDatabase::CreateIndex(const std::string& table, const TFVDSQLIndexDef& index) {
    TableHandle(FData, table)->AddIndex(StoredIndex(index));
}

void FVDQuerySqlDatabase::DropIndex(const std::string& table, const std::string& index) {
    TableHandle t(FData, table);
    // Open cursors know their index by its place among the table's indexes (this
    // statement's own opening counts as one).
    if (t->CursorCount() > 1) throw EFVDException(native::DeleteIndexTableInUse, index);
    t->DeleteIndex(index);
}

}  // namespace fvd
