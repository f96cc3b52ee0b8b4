/*
 * Parses and runs INSERT INTO. Rows come either from VALUES lists or from a nested SELECT. VALUES
 * rows are posted one by one, with no batch, so rows posted before a failing row stay in the
 * table. INSERT ... SELECT runs the select to completion first, then inserts its rows in one batch
 * under the table's lock. ExecSQL chooses between the two by whether Parse made a select.
 */
#include "engine/access/sql/SqlInsert.h"

#include "engine/access/expressions/ExpressionParser.h"
#include "engine/access/sql/SqlRowChange.h"
#include "engine/access/sql/SqlTableLock.h"
#include "engine/access/values/TypeTable.h"
#include "engine/storage/tables/BatchUpdate.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

void TFVDSQLInsert::Parse() {
    FTokens.Take();  // INSERT
    FTokens.ExpectWord(rwINTO, 30350);
    // MEMORY is kept and passed to OpenTable when the statement runs.
    FInMemory = FTokens.Skip(rwMEMORY);
    FTableName = FTokens.TakeName(30351, native::TableNameExpectedAt);
    // For "db.table", only the part after the dot is kept as the table name.
    if (FTokens.SkipType(tktDot)) FTableName = FTokens.TakeName(30351, native::TableNameExpectedAt);
    if (FTokens.Skip(rwPASSWORD)) {
        // The password must be quoted; it is consumed and its text is not kept.
        if (!FTokens.IsType(tktQuotedString)) FTokens.Fail(30169, native::QuotedPasswordExpected);
        FTokens.Take();
    }
    if (FTokens.SkipType(tktLeftParenthesis)) {
        while (true) {
            FFieldNames.push_back(FTokens.TakeName(30352, native::FieldNameExpected));
            if (FTokens.SkipType(tktComma)) continue;
            if (FTokens.SkipType(tktRightParenthesis)) break;
            FTokens.Fail(30353, native::ParenthesisOrCommaExpected);
        }
    }
    // The select parses the rest of the command itself, including its end.
    if (FTokens.IsWord(rwSELECT)) {
        FSelect = std::make_unique<TFVDSQLSelect>(FTokens.Command());
        FSelect->Parse();
        return;
    }
    FTokens.ExpectWord(rwVALUES, 30354);
    do {
        if (!FTokens.SkipType(tktLeftParenthesis)) FTokens.Fail(30355, native::OpeningParenthesisExpected);
        std::vector<TFVDExprNodePtr> values;
        while (true) {
            // Each value is parsed with no field source, so it is evaluated without reading any
            // table row.
            ExpressionParser parser(FTokens.Command(), {nullptr, true, false, false});
            TFVDExprNodePtr value = parser.ParseValue();
            if (!value) FTokens.Fail(30357, native::ParameterParseError);
            values.push_back(std::move(value));
            if (FTokens.SkipType(tktComma)) continue;
            if (FTokens.IsType(tktRightParenthesis)) break;
            FTokens.Fail(30353, native::ParenthesisOrCommaExpected);
        }
        const TToken& close = FTokens.Take();
        // With a field list, every VALUES list must match its length; this is checked at parse
        // time, at the closing parenthesis.
        if (!FFieldNames.empty() && values.size() != FFieldNames.size())
            throw EFVDException(native::FieldNamesValuesCountDiffer, int(FFieldNames.size()), int(values.size()),
                                close.LineNum, close.ColumnNum);
        FValueLists.push_back(std::move(values));
    } while (FTokens.SkipType(tktComma));
    if (!FTokens.AtEnd()) FTokens.Fail(20260, native::EndOfCommandExpected);
}

// Without names, the values fill the table's leading fields in order: 2 values into a 3-field
// table give fields 0 and 1. More values than fields fail.
std::vector<int> TFVDSQLInsert::TargetFields(TFVDSQLTable& table, size_t valueCount) const {
    std::vector<int> fields;
    if (!FFieldNames.empty()) {
        for (const std::string& name : FFieldNames) {
            int field = table.FindField(name);
            if (field < 0) throw EFVDException(native::FieldNotFound, name);
            fields.push_back(field);
        }
        return fields;
    }
    if (valueCount > table.Fields().size())
        throw EFVDException(native::FieldNamesValuesCountDiffer, int(table.Fields().size()), int(valueCount), 0, 0);
    for (size_t i = 0; i < valueCount; ++i) fields.push_back(int(i));
    return fields;
}

void TFVDSQLInsert::InsertValues(TFVDSQLContext& context) {
    std::unique_ptr<TFVDSQLTable> table = context.Database->OpenTable(FTableName, FInMemory);
    for (auto& values : FValueLists) {
        // Recomputed for each list, because lists without field names may differ in length.
        std::vector<int> fields = TargetFields(*table, values.size());
        table->Insert();
        SqlRowChange row(*table);
        for (size_t i = 0; i < values.size(); ++i) {
            const TFVDVariant& value = values[i]->GetDataValue();
            const TFVDSQLFieldDef& def = table->Fields()[size_t(fields[i])];
            // A value whose type is unknown is refused, and the error names the target field and
            // its type.
            if (value.DataType() == bftUnknown)
                throw EFVDException(native::ParameterValueUndefined, def.Name, BaseTypeName(def.Type));
            table->SetFieldValue(fields[i], value);
        }
        row.Post();
        // Counted as each row posts, so after a failure the count still covers the rows kept.
        ++FRowsAffected;
    }
}

void TFVDSQLInsert::InsertSelected(TFVDSQLContext& context) {
    // The select is executed and its result taken before the target is opened, so selecting from
    // the same table reads only the rows that existed before the insert.
    FSelect->ExecSQL(context);
    std::unique_ptr<TFVDSQLRowSet> copy = FSelect->TakeResult();
    std::unique_ptr<TFVDSQLTable> table = context.Database->OpenTable(FTableName, FInMemory);
    std::vector<int> fields = TargetFields(*table, copy->Fields().size());
    TFVDSQLTableLock lock(context, *table, 20224, true);
    BatchUpdate batch(*table);
    // FRowsAffected is set only after Commit, so a cancelled batch reports 0.
    int64_t inserted = 0;  // a cancelled batch inserts nothing
    for (const TFVDSQLRow& row : copy->Rows()) {
        table->Insert();
        SqlRowChange change(*table);
        for (size_t i = 0; i < fields.size(); ++i) table->SetFieldValue(fields[i], row[i]);
        change.Post();
        ++inserted;
    }
    batch.Commit();
    FRowsAffected = inserted;
}

void TFVDSQLInsert::ExecSQL(TFVDSQLContext& context) {
    // The count is reset so a statement that runs again does not add to its previous count.
    FRowsAffected = 0;
    if (FSelect) InsertSelected(context);
    else InsertValues(context);
}

}  // namespace fvd
