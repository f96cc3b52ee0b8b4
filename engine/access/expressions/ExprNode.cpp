/*
 * Implements the shared tree walks and field binding. On a plain node, Init, Accumulate and
 * AssignCursor recurse into the children, and IsAggregated is true if any child reports it. A
 * field node resolves its name to a field number once, when the tree is bound. It then reads the
 * current row's value into its own Value on each evaluation.
 */
#include "engine/access/expressions/ExprNode.h"

#include "engine/storage/base/FVDException.h"

namespace fvd {

// Only the operators listed get a name; every other one, such as the string and date functions,
// returns "unknown".
const char* OperatorName(TFVDDataOperator op) {
    switch (op) {
        case doEQ: return "=";
        case doNE: return "<>";
        case doGT: return ">";
        case doLT: return "<";
        case doGE: return ">=";
        case doLE: return "<=";
        case doNOT: return "NOT";
        case doAND: return "AND";
        case doOR: return "OR";
        case doLIKE: return "LIKE";
        case doNOTLIKE: return "NOT LIKE";
        case doISNULL: return "IS NULL";
        case doISNOTNULL: return "IS NOT NULL";
        case doADD: return "+";
        case doSUB: return "-";
        case doMUL: return "*";
        case doDIV: return "/";
        case doCONCAT: return "||";
        case doUPPER: return "UPPER";
        case doLOWER: return "LOWER";
        case doTRIM: return "TRIM";
        case doLTRIM: return "LTRIM";
        case doRTRIM: return "RTRIM";
        case doSUM: return "SUM";
        case doAVG: return "AVG";
        case doMIN: return "MIN";
        case doMAX: return "MAX";
        case doCOUNT: return "COUNT";
        case doCOUNTALL: return "COUNT(*)";
        default: return "unknown";
    }
}

bool TFVDExprNode::IsAggregated() const {
    for (const auto& c : Children)
        if (c->IsAggregated()) return true;
    return false;
}

void TFVDExprNode::Init() {
    for (auto& c : Children) c->Init();
}

void TFVDExprNode::Accumulate() {
    for (auto& c : Children) c->Accumulate();
}

void TFVDExprNode::AssignCursor(const TFVDFieldSource* source) {
    for (auto& c : Children) c->AssignCursor(source);
}

void TFVDExprNodeField::AssignCursor(const TFVDFieldSource* source) {
    FSource = source;
    // Cleared first, so a null source or a failed lookup leaves the node unbound and GetDataValue
    // then throws.
    FFieldNo = -1;
    if (!source) return;
    int no = source->FindField(FTableName, FFieldName);
    // Messages show the name as table.field only when a table name was given.
    std::string shown = FTableName.empty() ? FFieldName : FTableName + "." + FFieldName;
    if (no == TFVDFieldSource::kFieldAmbiguous) throw EFVDException(native::AmbiguousFieldReference, shown);
    if (no < 0) throw EFVDException(native::FieldNotFound, shown);
    FFieldNo = no;
    // Typing Value here lets GetDataType answer before any row is read.
    Value.SetNull(source->FieldType(no));
}

const TFVDVariant& TFVDExprNodeField::GetDataValue() {
    if (!FSource || FFieldNo < 0) throw EFVDException(native::DatasetNotAssigned);
    FSource->GetFieldValue(FFieldNo, Value);
    return Value;
}

TFVDBaseFieldType TFVDExprNodeField::GetDataType() const {
    return FSource && FFieldNo >= 0 ? FSource->FieldType(FFieldNo) : Value.DataType();
}

}  // namespace fvd
