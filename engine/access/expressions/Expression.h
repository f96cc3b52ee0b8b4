// One parsed condition or value: filters, Locate searches, WHERE/HAVING/ON conditions,
// select-list and SET/VALUES expressions, and default values. Parsing binds the field
// nodes to a field source; GetValue/GetResult evaluate the tree on that source's current
// row. Parse errors raise EFVDException with the line and column of the offending token
// and leave the expression empty.
#pragma once

#include "engine/access/expressions/ExprNode.h"
#include "engine/access/expressions/Lexer.h"

#include <string>
#include <vector>

namespace fvd {

// An AND-part comparing a field of the bound source with a constant, as an index scan on
// that field can answer it. The operator is seen from the field (5 < X gives X > 5).
struct TFVDIndexCondition {
    TFVDExprNode* Part = nullptr;
    int FieldNo = -1;
    TFVDDataOperator Operator = doEQ;  // doEQ, doLT, doGT, doLE or doGE
    TFVDVariant Value;
    bool Partial = false;  // a prefix comparison over the value's length
    bool CaseInsensitive = false;
};

// The AND-parts of a condition (the node itself when it is no AND), and the comparisons of
// a field with a constant among them that an index whose first column is the field could serve.
std::vector<TFVDExprNode*> AndPartsOf(TFVDExprNode* root);
std::vector<TFVDIndexCondition> IndexConditionsOf(TFVDExprNode* root);

class TFVDExpression {
public:
    bool F3ValueLogic = true;
    bool FCaseInsensitive = false;
    bool FPartialKey = false;
    std::string DatabaseName, SessionName;  // for statements that need them

    // A table filter: code 30119 "Blank SQL command" for an empty text; the whole text must
    // be one boolean expression. Parameters are not read (":" and "?" are plain characters).
    void ParseForFilter(const TFVDFieldSource* cursor, const std::string& text, bool partialKey, bool caseInsensitive);
    // WHERE, HAVING and ON: a condition from the lexer's current token of its current
    // command, leaving the token after it current; AND-parts gathered under the root.
    void ParseForBooleanExpression(const TFVDFieldSource* dataset, TFVDLexer& lexer);
    // One value expression from the lexer's current token.
    void ParseForValueExpression(const TFVDFieldSource* dataset, TFVDLexer& lexer);
    // True when the text is exactly one value expression (no field references); never throws.
    bool ParseForDefaultValueExpression(const std::string& text);
    // One equality per field, ANDed, two-valued; a number given for a date or time field is
    // taken as a platform date-time number.
    void ParseForLocate(const TFVDFieldSource* cursor, const std::vector<std::string>& fieldNames,
                        const std::vector<TFVDVariant>& values, bool caseInsensitive, bool partialKey);
    // One comparison of a field with a value, two-valued.
    void ParseForIsAnyRecordMatchCondition(const TFVDFieldSource* cursor, const std::string& fieldName,
                                           TFVDDataOperator op, const TFVDVariant& value);

    const TFVDVariant& GetValue();
    // The root's logical value; null counts as false, and an empty expression as true.
    bool GetResult();

    void Init();
    void Accumulate();
    bool IsAggregated() const;
    void AssignCursor(const TFVDFieldSource* source);
    TFVDBaseFieldType GetDataType() const;
    bool IsEmpty() const { return FRoot == nullptr; }
    bool IsField() const;
    // The field the whole expression is: code 30136 "Node is not a field" otherwise.
    const TFVDExprNodeField& GetFieldInfo() const;
    TFVDExprNode* Root() const { return FRoot.get(); }
    // The AND-parts of a condition (the root itself when it is no AND).
    std::vector<TFVDExprNode*> AndParts() const;
    // Comparisons that an index whose first column is the field could serve.
    std::vector<TFVDIndexCondition> IndexConditions() const;
    // Takes an AND-part out of the per-record test while an index scan answers it, or puts
    // it back.
    void SetAnsweredByIndex(TFVDExprNode* part, bool answered) { part->FAnsweredByIndex = answered; }
    void Clear() { FRoot.reset(); }

private:
    TFVDExprNodePtr FRoot;
};

}  // namespace fvd
