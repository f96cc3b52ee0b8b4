// The fields an expression of a statement reads: the current rows of one or more open
// tables, each known by its name and its alias. Field numbers run over the tables in order;
// a name that two tables carry is ambiguous unless qualified.
#pragma once

#include "engine/access/values/FieldSource.h"
#include "engine/access/sql/SqlTableAccess.h"

#include <string>
#include <vector>

namespace fvd {

class TFVDSQLFieldSource : public TFVDFieldSource {
public:
    // alias may be empty; a field is found under the table's name or its alias.
    void AddTable(TFVDSQLTable* table, const std::string& alias);

    int FindField(const std::string& tableName, const std::string& fieldName) const override;
    TFVDBaseFieldType FieldType(int field) const override;
    void GetFieldValue(int field, TFVDVariant& value) const override;
    int64_t RowNumber() const override { return FRowNumber; }

    // The table and its own field number behind a field number.
    const TFVDSQLFieldDef& FieldDef(int field) const;
    // The alias of the field's table, or its name when it has none.
    const std::string& TableNameOf(int field) const;
    void SetRowNumber(int64_t n) { FRowNumber = n; }
    // An outer join's missing side: every field of that table reads as null.
    void SetNullRow(size_t table, bool isNull) { FEntries[table].NullRow = isNull; }

private:
    struct Entry {
        TFVDSQLTable* Table;
        std::string Alias;
        int FirstField;
        bool NullRow = false;
    };
    const Entry& EntryOf(int field) const;

    std::vector<Entry> FEntries;
    int FFieldCount = 0;
    int64_t FRowNumber = 0;
};

}  // namespace fvd
