// SELECT: parses its select list, FROM references (tables, comma lists, INNER and CROSS
// joins, LEFT, RIGHT and FULL outer joins), WHERE, GROUP BY, HAVING, ORDER BY, DISTINCT, TOP
// and INTO, and runs them into a read-only result set before its first row (or, when the
// context asks and the select allows, a result that reads its rows as it is walked). DELETE and
// UPDATE use the same select to find the rows of their one table (OpenLiveTable): those are
// the table's own records.
#pragma once

#include "engine/access/expressions/ExprNode.h"
#include "engine/access/sql/SqlCommand.h"
#include "engine/access/sql/SqlFieldSource.h"
#include "engine/access/sql/SqlRowSet.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace fvd {

enum TFVDTableReferenceType { attTable, attJoinedTable, attSubQuery };
enum TFVDJoinType { ajtCross, ajtInner, ajtLeftOuter, ajtRightOuter, ajtFullOuter };

struct TFVDSQLSelectItem {
    TFVDExprNodePtr Expr;
    std::string TableName, FieldName, Alias;
    std::string Text;         // the expression as written, tokens joined: an unnamed column's name
    bool AllFields = false;   // table.* (or * with an empty TableName)
    bool IsExpression = false;
};

struct TFVDTableReference {
    TFVDTableReferenceType TableType = attTable;
    std::string DatabaseFileName, TableName, Alias, Password;
    bool InMemory = false;
    TFVDJoinType JoinType = ajtCross;  // how it joins the references before it
    TFVDExprNodePtr OnCondition;
    std::unique_ptr<TFVDSQLCommand> SubQuery;  // attSubQuery: a parenthesised select expression
};

struct TFVDSortSpecification {
    std::string TableName, ColumnName;
    int ColumnNo = 0;  // from 1; 0 when named
    bool Descending = false;
};

// Orders a result by output column names or numbers (from 1), ascending unless DESC.
void SortBySpecifications(TFVDSQLRowSet& result, const std::vector<TFVDSortSpecification>& orderBy);

class TFVDSQLSelect : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;

    // The whole command: nothing may follow the select (code 20260).
    void Parse() override;
    // From SELECT to the first token that cannot continue it (UNION, ")", end).
    void ParseSelect();
    void ExecSQL(TFVDSQLContext& context) override;
    TFVDSQLTable* GetResultCursor() override;
    // One source; no grouping, aggregate, DISTINCT, ORDER BY, TOP or INTO.
    void StreamResult() override { FStream = true; }
    bool Writes() const override { return HasInto(); }
    // Hands the result over (unions take their sides' results).
    std::unique_ptr<TFVDSQLRowSet> TakeResult() { return std::move(FResult); }

    // The one table of the select, and the bookmarks of its rows that satisfy WHERE.
    std::unique_ptr<TFVDSQLTable> OpenLiveTable(TFVDSQLContext& context, std::vector<int64_t>& bookmarks);

    bool HasInto() const { return !FIntoTable.empty(); }
    std::vector<TFVDSortSpecification>& OrderBy() { return FOrderBy; }
    const std::vector<TFVDTableReference>& References() const { return FReferences; }

private:
    // One column of the result: a source field copied as it is, or an expression.
    struct OutputColumn {
        TFVDSQLFieldDef Def;
        int SourceField = -1;
        TFVDExprNode* Expr = nullptr;
        std::string Alias;
    };

    void ParseSelectList();
    void ParseReferences();
    TFVDTableReference ParseTableReference();
    void ParseGroupBy();
    void ParseOrderBy();
    TFVDExprNodePtr ParseCondition();

    void OpenSources(TFVDSQLContext& context);
    // WHERE parts "field = integer" (ANDed at the top) on a lone table let the table read
    // only the rows an index holds under those values; WHERE still decides each row.
    void NarrowToKeyEqualities();
    // Calls onRow for every combination of source rows that satisfies the joins and WHERE,
    // outer joins padding the side that found no match with nulls.
    void WalkJoined(const std::function<void()>& onRow);
    void WalkSources(size_t level, const std::function<void()>& onRow);
    std::vector<OutputColumn> ExpandSelectList();
    void RunPlain(std::vector<OutputColumn>& columns);
    void RunGrouped(std::vector<OutputColumn>& columns);
    void ApplyDistinctOrderTop();
    void CopyInto(TFVDSQLContext& context);
    // The rows handed out as they are read (StreamResult), in SqlSelectStream.cpp.
    class StreamedRows;
    bool CanStream(const std::vector<OutputColumn>& columns) const;
    void Stream(std::vector<OutputColumn> columns);

    std::vector<TFVDSQLSelectItem> FItems;
    bool FAllFields = false, FDistinct = false;
    int64_t FTopRowCount = -1, FFirstRowNo = -1;
    std::string FIntoTable;
    bool FIntoMemory = false;
    std::vector<TFVDTableReference> FReferences;
    TFVDExprNodePtr FWhere, FHaving;
    std::vector<std::pair<std::string, std::string>> FGroupBy;  // table, field
    std::vector<TFVDSortSpecification> FOrderBy;

    std::vector<std::unique_ptr<TFVDSQLTable>> FTables;  // the tables this select opened
    std::vector<TFVDSQLTable*> FViews;                   // every source: tables and subquery results
    std::vector<std::unordered_set<int64_t>> FMatchedRight;  // per level: right rows a left row met
    TFVDSQLFieldSource FSource;
    std::unique_ptr<TFVDSQLRowSet> FResult;
    bool FStream = false;
    std::unique_ptr<TFVDSQLTable> FStreamed;  // a StreamedRows
};

}  // namespace fvd
