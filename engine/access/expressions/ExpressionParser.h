// Recursive-descent parser from the tokens of one command to an expression tree, with the
// field nodes bound to the given field source (when there is one) as they are read. Each
// level tries its alternatives in order and goes back to the saved token when one does not
// match; errors carry the line and column of the offending token.
#pragma once

#include "engine/access/expressions/ExprNode.h"
#include "engine/access/expressions/Lexer.h"

namespace fvd {

struct ExpressionParseOptions {
    const TFVDFieldSource* Source = nullptr;
    bool ThreeValuedLogic = true;
    bool CaseInsensitive = false;
    bool PartialKey = false;  // filter mode: 'AB*' compares as a prefix
};

class ExpressionParser {
public:
    ExpressionParser(TSQLCommand& command, const ExpressionParseOptions& options);

    // A boolean condition at the current token; nullptr (token unchanged) when none starts here.
    TFVDExprNodePtr ParseCondition();
    // A value expression at the current token; nullptr when none starts here.
    TFVDExprNodePtr ParseValue();

    // A plain, bracketed or backquoted name (not a reserved word, not an operator).
    static bool IsNameToken(const TToken& t);

    bool AtEnd() const;
    const TToken* Current() const;
    [[noreturn]] void UnexpectedEnd() const;
    [[noreturn]] void UnexpectedToken(const TToken& t) const;
    [[noreturn]] void BooleanExpected() const;

private:
    TFVDExprNodePtr Term();
    TFVDExprNodePtr Factor();
    TFVDExprNodePtr Test();
    TFVDExprNodePtr Primary();
    TFVDExprNodePtr Predicate();
    TFVDExprNodePtr ComparisonOperand();
    TFVDExprNodePtr Additive();
    TFVDExprNodePtr Multiplicative();
    TFVDExprNodePtr Unary();
    TFVDExprNodePtr PrimaryValue();
    TFVDExprNodePtr Literal();
    TFVDExprNodePtr FieldReference();
    TFVDExprNodePtr Function();
    TFVDExprNodePtr Aggregate();
    TFVDExprNodePtr Case();
    TFVDExprNodePtr Coalesce();
    TFVDExprNodePtr Cast();
    TFVDExprNodePtr LastAutoInc();

    TFVDExprNodePtr MakeComparison(TFVDDataOperator op, TFVDExprNodePtr left, TFVDExprNodePtr right);
    TFVDExprNodePtr MakeLike(bool negated, TFVDExprNodePtr value, TFVDExprNodePtr pattern, TFVDExprNodePtr escape);

    // Token helpers.
    const TToken& Take();
    bool IsWord(TReservedWord w, size_t ahead = 0) const;
    bool IsOperator(const char* op, size_t ahead = 0) const;
    bool IsType(TTokenType type, size_t ahead = 0) const;
    void ExpectWord(TReservedWord w);
    void ExpectType(TTokenType type, const char* shown);
    [[noreturn]] void Expected(const std::string& what) const;
    // "(" then a required first argument of the named function.
    void OpenArguments(const char* function);
    TFVDExprNodePtr RequiredArgument(const char* function);

    // Counts nested conditions and values so that a pathological text fails cleanly
    // instead of exhausting the stack.
    class NestingGuard {
    public:
        explicit NestingGuard(ExpressionParser& parser);
        ~NestingGuard() { --FParser.FDepth; }

    private:
        ExpressionParser& FParser;
    };

    TSQLCommand& FCommand;
    ExpressionParseOptions FOptions;
    int FDepth = 0;
};

// Gathers the AND-connected parts of a condition under one AND at the root.
TFVDExprNodePtr MoveAndNodesToRoot(TFVDExprNodePtr root);

}  // namespace fvd
