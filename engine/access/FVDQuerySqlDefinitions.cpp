// The table and index statements on a dossier: definitions in the statements' terms become
// the storage's field, index and NOT NULL definitions.
#include "engine/access/FVDQuerySqlTables.h"

#include "engine/access/TypeTable.h"
#include "engine/access/VariantAccess.h"
#include "engine/storage/FVDException.h"
#include "engine/storage/FieldTypes.h"

namespace fvd {

namespace {

// Copies an index definition from the statement into the storage's form, keeping column order; a
// primary index is always stored as unique, even without UNIQUE in the statement.
TFVDIndexDef StoredIndex(const TFVDSQLIndexDef& index) {
    TFVDIndexDef d;
    d.Name = index.Name;
    d.Primary = index.Primary;
    d.Unique = index.Unique || index.Primary;
    for (const TFVDSQLIndexColumn& c : index.Columns) {
        TFVDIndexColumn column;
        column.FieldName = c.FieldName;
        column.Descending = c.Descending;
        column.CaseInsensitive = c.CaseInsensitive;
        d.Columns.push_back(column);
    }
    return d;
}

// A default as the field stores it: its memory encoding, converted to the field's type.
TFVDStoredValue StoredDefault(const TFVDFieldDef& field, const TFVDVariant& value) {
    // Defaults on blob types throw 30040 before any conversion is tried.
    if (IsBlobType(field.BaseFieldType)) throw EFVDException(30040, "Not implemented yet");
    TFVDVariant converted = value;
    // Conversion is tried only when the types differ; a value that cannot convert throws 30077
    // naming the field.
    if (converted.DataType() != field.BaseFieldType && !ConvertValue(value, field.BaseFieldType, converted))
        throw EFVDException(30077, "Cannot convert value for field '%s'", field.Name);
    TFVDStoredValue stored;
    stored.DataType = uint8_t(field.BaseFieldType);
    stored.IsNull = false;
    // The buffer is sized from the base type and FieldSize and zero-filled, so bytes the value
    // does not write stay zero.
    stored.Data.assign(size_t(MemoryDataSize(field.BaseFieldType, field.FieldSize)), 0);
    converted.CopyDataToAddress(stored.Data.data(), stored.Data.size());
    return stored;
}

// Runs change on the table's shared data, opened for it.
template <typename F>
void OnTableData(TFVDDatabaseData& data, const std::string& table, F&& change) {
    // The table data is closed on both the normal and the exception path, so every open made here
    // is matched by a close.
    TFVDTableData& t = data.OpenTableData(table);
    try {
        change(t);
    } catch (...) {
        data.CloseTableData(t);
        throw;
    }
    data.CloseTableData(t);
}

}  // namespace

bool FVDQuerySqlDatabase::TableExists(const std::string& name) { return FData.TableExists(name); }

// Builds all field, index and NOT NULL definitions first, then creates the table in one storage
// call.
void FVDQuerySqlDatabase::CreateTable(const std::string& name, const std::vector<TFVDSQLColumnDef>& columns,
                                      const std::vector<TFVDSQLIndexDef>& indexes) {
    std::vector<TFVDFieldDef> fields;
    std::vector<TFVDConstraintDef> constraints;
    for (const TFVDSQLColumnDef& c : columns) {
        TFVDFieldDef f;
        f.Name = c.Name;
        f.AdvancedFieldType = c.Type;
        f.BaseFieldType = BaseTypeOf(c.Type);
        f.FieldSize = c.Size;
        // The default is converted only after the base type and size are set on f, because
        // StoredDefault reads them.
        if (!c.Default.IsNull()) f.DefaultValue = StoredDefault(f, c.Default);
        fields.push_back(f);
        // A required column adds a NOT NULL constraint named after table and column, e.g.
        // NN_Devise_Code.
        if (!c.Required) continue;
        TFVDConstraintDef notNull;
        notNull.Type = ctNotNull;
        notNull.Name = "NN_" + name + "_" + c.Name;
        notNull.TableName = name;
        notNull.TargetName = c.Name;
        constraints.push_back(notNull);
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
    // The index is added through the table's opened shared data, which is closed again whether
    // AddIndex succeeds or throws.
    OnTableData(FData, table, [&](TFVDTableData& t) { t.AddIndex(StoredIndex(index)); });
}

void FVDQuerySqlDatabase::DropIndex(const std::string& table, const std::string& index) {
    OnTableData(FData, table, [&](TFVDTableData& t) {
        // Open cursors know their index by its place among the table's indexes (this
        // statement's own opening counts as one).
        if (t.CursorCount() > 1) throw EFVDException(10049, "Cannot delete index '%s'. Table is in use", index);
        // Reached only when no cursor but this statement's own holds the table; otherwise error
        // 10049 is thrown and the index stays.
        t.DeleteIndex(index);
    });
}

}  // namespace fvd
