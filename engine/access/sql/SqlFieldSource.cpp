/*
 * Joins the fields of several open tables into one numbering for expressions. Each table added
 * takes the next block of numbers. FindField resolves a name to its global number, and EntryOf
 * maps a number back to its table.
 */
#include "engine/access/sql/SqlFieldSource.h"

#include "engine/access/values/SQLParams.h"

namespace fvd {

void TFVDSQLFieldSource::AddTable(TFVDSQLTable* table, const std::string& alias) {
    // Example: adding tables of 3 and then 2 fields gives numbers 0 to 2 and 3 to 4.
    FEntries.push_back({table, alias, FFieldCount, false});
    FFieldCount += int(table->Fields().size());
}

int TFVDSQLFieldSource::FindField(const std::string& tableName, const std::string& fieldName) const {
    int found = kFieldNotFound;
    for (const Entry& e : FEntries) {
        const auto& fields = e.Table->Fields();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!SameName(fields[i].Name, fieldName)) continue;
            if (!tableName.empty()) {
                // A qualifier may match the alias, the table's name, or the table name the field
                // itself carries.
                bool named = SameName(e.Alias, tableName) || SameName(e.Table->TableName(), tableName) ||
                             (!fields[i].TableName.empty() && SameName(fields[i].TableName, tableName));
                if (!named) continue;
            }
            // The same name in two tables is ambiguous unless a qualifier tells them apart.
            if (found != kFieldNotFound) return kFieldAmbiguous;
            found = e.FirstField + int(i);
        }
    }
    return found;
}

const TFVDSQLFieldSource::Entry& TFVDSQLFieldSource::EntryOf(int field) const {
    // The entry is the last one starting at or below the number. For the example above, field 4
    // finds the second table, at its own field 1.
    for (size_t i = FEntries.size(); i-- > 0;)
        if (field >= FEntries[i].FirstField) return FEntries[i];
    return FEntries.front();
}

const TFVDSQLFieldDef& TFVDSQLFieldSource::FieldDef(int field) const {
    const Entry& e = EntryOf(field);
    return e.Table->Fields()[size_t(field - e.FirstField)];
}

const std::string& TFVDSQLFieldSource::TableNameOf(int field) const {
    const Entry& e = EntryOf(field);
    return e.Alias.empty() ? e.Table->TableName() : e.Alias;
}

TFVDBaseFieldType TFVDSQLFieldSource::FieldType(int field) const { return FieldDef(field).Type; }

void TFVDSQLFieldSource::GetFieldValue(int field, TFVDVariant& value) const {
    const Entry& e = EntryOf(field);
    // A null row reads every field as null of the field's own type.
    if (e.NullRow) {
        value.SetNull(FieldDef(field).Type);
        return;
    }
    e.Table->GetFieldValue(field - e.FirstField, value);
}

}  // namespace fvd
