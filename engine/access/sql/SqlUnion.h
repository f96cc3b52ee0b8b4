// A select expression: selects joined by UNION, EXCEPT or INTERSECT [ALL], evaluated left to
// right, a parenthesised select standing for a select. Sides match by position and the
// output takes the left side's names. Without ALL the output holds each row once, ordered
// ascending on all fields (case-sensitive, nulls first); ORDER BY of the last select then
// orders the whole. A single select runs as itself.
#pragma once

#include "engine/access/sql/SqlSelect.h"

#include <memory>

namespace fvd {

enum TFVDQueryExprNodeType { qetSelect, qetUnion, qetExcept, qetIntersect };

struct TFVDQueryExprNode {
    TFVDQueryExprNodeType NodeType = qetSelect;
    bool All = false;
    std::unique_ptr<TFVDQueryExprNode> Left, Right;
    std::unique_ptr<TFVDSQLSelect> Select;
};

class TFVDSQLUnion : public TFVDSQLCommand {
public:
    using TFVDSQLCommand::TFVDSQLCommand;

    void Parse() override;
    // A select expression inside parentheses: stops at the first token that cannot continue it.
    void ParseNested();
    void ExecSQL(TFVDSQLContext& context) override;
    TFVDSQLTable* GetResultCursor() override { return FStreamed ? FStreamed : FResult.get(); }
    // Passed to a lone select; the sides of a union are read as wholes.
    void StreamResult() override { FStream = true; }
    // Only a lone select with INTO writes (a union refuses INTO in its selects).
    bool Writes() const override { return FRoot && FRoot->Select && FRoot->Select->HasInto(); }

private:
    std::unique_ptr<TFVDQueryExprNode> ParseOperand();
    std::unique_ptr<TFVDQueryExprNode> ParseChain();
    std::unique_ptr<TFVDSQLRowSet> Run(TFVDQueryExprNode& node, TFVDSQLContext& context);

    std::unique_ptr<TFVDQueryExprNode> FRoot;
    std::vector<TFVDSortSpecification> FOrderBy;
    TFVDSQLSelect* FLastSelect = nullptr;
    std::unique_ptr<TFVDSQLRowSet> FResult;
    bool FStream = false;
    TFVDSQLTable* FStreamed = nullptr;  // a lone select's streamed result, which it owns
};

}  // namespace fvd
