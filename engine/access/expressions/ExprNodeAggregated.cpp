/*
 * Computes COUNT, COUNT(*), SUM, AVG, MIN and MAX over a group. Init starts the group, Accumulate
 * adds the current row, and GetDataValue yields the result. COUNT and AVG keep a running count and
 * sum in fields, while SUM, MIN and MAX build the result directly in Value.
 */
#include "engine/access/expressions/ExprNodeAggregated.h"

#include "engine/storage/base/FVDException.h"

namespace fvd {

TFVDExprNodeAggregated::TFVDExprNodeAggregated(TFVDDataOperator op, TFVDExprNodePtr argument, bool distinct)
    : FDistinct(distinct) {
    Operator = op;
    if (argument) Add(std::move(argument));
    // Resets the state so the node is ready before any explicit Init; COUNT(*) is built without an
    // argument.
    Init();
}

TFVDBaseFieldType TFVDExprNodeAggregated::GetDataType() const {
    switch (Operator) {
        case doCOUNT:
        case doCOUNTALL:
            return bftSignedInt32;
        case doAVG:
            return bftDouble;
        default:
            return Children.empty() ? bftUnknown : Child(0)->GetDataType();
    }
}

void TFVDExprNodeAggregated::Init() {
    FCount = 0;
    FAvgSum = 0;
    // DISTINCT values are remembered for the current group only.
    FSeen.clear();
    Value.SetNull(GetDataType());
}

void TFVDExprNodeAggregated::Accumulate() {
    // COUNT(*) counts each row, nulls included, without evaluating anything; every other aggregate
    // skips null values.
    if (Operator == doCOUNTALL) {
        ++FCount;
        return;
    }
    const TFVDVariant& v = Child(0)->GetDataValue();
    if (v.IsNull()) return;
    if (FDistinct) {
        for (const auto& seen : FSeen)
            if (seen.Compare(v, false, false, false) == cmprEqual) return;
        FSeen.push_back(v);
    }
    switch (Operator) {
        case doCOUNT:
            ++FCount;
            break;
        case doSUM:
            if (!v.IsNumericDataType()) throw EFVDException(native::NonNumericOperand_30132, "SUM");
            if (Value.IsNull())
                Value = v;
            else
                Value.Add(v);
            break;
        case doAVG:
            if (!v.IsNumericDataType()) throw EFVDException(native::NonNumericOperand_30133, "AVG");
            FAvgSum += v.AsExtended();
            ++FCount;
            break;
        case doMIN:
        case doMAX: {
            if (Value.IsNull()) {
                Value = v;
                break;
            }
            TFVDCompareResult r = v.Compare(Value, true, false, true);
            if ((Operator == doMIN && r == cmprLower) || (Operator == doMAX && r == cmprGreater)) Value = v;
            break;
        }
        default:
            throw EFVDException(native::UnknownOperator_30131, OperatorName(Operator));
    }
}

const TFVDVariant& TFVDExprNodeAggregated::GetDataValue() {
    // COUNT never yields null, and a group with no rows gives 0. AVG over 2, 3 and 4 has FAvgSum 9
    // and FCount 3, giving 3.0; with no values it is null.
    if (Operator == doCOUNT || Operator == doCOUNTALL)
        Value = TFVDVariant::Int32(int32_t(FCount));
    else if (Operator == doAVG) {
        if (FCount == 0)
            Value.SetNull(bftDouble);
        else
            Value = TFVDVariant::Double(double(FAvgSum / FCount));
    }
    return Value;
}

}  // namespace fvd
