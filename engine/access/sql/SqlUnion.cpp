/*
 * Parses a select expression into a left-associative binary tree of TFVDQueryExprNode whose leaves
 * each hold a parsed TFVDSQLSelect. ParseNested refuses INTO in any select of a real union and
 * moves the last select's ORDER BY onto the whole expression. ExecSQL either streams a lone
 * select's own cursor or builds the result through Run. Run evaluates the tree bottom-up, merging
 * two sorted row sets at each operator node, and the saved ORDER BY then sorts the final rows.
 */
#include "engine/access/sql/SqlUnion.h"

#include "engine/access/values/SQLParams.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

std::unique_ptr<TFVDQueryExprNode> TFVDSQLUnion::ParseOperand() {
    // A parenthesised operand is a whole chain, so (A UNION B) EXCEPT C groups as written.
    if (FTokens.SkipType(tktLeftParenthesis)) {
        std::unique_ptr<TFVDQueryExprNode> inner = ParseChain();
        if (!FTokens.SkipType(tktRightParenthesis)) {
            if (FTokens.AtEnd()) FTokens.Fail(30063, native::UnexpectedEndOfCommand);
            const TToken* t = FTokens.Peek();
            throw EFVDException(native::MissingClosingParenthesis_30076, t->LineNum, t->ColumnNum);
        }
        return inner;
    }
    auto node = std::make_unique<TFVDQueryExprNode>();
    node->Select = std::make_unique<TFVDSQLSelect>(FTokens.Command());
    node->Select->ParseSelect();
    // The last operand parsed is the rightmost leaf, whose ORDER BY ParseNested moves to the whole
    // expression.
    FLastSelect = node->Select.get();
    return node;
}

std::unique_ptr<TFVDQueryExprNode> TFVDSQLUnion::ParseChain() {
    std::unique_ptr<TFVDQueryExprNode> left = ParseOperand();
    // Operators share one precedence and bind left to right: A UNION B INTERSECT C becomes (A
    // UNION B) INTERSECT C.
    while (FTokens.IsWord(rwUNION) || FTokens.IsWord(rwEXCEPT) || FTokens.IsWord(rwINTERSECT)) {
        auto join = std::make_unique<TFVDQueryExprNode>();
        join->NodeType = FTokens.IsWord(rwUNION) ? qetUnion : FTokens.IsWord(rwEXCEPT) ? qetExcept : qetIntersect;
        FTokens.Take();
        join->All = FTokens.Skip(rwALL);
        join->Left = std::move(left);
        join->Right = ParseOperand();
        left = std::move(join);
    }
    return left;
}

void TFVDSQLUnion::Parse() {
    ParseNested();
    if (!FTokens.AtEnd()) FTokens.Fail(20260, native::EndOfCommandExpected);
}

void TFVDSQLUnion::ParseNested() {
    FRoot = ParseChain();
    // A lone select keeps its own ORDER BY and may carry INTO.
    if (FRoot->NodeType == qetSelect) return;
    // Each select of a union feeds the union, which alone may write a table.
    std::vector<TFVDQueryExprNode*> stack{FRoot.get()};
    while (!stack.empty()) {
        TFVDQueryExprNode* n = stack.back();
        stack.pop_back();
        if (n->Select && n->Select->HasInto()) throw EFVDException(native::UnionSubselectWithInto);
        if (n->Left) stack.push_back(n->Left.get());
        if (n->Right) stack.push_back(n->Right.get());
    }
    FOrderBy = std::move(FLastSelect->OrderBy());
    FLastSelect->OrderBy().clear();
}

std::unique_ptr<TFVDSQLRowSet> TFVDSQLUnion::Run(TFVDQueryExprNode& node, TFVDSQLContext& context) {
    if (node.NodeType == qetSelect) {
        node.Select->ExecSQL(context);
        FRowsAffected += node.Select->RowsAffected();
        return node.Select->TakeResult();
    }
    std::unique_ptr<TFVDSQLRowSet> left = Run(*node.Left, context);
    std::unique_ptr<TFVDSQLRowSet> right = Run(*node.Right, context);
    // Columns match by position only: 3 fields against 2 throws DifferentListLengths, and two
    // sides with no fields are refused as well.
    size_t n1 = left->Fields().size(), n2 = right->Fields().size();
    if (n1 != n2) throw EFVDException(native::DifferentListLengths, int(n1), int(n2));
    if (n1 == 0) throw EFVDException(native::EmptyFieldList, 0);

    // UNION ALL just appends the right rows after the left ones, unsorted and with duplicates;
    // every other case sorts both sides first for the merge below.
    if (node.NodeType == qetUnion && node.All) {
        for (TFVDSQLRow& row : right->Rows()) left->AddRow(std::move(row));
        return left;
    }
    left->Sort();
    right->Sort();
    auto out = std::make_unique<TFVDSQLRowSet>(left->TableName(), left->Fields());
    auto& a = left->Rows();
    auto& b = right->Rows();
    size_t i = 0, j = 0;
    // Merges the two sorted inputs; without ALL an output row never repeats the one before.
    auto emit = [&](const TFVDSQLRow& row) {
        if (!node.All && !out->Rows().empty() && CompareSQLRows(out->Rows().back(), row) == 0) return;
        out->AddRow(row);
    };
    while (i < a.size() || j < b.size()) {
        // c tells which side holds the smaller current row; an exhausted side counts as the larger
        // one, so the loop drains the other side to its end.
        int c = i == a.size() ? 1 : j == b.size() ? -1 : CompareSQLRows(a[i], b[j]);
        switch (node.NodeType) {
        case qetUnion:
            // Union takes the smaller row and, on a tie, the left one while skipping the right.
            // E.g. a=[1,1,2], b=[1,3] offers 1,1,2,3 and emit drops the repeated 1, giving 1,2,3.
            if (c <= 0) emit(a[i++]);
            else emit(b[j++]);
            if (c == 0) ++j;
            break;
        case qetIntersect:
            if (c == 0) emit(a[i++]);
            else if (c < 0) ++i;
            else ++j;
            break;
        case qetExcept:
            if (c < 0) emit(a[i++]);
            else if (c == 0) ++i;
            else ++j;
            break;
        default:
            throw EFVDException(native::InvalidUnionType, int(node.NodeType));
        }
    }
    return out;
}

void TFVDSQLUnion::ExecSQL(TFVDSQLContext& context) {
    // Results of an earlier run are dropped first, so the same parsed tree can be executed again.
    FResult.reset();
    FStreamed = nullptr;
    FRowsAffected = 0;
    if (FRoot->NodeType == qetSelect && FStream) {
        // A lone select may read its rows as they are walked.
        FRoot->Select->StreamResult();
        FRoot->Select->ExecSQL(context);
        FRowsAffected += FRoot->Select->RowsAffected();
        FStreamed = FRoot->Select->GetResultCursor();
        return;
    }
    FResult = Run(*FRoot, context);
    // The ORDER BY taken from the last select applies here, after all set operations, to the whole
    // result.
    SortBySpecifications(*FResult, FOrderBy);
    FResult->First();
}

}  // namespace fvd
