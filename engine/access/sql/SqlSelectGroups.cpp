// GROUP BY and aggregates of a select. Rows reach the grouping in group order, straight from
// a table that can walk in that order (an index holding every field the select reads), else
// collected and sorted first; a window of two rows then tells where each group ends, so the
// expressions of a group are finished on its last row, as they read it.
#include "engine/access/sql/SqlSelect.h"

#include "engine/access/values/SQLParams.h"
#include "engine/access/sql/SqlExprFields.h"
#include "engine/access/sql/SqlGuid.h"
#include "engine/storage/base/FVDException.h"

#include <algorithm>

namespace fvd {

namespace {

// A group field: a source field, or a non-aggregate item named by its alias.
struct GroupKey {
    int SourceField = -1;
    TFVDExprNode* Expr = nullptr;
};

}  // namespace

void TFVDSQLSelect::RunGrouped(std::vector<OutputColumn>& columns) {
    std::vector<GroupKey> keys;
    std::string firstTable = FReferences.front().TableName;
    for (size_t i = 0; i < FGroupBy.size(); ++i) {
        const auto& [table, name] = FGroupBy[i];
        GroupKey key;
        key.SourceField = FSource.FindField(table, name);
        if (key.SourceField < 0 && table.empty()) {
            for (OutputColumn& c : columns)
                if (SameName(c.Alias, name) && (!c.Expr || !c.Expr->IsAggregated())) {
                    key.SourceField = c.SourceField;
                    key.Expr = c.Expr;
                    break;
                }
        }
        if (key.SourceField < 0 && !key.Expr)
            throw EFVDException(native::InvalidGroupByField, table.empty() ? firstTable : table, name, int(i), 0);
        keys.push_back(key);
    }
    // Every item that is no aggregate must be one of the group fields.
    for (size_t i = 0; i < columns.size(); ++i) {
        OutputColumn& c = columns[i];
        if (c.Expr && (c.Expr->IsAggregated() || !HasFields(c.Expr))) continue;
        bool grouped = std::any_of(keys.begin(), keys.end(), [&](const GroupKey& k) {
            return (c.Expr ? k.Expr == c.Expr : k.SourceField == c.SourceField);
        });
        if (grouped) continue;
        if (c.Expr) throw EFVDException(native::ExpressionNotForGroupBy, c.Def.Name, c.Def.Name);
        throw EFVDException(native::FieldNotInGroupBy, FSource.TableNameOf(c.SourceField), c.Def.Name, int(i),
                            FSource.FieldDef(c.SourceField).Name);
    }

    // A grouped row holds only the source fields the expressions read, then the group
    // values, so that a large table costs a few values per row.
    std::vector<int> used;
    for (OutputColumn& c : columns) {
        AddField(c.SourceField, used);
        AddFieldsRead(c.Expr, used);
    }
    for (const GroupKey& k : keys) AddField(k.SourceField, used);
    if (FHaving) {
        FHaving->AssignCursor(&FSource);
        AddFieldsRead(FHaving.get(), used);
    }
    std::vector<TFVDSQLFieldDef> inputFields;
    for (int field : used) {
        TFVDSQLFieldDef def = FSource.FieldDef(field);
        def.TableName = FSource.TableNameOf(field);
        inputFields.push_back(def);
    }
    auto inputColumn = [&](int sourceField) { return int(std::find(used.begin(), used.end(), sourceField) - used.begin()); };
    // A group field is its source field's column; a group expression gets a column of its own.
    const int sourceCount = int(inputFields.size());
    std::vector<int> keyColumns;
    for (const GroupKey& k : keys) {
        if (k.Expr) {
            keyColumns.push_back(int(inputFields.size()));
            inputFields.push_back({"", bftUnknown, 0, "\x01group"});
        } else {
            keyColumns.push_back(inputColumn(k.SourceField));
        }
    }
    auto fill = [&](TFVDSQLRow& row) {
        for (int f = 0; f < sourceCount; ++f) FSource.GetFieldValue(used[size_t(f)], row[size_t(f)]);
        for (size_t k = 0; k < keys.size(); ++k)
            if (keys[k].Expr) row[size_t(keyColumns[k])] = keys[k].Expr->GetDataValue();
    };

    // One table grouped on its own fields may come in group order already.
    bool inOrder = keys.empty();
    if (!inOrder && FViews.size() == 1 && FTables.front() &&
        std::none_of(keys.begin(), keys.end(), [](const GroupKey& k) { return k.Expr != nullptr; })) {
        std::vector<int> orderFields;
        for (const GroupKey& k : keys) orderFields.push_back(k.SourceField);
        std::vector<int> readFields = used;
        AddFieldsRead(FWhere.get(), readFields);
        inOrder = FTables.front()->UseOrder(orderFields, readFields);
    }

    // The previous grouped row and the current one; the expressions read the window.
    TFVDSQLRowSet window("TEMPORARY_TABLE_" + NewGuidText(), inputFields);
    window.Rows().assign(2, TFVDSQLRow(inputFields.size()));
    TFVDSQLFieldSource groupSource;
    groupSource.AddTable(&window, "");
    auto readWindow = [&]() {
        for (OutputColumn& c : columns)
            if (c.Expr) c.Expr->AssignCursor(&groupSource);
        if (FHaving) FHaving->AssignCursor(&groupSource);
    };
    auto startGroup = [&]() {
        for (OutputColumn& c : columns)
            if (c.Expr) c.Expr->Init();
        if (FHaving) FHaving->Init();
    };
    auto endGroup = [&]() {
        if (!IsTrue(FHaving.get())) return;
        TFVDSQLRow row(columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].Expr) row[i] = columns[i].Expr->GetDataValue();
            else row[i] = window.Row(size_t(window.Bookmark()))[size_t(inputColumn(columns[i].SourceField))];
        }
        FResult->AddRow(std::move(row));
    };
    int64_t count = 0;
    size_t current = 0;
    // The window's current row is filled: close the group before it when it starts a new one.
    auto fold = [&]() {
        const size_t previous = 1 - current;
        if (count == 0) {
            startGroup();
        } else if (!keys.empty() && CompareSQLRows(window.Row(previous), window.Row(current), keyColumns) != 0) {
            window.GotoBookmark(int64_t(previous));
            endGroup();
            startGroup();
        }
        window.GotoBookmark(int64_t(current));
        for (OutputColumn& c : columns)
            if (c.Expr) c.Expr->Accumulate();
        if (FHaving) FHaving->Accumulate();
        ++count;
        current = previous;
    };

    if (inOrder) {
        readWindow();
        WalkJoined([&]() {
            fill(window.Rows()[current]);
            fold();
        });
    } else {
        TFVDSQLRowSet input("TEMPORARY_TABLE_" + NewGuidText(), inputFields);
        WalkJoined([&]() {
            TFVDSQLRow row(inputFields.size());
            fill(row);
            input.AddRow(std::move(row));
        });
        input.Sort(keyColumns);
        readWindow();
        for (TFVDSQLRow& row : input.Rows()) {
            window.Rows()[current] = std::move(row);
            fold();
        }
    }

    if (count > 0) {
        window.GotoBookmark(int64_t(1 - current));
        endGroup();
    } else if (keys.empty()) {
        // Aggregates alone make one row of the whole (empty) input; groups of nothing make none.
        startGroup();
        TFVDSQLRow row(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].Expr) row[i] = columns[i].Expr->GetDataValue();
        if (IsTrue(FHaving.get())) FResult->AddRow(std::move(row));
    }
}

}  // namespace fvd
