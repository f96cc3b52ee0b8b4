// Nodes of an expression tree. Each node owns its children and a value that every
// evaluation overwrites; GetDataValue evaluates the node on the current row of the field
// source the tree is bound to. Field and constant nodes live here; the other kinds in
// ExprLogic.h, ExprFunctions.h and ExprAggregate.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/access/values/FieldSource.h"
#include "engine/access/values/Variant.h"

namespace fvd {

enum TFVDDataOperator {
    doUNDEFINED, doEQ, doNE, doGT, doLT, doGE, doLE, doNOT, doAND, doOR, doIN, doNOTIN, doEXISTS, doBETWEEN,
    doNOTBETWEEN, doLIKE, doNOTLIKE, doISNULL, doISNOTNULL, doTRUE, doFALSE, doADD, doSUB, doMUL, doDIV,
    doCONCAT, doUPPER, doLOWER, doTRIM, doLTRIM, doRTRIM, doLENGTH, doPOS, doSUBSTRING, doSUM, doAVG, doMIN,
    doMAX, doCOUNT, doCOUNTALL, doSYSDATE, doCURRENT_DATE, doCURRENT_TIME, doTODATE, doTOSTRING, doEXTRACT,
    doCAST, doLASTAUTOINC, doMIMETOBIN, doROWNUM, doABS, doACOS, doASIN, doATAN, doCEIL, doCOS, doEXP, doFLOOR,
    doLOG, doPOWER, doRAND, doROUND, doSIGN, doSIN, doSQR, doSQRT,
};

// The operator as messages name it ("=", "NOT LIKE", "COUNT(*)"...; "unknown" for the rest).
const char* OperatorName(TFVDDataOperator op);

class TFVDExprNode;
using TFVDExprNodePtr = std::unique_ptr<TFVDExprNode>;

class TFVDExprNode {
public:
    virtual ~TFVDExprNode() = default;

    TFVDDataOperator Operator = doUNDEFINED;
    TFVDVariant Value;
    std::vector<TFVDExprNodePtr> Children;
    bool FCaseInsensitive = false;
    bool FPartialKey = false;
    // Set on an AND-part while an index scan answers it: the AND then passes over it.
    bool FAnsweredByIndex = false;

    virtual const TFVDVariant& GetDataValue() = 0;
    // The type the node yields, as far as it is known before evaluation.
    virtual TFVDBaseFieldType GetDataType() const = 0;
    virtual bool IsAggregated() const;
    virtual void Init();        // grouping: start a group
    virtual void Accumulate();  // grouping: add the current row
    // Binds field nodes to a field source (all nodes of the tree).
    virtual void AssignCursor(const TFVDFieldSource* source);

    TFVDExprNode* Child(size_t i) const { return Children[i].get(); }
    void Add(TFVDExprNodePtr child) { Children.push_back(std::move(child)); }
};

class TFVDExprNodeField : public TFVDExprNode {
public:
    TFVDExprNodeField(std::string tableName, std::string fieldName) : FTableName(std::move(tableName)), FFieldName(std::move(fieldName)) {}

    // Code 30115 "Field '%s' not found" or "Ambiguous field reference to '%s'".
    void AssignCursor(const TFVDFieldSource* source) override;
    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override;

    const std::string& TableName() const { return FTableName; }
    const std::string& FieldName() const { return FFieldName; }
    int FieldNo() const { return FFieldNo; }

private:
    std::string FTableName, FFieldName;
    const TFVDFieldSource* FSource = nullptr;
    int FFieldNo = -1;
};

class TFVDExprNodeConst : public TFVDExprNode {
public:
    explicit TFVDExprNodeConst(TFVDVariant v) { Value = std::move(v); }
    const TFVDVariant& GetDataValue() override { return Value; }
    TFVDBaseFieldType GetDataType() const override { return Value.DataType(); }
};

}  // namespace fvd
