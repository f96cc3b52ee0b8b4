/*
 * Builds and evaluates one expression tree. Each Parse method first resets the root, then either
 * runs ExpressionParser over lexed text or builds the nodes directly, and stores the new root only
 * once everything has succeeded, so a throw leaves the expression empty. For conditions,
 * MoveAndNodesToRoot gathers every top-level AND under a single AND root; AndParts and
 * IndexConditions then treat its children as separate parts. Evaluation calls into the root: Init
 * and Accumulate drive aggregates, while GetValue and GetResult read the bound source's current
 * row.
 */
#include "engine/access/expressions/Expression.h"

#include "engine/access/expressions/ExprLogic.h"
#include "engine/access/expressions/ExpressionParser.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Every character at or below a space counts as blank, so empty text is blank; bytes of 0x80 and
// up are cast to unsigned and so count as text.
bool IsBlank(const std::string& text) {
    for (char c : text)
        if ((unsigned char)c > ' ') return false;
    return true;
}

}  // namespace

void TFVDExpression::ParseForFilter(const TFVDFieldSource* cursor, const std::string& text, bool partialKey,
                                    bool caseInsensitive) {
    // The root is reset first so that any throw further down leaves the expression empty.
    FRoot.reset();
    FPartialKey = partialKey;
    FCaseInsensitive = caseInsensitive;
    // Checked before lexing so that text of only whitespace gets the blank-command code rather
    // than a lexer error.
    if (IsBlank(text)) throw EFVDException(native::BlankSQLCommand_30119);
    TFVDLexer lexer(text, nullptr, true);
    if (!lexer.NextCommand()) throw EFVDException(native::BlankSQLCommand_30119);
    TSQLCommand& command = lexer.CurrentCommand();
    ExpressionParser parser(command, {cursor, F3ValueLogic, caseInsensitive, partialKey});
    TFVDExprNodePtr root = parser.ParseCondition();
    // ParseCondition returns null when no condition starts at the current token, and
    // BooleanExpected reports that token.
    if (!root) parser.BooleanExpected();
    // Two checks make the whole text one condition: no tokens may be left in this command, and the
    // lexer may yield no second command.
    if (!parser.AtEnd()) parser.UnexpectedToken(*parser.Current());
    if (lexer.NextCommand()) parser.UnexpectedToken(lexer.CurrentCommand().Tokens.front());
    FRoot = MoveAndNodesToRoot(std::move(root));
}

// Unlike ParseForFilter, this uses the expression's own FCaseInsensitive, never uses partial keys,
// and does not require the command to end after the condition.
void TFVDExpression::ParseForBooleanExpression(const TFVDFieldSource* dataset, TFVDLexer& lexer) {
    FRoot.reset();
    TSQLCommand& command = lexer.CurrentCommand();
    ExpressionParser parser(command, {dataset, F3ValueLogic, FCaseInsensitive, false});
    if (parser.AtEnd()) parser.UnexpectedEnd();
    TFVDExprNodePtr root = parser.ParseCondition();
    if (!root) parser.BooleanExpected();
    FRoot = MoveAndNodesToRoot(std::move(root));
}

void TFVDExpression::ParseForValueExpression(const TFVDFieldSource* dataset, TFVDLexer& lexer) {
    FRoot.reset();
    TSQLCommand& command = lexer.CurrentCommand();
    ExpressionParser parser(command, {dataset, F3ValueLogic, FCaseInsensitive, false});
    if (parser.AtEnd()) parser.UnexpectedEnd();
    TFVDExprNodePtr root = parser.ParseValue();
    // A null result is reported at the token where parsing stopped.
    if (!root) parser.UnexpectedToken(*parser.Current());
    FRoot = std::move(root);
}

bool TFVDExpression::ParseForDefaultValueExpression(const std::string& text) {
    FRoot.reset();
    try {
        TFVDLexer lexer(text, nullptr, true);
        if (!lexer.NextCommand()) return false;
        // No source is given, so any field node would stay unbound; the walk below rejects such
        // nodes anyway.
        ExpressionParser parser(lexer.CurrentCommand(), {nullptr, F3ValueLogic, false, false});
        TFVDExprNodePtr root = parser.ParseValue();
        if (!root || !parser.AtEnd() || lexer.NextCommand()) return false;
        // A default cannot read the row it is the default of.
        std::vector<TFVDExprNode*> stack{root.get()};
        while (!stack.empty()) {
            TFVDExprNode* n = stack.back();
            stack.pop_back();
            // The root is still held only by the local pointer here, so returning false leaves
            // FRoot empty.
            if (dynamic_cast<TFVDExprNodeField*>(n)) return false;
            for (auto& c : n->Children) stack.push_back(c.get());
        }
        FRoot = std::move(root);
        return true;
    } catch (const EFVDException&) {
        return false;
    }
}

void TFVDExpression::ParseForLocate(const TFVDFieldSource* cursor, const std::vector<std::string>& fieldNames,
                                    const std::vector<TFVDVariant>& values, bool caseInsensitive, bool partialKey) {
    FRoot.reset();
    // Empty or mismatched lists raise FieldNotFound with the last field name, or an empty name
    // when there are no fields.
    if (fieldNames.size() != values.size() || fieldNames.empty())
        throw EFVDException(native::FieldNotFound, fieldNames.empty() ? std::string() : fieldNames.back());
    // The root is always an AND, even for a single field, so AndParts yields one equality per
    // field.
    auto root = std::make_unique<TFVDExprNodeBoolean>(doAND);
    for (size_t i = 0; i < fieldNames.size(); ++i) {
        auto field = std::make_unique<TFVDExprNodeField>("", fieldNames[i]);
        field->AssignCursor(cursor);
        TFVDVariant v = values[i];
        TFVDBaseFieldType ft = field->GetDataType();
        // Null numbers are left unchanged. Any other number given for a date or time field is
        // stored as a platform date-time and then cast to the field's own type.
        if (IsDateTimeType(ft) && v.IsNumericDataType() && !v.IsNull()) {
            double x = v.AsDouble();
            v = TFVDVariant();
            v.SetAsTDateTime(x);
            v.Cast(ft);
        }
        // The final false makes the comparison two-valued.
        auto node = std::make_unique<TFVDExprNodeComparison>(doEQ, std::move(field),
                                                             std::make_unique<TFVDExprNodeConst>(v), false);
        node->FCaseInsensitive = caseInsensitive;
        node->FPartialKey = partialKey;
        root->Add(std::move(node));
    }
    FCaseInsensitive = caseInsensitive;
    FPartialKey = partialKey;
    FRoot = std::move(root);
}

void TFVDExpression::ParseForIsAnyRecordMatchCondition(const TFVDFieldSource* cursor, const std::string& fieldName,
                                                       TFVDDataOperator op, const TFVDVariant& value) {
    FRoot.reset();
    // This range test depends on the enumerators doEQ through doLE being contiguous; any other
    // operator raises UnknownOperator with its name.
    if (op < doEQ || op > doLE) throw EFVDException(native::UnknownOperator_30117, OperatorName(op));
    auto field = std::make_unique<TFVDExprNodeField>("", fieldName);
    field->AssignCursor(cursor);
    FRoot = std::make_unique<TFVDExprNodeComparison>(op, std::move(field), std::make_unique<TFVDExprNodeConst>(value),
                                                     false);
}

const TFVDVariant& TFVDExpression::GetValue() {
    if (!FRoot) throw EFVDException(native::CannotDetermineExpressionType);
    return FRoot->GetDataValue();
}

bool TFVDExpression::GetResult() {
    // An empty expression, or a root flagged as answered by an index, passes without being
    // evaluated.
    if (!FRoot || FRoot->FAnsweredByIndex) return true;
    // Only a logical true passes; false and null both fail.
    return LogicalOf(FRoot->GetDataValue()) == 1;
}

void TFVDExpression::Init() {
    if (FRoot) FRoot->Init();
}

void TFVDExpression::Accumulate() {
    if (FRoot) FRoot->Accumulate();
}

bool TFVDExpression::IsAggregated() const { return FRoot && FRoot->IsAggregated(); }

void TFVDExpression::AssignCursor(const TFVDFieldSource* source) {
    if (FRoot) FRoot->AssignCursor(source);
}

TFVDBaseFieldType TFVDExpression::GetDataType() const {
    if (!FRoot) throw EFVDException(native::CannotDetermineExpressionType);
    return FRoot->GetDataType();
}

// True only when the root itself is a field, not when the expression merely contains one.
bool TFVDExpression::IsField() const { return dynamic_cast<TFVDExprNodeField*>(FRoot.get()) != nullptr; }

const TFVDExprNodeField& TFVDExpression::GetFieldInfo() const {
    auto* field = dynamic_cast<const TFVDExprNodeField*>(FRoot.get());
    if (!field) throw EFVDException(native::NodeNotField);
    return *field;
}

std::vector<TFVDExprNode*> AndPartsOf(TFVDExprNode* root) {
    std::vector<TFVDExprNode*> parts;
    if (!root) return parts;
    // Only a Boolean AND node is split, and only one level deep; the parse entry points already
    // flatten nested ANDs through MoveAndNodesToRoot.
    if (root->Operator == doAND && dynamic_cast<TFVDExprNodeBoolean*>(root)) {
        for (auto& c : root->Children) parts.push_back(c.get());
    } else {
        parts.push_back(root);
    }
    return parts;
}

std::vector<TFVDIndexCondition> IndexConditionsOf(TFVDExprNode* root) {
    std::vector<TFVDIndexCondition> out;
    for (TFVDExprNode* part : AndPartsOf(root)) {
        auto* cmp = dynamic_cast<TFVDExprNodeComparison*>(part);
        // Non-comparisons and <> are skipped, because an index scan cannot serve inequality.
        if (!cmp || cmp->Operator == doNE) continue;
        auto* field = dynamic_cast<TFVDExprNodeField*>(cmp->Child(0));
        auto* value = dynamic_cast<TFVDExprNodeConst*>(cmp->Child(1));
        TFVDDataOperator op = cmp->Operator;
        // The constant is on the left, so the operands are swapped and the operator mirrored: for
        // 5 < X, child 0 is 5 and child 1 is X, so doLT becomes doGT. Partial comparisons written
        // this way are skipped, because MakeComparison only makes a prefix from a right-hand
        // constant.
        if (!field || !value) {
            field = dynamic_cast<TFVDExprNodeField*>(cmp->Child(1));
            value = dynamic_cast<TFVDExprNodeConst*>(cmp->Child(0));
            if (!field || !value || cmp->FPartialKey) continue;
            op = op == doLT ? doGT : op == doGT ? doLT : op == doLE ? doGE : op == doGE ? doLE : op;
        }
        // Fields not bound to a source column (FieldNo below 0) and null constants give no index
        // condition.
        if (field->FieldNo() < 0 || value->Value.IsNull()) continue;
        out.push_back({part, field->FieldNo(), op, value->Value, cmp->FPartialKey, cmp->FCaseInsensitive});
    }
    return out;
}

std::vector<TFVDExprNode*> TFVDExpression::AndParts() const { return AndPartsOf(FRoot.get()); }

std::vector<TFVDIndexCondition> TFVDExpression::IndexConditions() const { return IndexConditionsOf(FRoot.get()); }

}  // namespace fvd
