// Logical nodes: comparisons (always true or false; nulls follow the node's two- or
// three-valued logic) and the boolean operators NOT, AND, OR, IN, BETWEEN, LIKE, IS NULL
// and IS [NOT] TRUE/FALSE/UNKNOWN, whose results may be null (unknown).
#pragma once

#include "engine/access/expressions/ExprNode.h"

namespace fvd {

class TFVDExprNodeComparison : public TFVDExprNode {
public:
    TFVDExprNodeComparison(TFVDDataOperator op, TFVDExprNodePtr left, TFVDExprNodePtr right, bool threeValued);
    bool F3ValueLogic;

    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override { return bftLogical; }
};

class TFVDExprNodeBoolean : public TFVDExprNode {
public:
    // Children: NOT (operand); AND, OR (operands); IN (value, list...); BETWEEN (value, low,
    // high); LIKE (value, pattern[, escape]); IS NULL (value).
    explicit TFVDExprNodeBoolean(TFVDDataOperator op) { Operator = op; }

    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override { return bftLogical; }
};

// value IS [NOT] TRUE | FALSE | UNKNOWN: never null.
class TFVDExprNodeTruthTest : public TFVDExprNode {
public:
    enum class Truth { True, False, Unknown };
    TFVDExprNodeTruthTest(TFVDExprNodePtr value, Truth truth, bool negated);

    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override { return bftLogical; }

private:
    Truth FTruth;
    bool FNegated;
};

// The logical value of a node's result: -1 null, 0 false, 1 true.
int LogicalOf(const TFVDVariant& v);

}  // namespace fvd
