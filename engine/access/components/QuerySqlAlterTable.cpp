// ALTER TABLE on a dossier: the table is built again under a passing name with the changed
// fields, every row is copied into it (converted to the new types, new fields taking their
// defaults), and only then is the old table dropped and the new one given its name. Until
// then a failure removes the new table and leaves the old one as it was. Indexes on the
// fields that remain are kept; NOT NULL is the only constraint carried over.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/access/components/QuerySqlTables.h"
#include "engine/access/cursors/LocalCursor.h"
#include "engine/access/sql/SqlStoredDefinitions.h"
#include "engine/access/values/SQLParams.h"
#include "engine/storage/tables/BatchUpdate.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/tables/TableHandle.h"

namespace fvd {

namespace {

struct Definitions {
    std::vector<TFVDFieldDef> Fields;
    std::vector<TFVDIndexDef> Indexes;
    std::vector<TFVDConstraintDef> Constraints;
};

int FieldOrFail(const std::vector<TFVDFieldDef>& fields, const std::string& name) {
    const int field = FindFieldDef(fields, name);
    if (field < 0) throw EFVDException(native::FieldNotFound, name);
    return field;
}

Definitions ChangedDefinitions(const TFVDTableData& table, const std::string& name, const TFVDSQLTableChange& change) {
    std::vector<std::string> required;
    for (const TFVDConstraintDef& c : table.ConstraintDefs()) {
        if (c.Type != ctNotNull) throw EFVDException(native::NotImplementedYet_30040);
        required.push_back(c.TargetName);
    }
    auto setRequired = [&](const std::string& field, bool on) {
        required.erase(
            std::remove_if(required.begin(), required.end(), [&](const std::string& r) { return SameName(r, field); }),
            required.end());
        if (on) required.push_back(field);
    };
    Definitions d;
    for (TFVDFieldDef f : table.FieldDefs()) {
        f.ObjectID = 0;
        d.Fields.push_back(f);
    }
    for (const std::string& drop : change.Drop) {
        d.Fields.erase(d.Fields.begin() + FieldOrFail(d.Fields, drop));
        setRequired(drop, false);
    }
    for (const TFVDSQLColumnDef& modify : change.Modify) {
        d.Fields[size_t(FieldOrFail(d.Fields, modify.Name))] = StoredField(modify);
        setRequired(modify.Name, modify.Required);
    }
    for (const TFVDSQLColumnDef& add : change.Add) {
        if (FindFieldDef(d.Fields, add.Name) >= 0) throw EFVDException(native::FieldAlreadyExists, add.Name);
        d.Fields.push_back(StoredField(add));
        setRequired(add.Name, add.Required);
    }
    for (TFVDIndexDef index : table.IndexDefs()) {
        const bool kept =
            !index.Temporary && std::all_of(index.Columns.begin(), index.Columns.end(), [&](const TFVDIndexColumn& c) {
                return FindFieldDef(d.Fields, c.FieldName) >= 0;
            });
        if (!kept) continue;
        index.ObjectID = 0;
        index.RootPageNo = -1;
        d.Indexes.push_back(index);
    }
    for (const std::string& field : required) d.Constraints.push_back(NotNullConstraint(name, field));
    return d;
}

// A table made to pass the rows through: deleted again on the way out unless Keep() ran.
class PassingTable {
public:
    PassingTable(TFVDDatabaseData& data, std::string name) : LData(data), FName(std::move(name)) {}
    ~PassingTable() {
        if (FKept) return;
        try {
            LData.DeleteTable(FName);
        } catch (...) {
        }
    }
    PassingTable(const PassingTable&) = delete;
    PassingTable& operator=(const PassingTable&) = delete;
    void Keep() { FKept = true; }

private:
    TFVDDatabaseData& LData;
    std::string FName;
    bool FKept = false;
};

// Every row of `from` into `to`, field by field by name, in one batch.
void CopyRows(TFVDDatabaseData& data, const std::string& from, const std::string& to) {
    TFVDLocalCursor source(data, from), target(data, to);
    source.OpenTable();
    target.OpenTable();
    std::vector<int> sourceField;
    for (const TFVDFieldDef& f : target.FieldDefs()) sourceField.push_back(source.FieldNoOf(f.Name));
    std::vector<uint8_t> in = source.AllocateRecordBuffer(), out = target.AllocateRecordBuffer();
    TFVDVariant value;
    BatchUpdate batch(target);
    source.InternalFirst();
    while (source.GetRecordBuffer(in.data(), grmNext) == grrOK) {
        target.InternalInitRecord(out.data(), true);
        for (size_t j = 0; j < sourceField.size(); ++j) {
            if (sourceField[j] < 0) continue;
            source.GetFieldValue(in.data(), sourceField[j], value);
            target.SetFieldValue(out.data(), int(j), value);
        }
        if (target.InternalPost(out.data(), true) != crOK)
            throw EFVDException(native::AlterTableRowRefused, target.LastErrorMessage());
    }
    batch.Commit();
}

}  // namespace

void FVDQuerySqlDatabase::AlterTable(const std::string& name, const TFVDSQLTableChange& change) {
    Definitions definitions;
    {
        TableHandle table(FData, name);
        // This statement's own opening counts as one.
        if (table->CursorCount() > 1) throw EFVDException(native::AlterTableInUse, name);
        definitions = ChangedDefinitions(*table, name, change);
    }

    std::string passing = name + "_ALTER";
    for (int n = 2; FData.TableExists(passing); ++n) passing = name + "_ALTER" + std::to_string(n);
    FData.CreateTable(passing, definitions.Fields, definitions.Indexes, definitions.Constraints);
    {
        PassingTable made(FData, passing);
        CopyRows(FData, name, passing);
        made.Keep();
    }
    FData.DeleteTable(name);
    FData.RenameTable(passing, name);
}

}  // namespace fvd
