/*
 * Turns the SQL column, index and NOT NULL definitions of table statements into the field, index
 * and constraint records the catalogue stores. A column's constant default is converted here,
 * once, into the field's base type and written in that type's memory encoding, so the stored field
 * carries raw bytes rather than a variant.
 */
#include "engine/access/sql/SqlStoredDefinitions.h"

#include "engine/access/values/TypeTable.h"
#include "engine/access/values/VariantAccess.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/records/FieldTypes.h"

namespace fvd {

namespace {

// A default as the field stores it: its memory encoding, converted to the field's type.
TFVDStoredValue StoredDefault(const TFVDFieldDef& field, const TFVDVariant& value) {
    // Defaults on blob fields raise NotImplementedYet_30040 before any conversion is tried.
    if (IsBlobType(field.BaseFieldType)) throw EFVDException(native::NotImplementedYet_30040);
    TFVDVariant converted = value;
    // Conversion is skipped when the value already has the field's base type; otherwise a failed
    // ConvertValue raises CannotConvertFieldValue naming the field.
    if (converted.DataType() != field.BaseFieldType && !ConvertValue(value, field.BaseFieldType, converted))
        throw EFVDException(native::CannotConvertFieldValue, field.Name);
    TFVDStoredValue stored;
    stored.DataType = uint8_t(field.BaseFieldType);
    stored.IsNull = false;
    // The buffer is zero-filled to the type's memory size first, so any bytes the value does not
    // write stay zero.
    stored.Data.assign(size_t(MemoryDataSize(field.BaseFieldType, field.FieldSize)), 0);
    converted.CopyDataToAddress(stored.Data.data(), stored.Data.size());
    return stored;
}

}  // namespace

TFVDFieldDef StoredField(const TFVDSQLColumnDef& column) {
    TFVDFieldDef f;
    f.Name = column.Name;
    f.AdvancedFieldType = column.Type;
    f.BaseFieldType = BaseTypeOf(column.Type);
    f.FieldSize = column.Size;
    // StoredDefault reads BaseFieldType and FieldSize, so they must be set above first; a null
    // default leaves DefaultValue as it is.
    if (!column.Default.IsNull()) f.DefaultValue = StoredDefault(f, column.Default);
    return f;
}

TFVDIndexDef StoredIndex(const TFVDSQLIndexDef& index) {
    TFVDIndexDef d;
    d.Name = index.Name;
    d.Primary = index.Primary;
    // A primary index is always stored as unique, even when the statement did not mark it so.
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

TFVDConstraintDef NotNullConstraint(const std::string& table, const std::string& field) {
    TFVDConstraintDef c;
    c.Type = ctNotNull;
    // For table ORDERS and field ID this gives NN_ORDERS_ID.
    c.Name = "NN_" + table + "_" + field;
    c.TableName = table;
    c.TargetName = field;
    return c;
}

}  // namespace fvd
