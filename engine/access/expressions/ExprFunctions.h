// Value nodes: arithmetic and numeric functions, string functions, date functions, system
// values, CAST, CASE/COALESCE and MIMETOBIN. A null argument gives a null result, except
// where the operator says otherwise (x + NULL is x).
#pragma once

#include "engine/access/values/DateFormater.h"
#include "engine/access/values/DecimalRounding.h"
#include "engine/access/expressions/ExprNode.h"

#include <optional>

namespace fvd {

// doADD, doSUB, doMUL, doDIV (two children), unary minus (doSUB, one child), and the
// numeric functions doABS to doSQRT.
class TFVDExprNodeArithmetic : public TFVDExprNode {
public:
    explicit TFVDExprNodeArithmetic(TFVDDataOperator op) { Operator = op; }
    TRoundMode FRoundMode = TRoundMode::HALFEVEN;

    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override;
};

// doCONCAT, doUPPER, doLOWER, doTRIM, doLTRIM, doRTRIM, doLENGTH, doPOS (part, string),
// doSUBSTRING (string, start[, length]).
class TFVDExprNodeStringFunction : public TFVDExprNode {
public:
    explicit TFVDExprNodeStringFunction(TFVDDataOperator op) { Operator = op; }
    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override;
};

// doTODATE (text, with a constant format), doTOSTRING (value[, constant format]),
// doEXTRACT (a date-time, with the part to take).
class TFVDExprNodeDateFunction : public TFVDExprNode {
public:
    enum class Part { Year, Month, Day, Hour, Minute, Second };
    explicit TFVDExprNodeDateFunction(TFVDDataOperator op) { Operator = op; }
    std::optional<TDateFormater> FFormat;
    Part FPart = Part::Year;

    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override;
};

// doSYSDATE (date-time), doCURRENT_DATE, doCURRENT_TIME, doROWNUM, doLASTAUTOINC.
class TFVDExprNodeSystem : public TFVDExprNode {
public:
    explicit TFVDExprNodeSystem(TFVDDataOperator op) { Operator = op; }
    std::string FTableName, FFieldName;
    bool FMemory = false;

    void AssignCursor(const TFVDFieldSource* source) override { FSource = source; }
    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override;

private:
    const TFVDFieldSource* FSource = nullptr;
};

class TFVDExprNodeCast : public TFVDExprNode {
public:
    TFVDExprNodeCast(TFVDExprNodePtr value, TFVDBaseFieldType type) : FType(type) {
        Operator = doCAST;
        Add(std::move(value));
    }
    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override { return FType; }

private:
    TFVDBaseFieldType FType;
};

// Simple CASE: children are the operand, then WHEN/THEN pairs, then the ELSE result if any.
// Searched CASE: WHEN/THEN pairs then ELSE. COALESCE: the arguments.
class TFVDExprNodeCase : public TFVDExprNode {
public:
    enum class Kind { Simple, Searched, Coalesce };
    TFVDExprNodeCase(Kind kind, bool hasElse) : FKind(kind), FHasElse(hasElse) {}
    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override;

private:
    Kind FKind;
    bool FHasElse;
};

// MIMETOBIN('base64 text'): the decoded bytes as a BLOB value.
class TFVDExprNodeBlob : public TFVDExprNode {
public:
    explicit TFVDExprNodeBlob(TFVDExprNodePtr text) {
        Operator = doMIMETOBIN;
        Add(std::move(text));
    }
    const TFVDVariant& GetDataValue() override;
    TFVDBaseFieldType GetDataType() const override { return bftBlob; }
};

}  // namespace fvd
