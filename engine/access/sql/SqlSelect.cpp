/*
 * Parses and runs a SELECT. Parse reads the clauses in a fixed order (select list, INTO, FROM with
 * joins, WHERE, GROUP BY, HAVING, ORDER BY) into items, table references and expression trees.
 * ExecSQL opens each reference's table or runs its subquery and binds the expressions to one
 * combined field source, FSource. It then walks the joined rows into a fresh TFVDSQLRowSet,
 * applies DISTINCT, ORDER BY and TOP, and copies the rows into the INTO table if there is one.
 * OpenLiveTable reuses the same source opening to hand back a single table with the bookmarks of
 * its rows that pass WHERE.
 */
#include "engine/access/sql/SqlSelect.h"

#include "engine/access/expressions/ExprLogic.h"
#include "engine/access/expressions/Expression.h"
#include "engine/access/expressions/ExpressionParser.h"
#include "engine/access/values/SQLParams.h"
#include "engine/access/sql/SqlExprFields.h"
#include "engine/access/sql/SqlGuid.h"
#include "engine/access/sql/SqlRowChange.h"
#include "engine/access/sql/SqlUnion.h"
#include "engine/access/values/TypeTable.h"
#include "engine/storage/tables/BatchUpdate.h"
#include "engine/storage/base/FVDException.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace fvd {

namespace {

ExpressionParseOptions Unbound() { return {nullptr, true, false, false}; }

// A plain string token counts as an operator when its first character is neither a letter, a digit
// nor an underscore, for example "*", "||" or "-".
bool IsOperatorToken(const TToken& t) {
    return t.TokenType == tktString && !t.Text.empty() && !std::isalnum(static_cast<unsigned char>(t.Text[0])) &&
           t.Text[0] != '_';
}

// Tokens [first, end) as one text: "COUNT(*)", "Mt * 2", "UPPER(Lib) || 'x'". Spacing is
// normalised (one space around operators, none inside parentheses or before a comma).
std::string TokensText(const TSQLCommand& command, size_t first, size_t end) {
    std::string text;
    const TToken* previous = nullptr;
    for (size_t i = first; i < end && i < command.Tokens.size(); ++i) {
        const TToken& t = command.Tokens[i];
        bool space = previous != nullptr;
        if (previous) {
            const TTokenType p = previous->TokenType;
            // No space goes before a closing parenthesis, a comma or a dot, and none after an
            // opening parenthesis or a dot, so "( a , b )" becomes "(a, b)".
            if (t.TokenType == tktRightParenthesis || t.TokenType == tktComma || t.TokenType == tktDot ||
                p == tktLeftParenthesis || p == tktDot)
                space = false;
            // A name or reserved word followed by an opening parenthesis is written as a call,
            // "UPPER(Lib)"; after an operator the space stays, as in "Mt * (2)".
            if (t.TokenType == tktLeftParenthesis && (p == tktString || p == tktReservedWord) && !IsOperatorToken(*previous))
                space = false;
        }
        // A sign: after nothing, an opening parenthesis, a comma or another operator.
        if (previous && IsOperatorToken(*previous) && (previous->Text == "-" || previous->Text == "+")) {
            // Only tokens inside the range are looked at. For "-1" at the start of the range,
            // before is null, so the sign attaches; in "x * - 1" the token before the "-" is an
            // operator, which gives "x * -1".
            const TToken* before = i >= first + 2 ? &command.Tokens[i - 2] : nullptr;
            if (!before || before->TokenType == tktLeftParenthesis || before->TokenType == tktComma ||
                IsOperatorToken(*before))
                space = false;
        }
        if (space) text += ' ';
        switch (t.TokenType) {
        case tktQuotedString: text += QuotedLiteral(t.Text); break;
        case tktBracketedString: text += "[" + t.Text + "]"; break;
        // A parameter is written as ?, never as its bound value.
        case tktParameter: text += "?"; break;
        default: text += t.Text; break;
        }
        previous = &t;
    }
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------- parsing

void TFVDSQLSelect::Parse() {
    ParseSelect();
    // ParseSelect stops after the last clause it recognises; Parse adds the check that nothing
    // follows.
    if (!FTokens.AtEnd()) FTokens.Fail(20260, native::EndOfCommandExpected);
}

void TFVDSQLSelect::ParseSelect() {
    FTokens.ExpectWord(rwSELECT, 30153);
    // After ALL, DISTINCT is not looked for, so FDistinct stays false.
    if (!FTokens.Skip(rwALL)) FDistinct = FTokens.Skip(rwDISTINCT);
    if (FTokens.Skip(rwTOP)) {
        auto integer = [&]() -> int64_t {
            const TToken* t = FTokens.Peek();
            // TOP takes an integer literal or a non-null numeric parameter. "TOP 10, 5" sets
            // FTopRowCount to 10 and FFirstRowNo to 5; ApplyDistinctOrderTop then drops the first
            // 4 rows and keeps 10.
            if (t && t->TokenType == tktInt) return std::stoll(FTokens.Take().Text);
            if (t && t->TokenType == tktParameter && !t->ParamValue.IsNull() && t->ParamValue.IsNumericDataType())
                return FTokens.Take().ParamValue.AsInt64();
            FTokens.Fail(30165, native::IntegerExpected);
        };
        FTopRowCount = integer();
        if (FTokens.SkipType(tktComma)) FFirstRowNo = integer();
    }
    ParseSelectList();
    if (FTokens.Skip(rwINTO)) {
        FIntoMemory = FTokens.Skip(rwMEMORY);
        FIntoTable = FTokens.TakeName(30166, native::TableNameExpectedAt);
    }
    FTokens.ExpectWord(rwFROM, 30167);
    ParseReferences();
    if (FTokens.Skip(rwWHERE)) FWhere = ParseCondition();
    if (FTokens.IsWord(rwGROUP)) ParseGroupBy();
    if (FTokens.Skip(rwHAVING)) FHaving = ParseCondition();
    if (FTokens.IsWord(rwORDER)) ParseOrderBy();
}

TFVDExprNodePtr TFVDSQLSelect::ParseCondition() {
    // The parser shares FTokens' command, so it consumes the tokens it reads. The tree is bound to
    // FSource only at execution, through AssignCursor.
    ExpressionParser parser(FTokens.Command(), Unbound());
    if (parser.AtEnd()) parser.UnexpectedEnd();
    TFVDExprNodePtr condition = parser.ParseCondition();
    if (!condition) parser.BooleanExpected();
    return MoveAndNodesToRoot(std::move(condition));
}

void TFVDSQLSelect::ParseSelectList() {
    if (FTokens.AtEnd() || FTokens.IsWord(rwFROM)) FTokens.Fail(30164, native::FieldListExpected);
    // A bare * ends the select list at once, so a comma after it is left unread.
    if (FTokens.IsOperator("*")) {
        FTokens.Take();
        FAllFields = true;
        TFVDSQLSelectItem all;
        all.AllFields = true;
        FItems.push_back(std::move(all));
        return;
    }
    do {
        TFVDSQLSelectItem item;
        // "t.*" is recognised by a three-token look-ahead (name, dot, "*") before any expression
        // parsing.
        if (FTokens.IsName() && FTokens.IsType(tktDot, 1) && FTokens.IsOperator("*", 2)) {
            item.TableName = FTokens.Take().Text;
            FTokens.Take();
            FTokens.Take();
            item.AllFields = true;
            FItems.push_back(std::move(item));
            continue;
        }
        ExpressionParser parser(FTokens.Command(), Unbound());
        if (parser.AtEnd()) parser.UnexpectedEnd();
        // The start position is recorded before parsing moves CurrentToken past the expression;
        // the tokens between give item.Text, which names unaliased expressions.
        const size_t first = FTokens.Command().CurrentToken;
        item.Expr = parser.ParseValue();
        if (!item.Expr) FTokens.Fail(30160, native::ExpressionExpected);
        item.Text = TokensText(FTokens.Command(), first, FTokens.Command().CurrentToken);
        if (auto* field = dynamic_cast<TFVDExprNodeField*>(item.Expr.get())) {
            item.TableName = field->TableName();
            item.FieldName = field->FieldName();
        } else {
            item.IsExpression = true;
        }
        // AS must be followed by an alias, while without AS an alias-like token is simply taken if
        // present.
        if (FTokens.Skip(rwAS)) {
            if (!FTokens.IsAlias()) FTokens.Fail(30162, native::FieldPseudonymExpected);
            item.Alias = FTokens.Take().Text;
        } else if (FTokens.IsAlias()) {
            item.Alias = FTokens.Take().Text;
        }
        FItems.push_back(std::move(item));
    } while (FTokens.SkipType(tktComma));
}

TFVDTableReference TFVDSQLSelect::ParseTableReference() {
    TFVDTableReference ref;
    // A parenthesis followed by SELECT or by another parenthesis starts a subquery, whose alias is
    // required by TakeName.
    if (FTokens.IsType(tktLeftParenthesis) && (FTokens.IsWord(rwSELECT, 1) || FTokens.IsType(tktLeftParenthesis, 1))) {
        // (select ...) alias: the select expression's result is read as a table.
        FTokens.Take();
        ref.TableType = attSubQuery;
        auto subQuery = std::make_unique<TFVDSQLUnion>(FTokens.Command());
        subQuery->ParseNested();
        ref.SubQuery = std::move(subQuery);
        if (!FTokens.SkipType(tktRightParenthesis)) {
            if (FTokens.AtEnd()) FTokens.Fail(30063, native::UnexpectedEndOfCommand);
            throw EFVDException(native::MissingClosingParenthesis_30076, FTokens.Peek()->LineNum,
                                FTokens.Peek()->ColumnNum);
        }
        FTokens.Skip(rwAS);
        ref.Alias = FTokens.TakeName(30162, native::FieldPseudonymExpected);
        return ref;
    }
    ref.InMemory = FTokens.Skip(rwMEMORY);
    if (!FTokens.IsName() && !FTokens.IsType(tktQuotedString)) FTokens.Fail(30168, native::TableNameExpectedAt);
    ref.TableName = FTokens.Take().Text;
    // In "file.table" the first name moves to DatabaseFileName.
    if (FTokens.SkipType(tktDot)) {
        ref.DatabaseFileName = ref.TableName;
        ref.TableName = FTokens.TakeName(30168, native::TableNameExpectedAt);
    }
    if (FTokens.Skip(rwAS))
        ref.Alias = FTokens.TakeName(30162, native::FieldPseudonymExpected);
    else if (FTokens.IsName()) ref.Alias = FTokens.Take().Text;
    if (FTokens.Skip(rwPASSWORD)) {
        if (!FTokens.IsType(tktQuotedString)) FTokens.Fail(30169, native::QuotedPasswordExpected);
        ref.Password = FTokens.Take().Text;
    }
    return ref;
}

void TFVDSQLSelect::ParseReferences() {
    FReferences.push_back(ParseTableReference());
    while (true) {
        if (FTokens.SkipType(tktComma)) {
            FReferences.push_back(ParseTableReference());
            continue;
        }
        TFVDJoinType type;
        bool needsOn = true;
        // JOIN alone means INNER JOIN. CROSS JOIN takes no ON clause. LEFT, RIGHT and FULL accept
        // an optional OUTER, and every form must then name JOIN.
        if (FTokens.IsWord(rwJOIN) || FTokens.IsWord(rwINNER)) {
            FTokens.Skip(rwINNER);
            type = ajtInner;
        } else if (FTokens.Skip(rwCROSS)) {
            type = ajtCross;
            needsOn = false;
        } else if (FTokens.Skip(rwLEFT)) {
            FTokens.Skip(rwOUTER);
            type = ajtLeftOuter;
        } else if (FTokens.Skip(rwRIGHT)) {
            FTokens.Skip(rwOUTER);
            type = ajtRightOuter;
        } else if (FTokens.Skip(rwFULL)) {
            FTokens.Skip(rwOUTER);
            type = ajtFullOuter;
        } else {
            break;
        }
        FTokens.ExpectWord(rwJOIN, 30170);
        TFVDTableReference ref = ParseTableReference();
        ref.JoinType = type;
        if (needsOn) {
            FTokens.ExpectWord(rwON, 30171);
            ref.OnCondition = ParseCondition();
        }
        FReferences.push_back(std::move(ref));
    }
}

void TFVDSQLSelect::ParseGroupBy() {
    FTokens.Take();
    FTokens.ExpectWord(rwBY, 30172);
    do {
        // GROUP BY accepts only field names, optionally qualified by a table, not expressions.
        std::string table, field = FTokens.TakeName(30163, native::FieldNameExpected);
        if (FTokens.SkipType(tktDot)) {
            table = field;
            field = FTokens.TakeName(30163, native::FieldNameExpected);
        }
        FGroupBy.emplace_back(table, field);
    } while (FTokens.SkipType(tktComma));
}

void TFVDSQLSelect::ParseOrderBy() {
    FTokens.Take();
    FTokens.ExpectWord(rwBY, 30173);
    do {
        TFVDSortSpecification sort;
        // An integer is a 1-based column number, checked against the result's columns in
        // SortBySpecifications.
        if (FTokens.IsType(tktInt)) {
            sort.ColumnNo = std::stoi(FTokens.Take().Text);
        } else if (FTokens.IsName() || FTokens.IsType(tktQuotedString)) {
            sort.ColumnName = FTokens.Take().Text;
            if (FTokens.SkipType(tktDot)) {
                sort.TableName = sort.ColumnName;
                sort.ColumnName = FTokens.TakeName(30174, native::SortSpecificationExpected);
            }
        } else {
            FTokens.Fail(30174, native::SortSpecificationExpected);
        }
        if (FTokens.Skip(rwDESC)) sort.Descending = true;
        else FTokens.Skip(rwASC);
        FOrderBy.push_back(std::move(sort));
    } while (FTokens.SkipType(tktComma));
}

// -------------------------------------------------------------------------------- execution

void SortBySpecifications(TFVDSQLRowSet& result, const std::vector<TFVDSortSpecification>& orderBy) {
    // Each specification is resolved to a result column index. ORDER BY 2 DESC gives column 1,
    // descending, and a number outside 1..column count throws. A name takes the first field that
    // SameName matches.
    if (orderBy.empty()) return;
    std::vector<int> columns;
    std::vector<bool> descending;
    const auto& fields = result.Fields();
    for (const TFVDSortSpecification& sort : orderBy) {
        int column = -1;
        if (sort.ColumnName.empty()) {
            if (sort.ColumnNo < 1 || sort.ColumnNo > int(fields.size()))
                throw EFVDException(native::InvalidOrderByFieldNumber, sort.ColumnNo);
            column = sort.ColumnNo - 1;
        } else {
            for (size_t f = 0; f < fields.size() && column < 0; ++f)
                if (SameName(fields[f].Name, sort.ColumnName)) column = int(f);
            if (column < 0) throw EFVDException(native::OrderByColumnNotFound, sort.ColumnName);
        }
        columns.push_back(column);
        descending.push_back(sort.Descending);
    }
    result.Sort(columns, descending);
}

void TFVDSQLSelect::OpenSources(TFVDSQLContext& context) {
    // FTables and FViews stay parallel by reference index. A subquery's slot holds nullptr in
    // FTables and the subquery's own result cursor in FViews.
    FTables.clear();
    FViews.clear();
    FSource = TFVDSQLFieldSource();
    for (const TFVDTableReference& ref : FReferences) {
        if (ref.SubQuery) {
            ref.SubQuery->ExecSQL(context);
            FTables.push_back(nullptr);  // the subquery keeps its result
            FViews.push_back(ref.SubQuery->GetResultCursor());
            FSource.AddTable(FViews.back(), ref.Alias);
            continue;
        }
        FTables.push_back(context.Database->OpenTable(ref.TableName, ref.InMemory));
        FViews.push_back(FTables.back().get());
        FSource.AddTable(FViews.back(), ref.Alias);
    }
    // Conditions are bound only after every reference has been added, so an ON condition can name
    // any table in FSource.
    for (TFVDTableReference& ref : FReferences)
        if (ref.OnCondition) ref.OnCondition->AssignCursor(&FSource);
    if (FWhere) FWhere->AssignCursor(&FSource);
    NarrowToKeyEqualities();
}

void TFVDSQLSelect::NarrowToKeyEqualities() {
    // Narrowing applies only to a single real table with a WHERE. Whole integer equalities are
    // collected, one per field, so for "Id = 5 AND Id = 6" only Id = 5 is kept. WHERE is still
    // tested on every row in WalkSources, so this only reduces the rows visited.
    if (FViews.size() != 1 || !FTables.front() || !FWhere) return;
    std::vector<int> fields;
    std::vector<TFVDVariant> values;
    for (const TFVDIndexCondition& c : IndexConditionsOf(FWhere.get()))
        if (c.Operator == doEQ && !c.Partial && IsIntegerType(c.Value.DataType()) &&
            std::find(fields.begin(), fields.end(), c.FieldNo) == fields.end()) {
            fields.push_back(c.FieldNo);
            values.push_back(c.Value);
        }
    if (!fields.empty()) FTables.front()->UseKeyRange(fields, values);
}

void TFVDSQLSelect::WalkJoined(const std::function<void()>& onRow) {
    // FMatchedRight holds, per level, the bookmarks of rows that met their ON condition.
    FMatchedRight.assign(FViews.size(), {});
    WalkSources(0, onRow);
    // The right rows of RIGHT and FULL joins that met no left row, beside a null left side.
    for (size_t level = 1; level < FViews.size(); ++level) {
        const TFVDJoinType type = FReferences[level].JoinType;
        if (type != ajtRightOuter && type != ajtFullOuter) continue;
        for (size_t left = 0; left < level; ++left) FSource.SetNullRow(left, true);
        TFVDSQLTable& table = *FViews[level];
        table.First();
        while (table.Next())
            if (!FMatchedRight[level].count(table.Bookmark())) WalkSources(level + 1, onRow);
        for (size_t left = 0; left < level; ++left) FSource.SetNullRow(left, false);
    }
}

void TFVDSQLSelect::WalkSources(size_t level, const std::function<void()>& onRow) {
    // The recursion goes one level per reference; a complete combination reaches onRow only if
    // WHERE holds.
    if (level == FTables.size()) {
        if (IsTrue(FWhere.get())) onRow();
        return;
    }
    TFVDSQLTable& table = *FViews[level];
    const TFVDTableReference& ref = FReferences[level];
    const bool keepsRight = ref.JoinType == ajtRightOuter || ref.JoinType == ajtFullOuter;
    const bool keepsLeft = ref.JoinType == ajtLeftOuter || ref.JoinType == ajtFullOuter;
    bool matched = false;
    table.First();
    while (table.Next()) {
        if (!IsTrue(ref.OnCondition.get())) continue;
        matched = true;
        if (keepsRight) FMatchedRight[level].insert(table.Bookmark());
        WalkSources(level + 1, onRow);
    }
    // For a LEFT or FULL join whose level matched nothing, the walk continues once with that level
    // set to a null row, and the null row is cleared afterwards.
    if (!matched && keepsLeft) {
        FSource.SetNullRow(level, true);
        WalkSources(level + 1, onRow);
        FSource.SetNullRow(level, false);
    }
}

std::vector<TFVDSQLSelect::OutputColumn> TFVDSQLSelect::ExpandSelectList() {
    std::vector<OutputColumn> columns;
    for (TFVDSQLSelectItem& item : FItems) {
        if (item.AllFields) {
            bool any = false;
            for (size_t t = 0; t < FTables.size(); ++t) {
                const TFVDTableReference& ref = FReferences[t];
                if (!item.TableName.empty() && !SameName(item.TableName, ref.Alias) &&
                    !SameName(item.TableName, ref.TableName))
                    continue;
                any = true;
                int first = 0;
                // FSource field numbers are taken to run across the tables in order. With views of
                // 3 and 4 fields, field 2 of the second view is number 5.
                for (size_t p = 0; p < t; ++p) first += int(FViews[p]->Fields().size());
                for (size_t f = 0; f < FViews[t]->Fields().size(); ++f) {
                    OutputColumn c;
                    c.Def = FViews[t]->Fields()[f];
                    c.SourceField = first + int(f);
                    columns.push_back(std::move(c));
                }
            }
            // A "t.*" matching neither an alias nor a table name throws.
            if (!any) throw EFVDException(native::FieldNotFound, item.TableName + ".*");
            continue;
        }
        item.Expr->AssignCursor(&FSource);
        OutputColumn c;
        c.Alias = item.Alias;
        auto* field = dynamic_cast<TFVDExprNodeField*>(item.Expr.get());
        if (field) {
            // A plain field copies its source definition, so its name survives unless aliased; an
            // expression takes only its data type.
            c.SourceField = field->FieldNo();
            c.Def = FSource.FieldDef(c.SourceField);
        } else {
            c.Expr = item.Expr.get();
            c.Def.Type = item.Expr->GetDataType();
        }
        if (!item.Alias.empty()) c.Def.Name = item.Alias;
        else if (!field) c.Def.Name = item.Text;
        c.Def.Computed = !field;
        columns.push_back(std::move(c));
    }
    // A plain field selected twice: the later one is named field_1, field_2...
    for (size_t i = 0; i < columns.size(); ++i) {
        bool taken = false;
        for (size_t j = 0; j < i && !taken; ++j) taken = SameName(columns[j].Def.Name, columns[i].Def.Name);
        if (!taken) continue;
        std::string base = columns[i].Def.Name;
        for (int n = 1;; ++n) {
            std::string name = base + "_" + std::to_string(n);
            bool used = std::any_of(columns.begin(), columns.end(), [&](const OutputColumn& c) { return SameName(c.Def.Name, name); });
            if (!used) {
                columns[i].Def.Name = name;
                break;
            }
        }
    }
    // Result columns belong to no source table.
    for (OutputColumn& c : columns) c.Def.TableName.clear();
    return columns;
}

void TFVDSQLSelect::RunPlain(std::vector<OutputColumn>& columns) {
    int64_t rowNumber = 0;
    auto onRow = [&]() {
        // The row number advances only for rows passing WHERE, and is set before the values are
        // computed, so expressions read 1, 2, 3 and so on.
        FSource.SetRowNumber(++rowNumber);
        TFVDSQLRow row(columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].Expr) row[i] = columns[i].Expr->GetDataValue();
            else FSource.GetFieldValue(columns[i].SourceField, row[i]);
        }
        FResult->AddRow(std::move(row));
    };
    WalkJoined(onRow);
}

void TFVDSQLSelect::ApplyDistinctOrderTop() {
    std::vector<TFVDSQLRow>& rows = FResult->Rows();
    if (FDistinct) {
        // The first of equal rows stays, in its place.
        std::vector<size_t> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return CompareSQLRows(rows[a], rows[b]) < 0; });
        std::vector<bool> keep(rows.size(), true);
        for (size_t i = 1; i < order.size(); ++i)
            if (CompareSQLRows(rows[order[i - 1]], rows[order[i]]) == 0) keep[order[i]] = false;
        std::vector<TFVDSQLRow> kept;
        for (size_t i = 0; i < rows.size(); ++i)
            if (keep[i]) kept.push_back(std::move(rows[i]));
        rows = std::move(kept);
    }
    SortBySpecifications(*FResult, FOrderBy);
    // Row numbers are 1-based, so FFirstRowNo 0 or 1 skips nothing; with 10 rows and TOP 3,2, one
    // row is dropped and rows 2 to 4 remain.
    if (FFirstRowNo > 1) rows.erase(rows.begin(), rows.begin() + std::min<int64_t>(FFirstRowNo - 1, int64_t(rows.size())));
    // A negative FTopRowCount means no limit.
    if (FTopRowCount >= 0 && int64_t(rows.size()) > FTopRowCount) rows.resize(size_t(FTopRowCount));
}

void TFVDSQLSelect::ExecSQL(TFVDSQLContext& context) {
    FResult.reset();
    FStreamed.reset();
    OpenSources(context);
    std::vector<OutputColumn> columns = ExpandSelectList();
    // Streaming returns before FResult is built.
    if (FStream && CanStream(columns)) return Stream(std::move(columns));
    std::vector<TFVDSQLFieldDef> defs;
    for (const OutputColumn& c : columns) defs.push_back(c.Def);
    // Each run gets a fresh result with a unique name from a new GUID.
    FResult = std::make_unique<TFVDSQLRowSet>("TEMPORARY_TABLE_" + NewGuidText(), defs);
    bool aggregated = std::any_of(columns.begin(), columns.end(), [](const OutputColumn& c) { return c.Expr && c.Expr->IsAggregated(); });
    if (!FGroupBy.empty() || aggregated) RunGrouped(columns);
    else RunPlain(columns);
    ApplyDistinctOrderTop();
    // The source tables are released before the copy opens the INTO table.
    FTables.clear();
    FViews.clear();
    if (HasInto()) CopyInto(context);
    FResult->First();
}

void TFVDSQLSelect::CopyInto(TFVDSQLContext& context) {
    try {
        std::unique_ptr<TFVDSQLTable> target = context.Database->OpenTable(FIntoTable, FIntoMemory);
        std::vector<int> targetField;
        // Result columns are matched to target fields by name, and a column with no target field
        // (FindField below 0) is skipped.
        for (const TFVDSQLFieldDef& def : FResult->Fields()) targetField.push_back(target->FindField(def.Name));
        BatchUpdate batch(*target);
        for (const TFVDSQLRow& row : FResult->Rows()) {
            // Each row's insert is cancelled by SqlRowChange if a value or the post fails.
            SqlRowChange change(*target);
            target->Insert();
            for (size_t i = 0; i < row.size(); ++i)
                if (targetField[i] >= 0) target->SetFieldValue(targetField[i], row[i]);
            change.Post();
        }
        batch.Commit();
    } catch (const Error& e) {
        // The copy's error, of the failure's own kind (a refused key stays one).
        const NativeError& copy = native::TableImportCopyFailed;
        const auto* engine = dynamic_cast<const EFVDException*>(&e);
        // The error is rethrown with the copy's code and format but the original kind and message.
        EFVDException failed(NativeError{copy.code, e.Kind(), copy.format}, engine ? engine->Message() : e.what());
        // The system cause, when there is one, is carried over.
        if (engine && engine->Cause() != platform::SystemCause::None) failed.WithCause(engine->Cause(), engine->SystemError());
        throw failed;
    }
}

std::unique_ptr<TFVDSQLTable> TFVDSQLSelect::OpenLiveTable(TFVDSQLContext& context, std::vector<int64_t>& bookmarks) {
    // Only a single named table qualifies; the error reports "(" as the offending token.
    if (FReferences.size() != 1 || FReferences.front().SubQuery)
        throw EFVDException(native::TableNameExpected, std::string("("), 0, 0);
    OpenSources(context);
    // Ownership moves to the caller; the emptied slot keeps FTables.clear from closing the table.
    std::unique_ptr<TFVDSQLTable> table = std::move(FTables.front());
    FTables.front() = nullptr;
    bookmarks.clear();
    table->First();
    // OpenSources has already bound WHERE and applied any key narrowing, so only qualifying rows'
    // bookmarks are collected.
    while (table->Next())
        if (IsTrue(FWhere.get())) bookmarks.push_back(table->Bookmark());
    FTables.clear();
    return table;
}

}  // namespace fvd
