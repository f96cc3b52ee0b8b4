// A record in memory for expression tests: named, typed fields and their current values.
#pragma once

#include "engine/access/values/FieldSource.h"
#include "engine/access/values/SQLParams.h"

#include <string>
#include <vector>

namespace fvd::testing {

// Field numbers given out by FindField are positions in FFields, and Declare only appends, so a
// number stays the same after later declarations.
class RecordSource : public TFVDFieldSource {
public:
    struct Field {
        std::string Table, Name;
        TFVDBaseFieldType Type;
        TFVDVariant Value;
    };

    // Declares a field (null until set).
    RecordSource& Declare(const std::string& name, TFVDBaseFieldType type, const std::string& table = "T") {
        FFields.push_back({table, name, type, TFVDVariant(type)});
        return *this;
    }
    // Sets a field from text in the field's type ("" or nullptr: null).
    RecordSource& Set(const std::string& name, const char* text) {
        // The lookup passes an empty table name, so the name is matched in whichever table
        // declared it.
        Field& f = FFields[size_t(FindField("", name))];
        // The field is first reset to a null of its own type, so empty or missing text leaves it
        // null.
        f.Value.SetNull(f.Type);
        if (text && *text) {
            // The text is read as an Ansi value and cast on a copy, so the field gets the value
            // only after the cast returns.
            TFVDVariant v = TFVDVariant::Ansi(text);
            v.Cast(f.Type);
            f.Value = v;
        }
        return *this;
    }

    // A second match gives kFieldAmbiguous at once unless the table narrows the search: with T.A
    // and U.A declared, ("", "A") is ambiguous while ("U", "A") gives 1.
    int FindField(const std::string& table, const std::string& name) const override {
        int found = kFieldNotFound;
        for (size_t i = 0; i < FFields.size(); ++i) {
            if (!SameName(FFields[i].Name, name) || (!table.empty() && !SameName(FFields[i].Table, table))) continue;
            if (found >= 0) return kFieldAmbiguous;
            found = int(i);
        }
        return found;
    }
    TFVDBaseFieldType FieldType(int field) const override { return FFields[size_t(field)].Type; }
    void GetFieldValue(int field, TFVDVariant& value) const override { value = FFields[size_t(field)].Value; }
    int64_t RowNumber() const override { return 7; }
    // Only the field Code of table Ecri has a counter here: 1 when the in-memory value is asked
    // for, 41 otherwise.
    bool LastAutoInc(const std::string& table, const std::string& field, bool memory, int64_t& value) const override {
        if (!SameName(table, "Ecri") || !SameName(field, "Code")) return false;
        value = memory ? 1 : 41;
        return true;
    }

private:
    std::vector<Field> FFields;
};

}  // namespace fvd::testing
