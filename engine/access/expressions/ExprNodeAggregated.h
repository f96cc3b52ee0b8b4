// Aggregate nodes (SUM, AVG, MIN, MAX, COUNT, COUNT(*)): Init starts a group, Accumulate
// adds the current row, GetDataValue gives the group's result. An empty group gives null,
// or 0 for the counts. DISTINCT keeps each value once per group.
#pragma once

#include <vector>

#include "engine/access/expressions/ExprNode.h"

namespace fvd {

class TFVDExprNodeAggregated : public TFVDExprNode {
public:
    // COUNT(*) has no child; the others have their argument.
    TFVDExprNodeAggregated(TFVDDataOperator op, TFVDExprNodePtr argument, bool distinct);

    bool IsAggregated() const override { return true; }
    void Init() override;
    void Accumulate() override;
    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override;

private:
    bool FDistinct;
    int64_t FCount = 0;
    long double FAvgSum = 0;
    std::vector<TFVDVariant> FSeen;
};

}  // namespace fvd
