/*
 * Recursive-descent parser over the tokens of one lexed command; it reads at FCommand.CurrentToken
 * and advances it. Conditions descend ParseCondition (OR), Term (AND), Factor (NOT), Test (IS
 * TRUE/FALSE/UNKNOWN), Primary, Predicate. Values descend ParseValue, Additive, Multiplicative,
 * Unary, PrimaryValue, then literals, field references and the function forms. A null return means
 * "not this construct here", and several rules rewind CurrentToken to a saved index to try another
 * reading; real syntax errors throw EFVDException carrying a line and column. NestingGuard caps
 * the recursion depth, and MakeComparison and MakeLike rewrite some comparisons into IS NULL tests
 * or prefix comparisons that an index can serve.
 */
#include "engine/access/expressions/ExpressionParser.h"

#include "engine/access/expressions/ExprFunctions.h"
#include "engine/access/expressions/ExprLogic.h"
#include "engine/storage/base/FVDException.h"

#include <cctype>
#include <charconv>

namespace fvd {

namespace {

bool IsFieldNode(const TFVDExprNode* n) { return dynamic_cast<const TFVDExprNodeField*>(n) != nullptr; }
const TFVDExprNodeConst* AsConst(const TFVDExprNode* n) { return dynamic_cast<const TFVDExprNodeConst*>(n); }

// Constants whose comparison with a field follows two-valued logic.
bool IsTwoValuedConstant(const TFVDVariant& v) {
    // MakeComparison uses this: null, text and date-time constants compared with a field turn off
    // three-valued logic.
    TFVDBaseFieldType t = v.DataType();
    return v.IsNull() || IsStringType(t) || IsDateTimeType(t);
}

bool TwoDigitsAt(const std::string& s, size_t pos) {
    // Two ASCII digits at pos, with the bounds checked before either character is read.
    return pos + 2 <= s.size() && std::isdigit((unsigned char)s[pos]) && std::isdigit((unsigned char)s[pos + 1]);
}

// 'YYYY-MM-DD' exactly.
bool ReadIsoDate(const std::string& s, size_t pos, int32_t& day) {
    // Checks the layout only: digits at 0-1 and 2-3 (the year), '-' at 4, digits at 5-6, '-' at 7,
    // digits at 8-9. It needs only that ten characters remain, so callers check the exact length
    // themselves.
    if (pos + 10 > s.size() || !TwoDigitsAt(s, pos) || !TwoDigitsAt(s, pos + 2) || s[pos + 4] != '-' ||
        !TwoDigitsAt(s, pos + 5) || s[pos + 7] != '-' || !TwoDigitsAt(s, pos + 8))
        return false;
    // std::stoi cannot fail here because every character it reads has already been checked as a
    // digit.
    int y = std::stoi(s.substr(pos, 4)), m = std::stoi(s.substr(pos + 5, 2)), d = std::stoi(s.substr(pos + 8, 2));
    // Month and day ranges are validated before a day number is computed.
    if (!IsValidCivilDate(y, m, d)) return false;
    day = DayNumberFromCivil(y, m, d);
    return true;
}

// 'HH:MM:SS' exactly.
bool ReadIsoTime(const std::string& s, size_t pos, int32_t& ms) {
    // The time must end exactly at the end of the string, so TIME needs 8 characters and a
    // TIMESTAMP's time must close the text.
    if (pos + 8 != s.size() || !TwoDigitsAt(s, pos) || s[pos + 2] != ':' || !TwoDigitsAt(s, pos + 3) ||
        s[pos + 5] != ':' || !TwoDigitsAt(s, pos + 6))
        return false;
    int h = std::stoi(s.substr(pos, 2)), n = std::stoi(s.substr(pos + 3, 2)), sec = std::stoi(s.substr(pos + 6, 2));
    // Only upper bounds are needed, because two digits cannot be negative.
    if (h > 23 || n > 59 || sec > 59) return false;
    ms = MsFromClock(h, n, sec);
    return true;
}

}  // namespace

ExpressionParser::ExpressionParser(TSQLCommand& command, const ExpressionParseOptions& options)
    : FCommand(command), FOptions(options) {}

ExpressionParser::NestingGuard::NestingGuard(ExpressionParser& parser) : FParser(parser) {
    constexpr int kMaxDepth = 200;
    // The increment is undone before throwing, because a constructor that throws never runs its
    // destructor. The error points at the current token, or at the command's end when none is
    // left.
    if (++FParser.FDepth > kMaxDepth) {
        --FParser.FDepth;
        const TToken* t = FParser.Current();
        throw EFVDException(native::ExpressionTooDeeplyNested, t ? t->LineNum : FParser.FCommand.EndLine,
                            t ? t->ColumnNum : FParser.FCommand.EndColumn);
    }
}

// Token helpers ------------------------------------------------------------------------

bool ExpressionParser::IsNameToken(const TToken& t) {
    // Bracketed tokens are always names. Plain string tokens must start with a letter, '_', '$',
    // '#', '@' or a byte of 0x80 or above, which excludes tokens starting with a digit.
    if (t.TokenType == tktBracketedString) return true;
    if (t.TokenType != tktString || t.Text.empty()) return false;
    unsigned char c = (unsigned char)t.Text[0];
    return std::isalpha(c) || c == '_' || c == '$' || c == '#' || c == '@' || c >= 0x80;
}

bool ExpressionParser::AtEnd() const { return FCommand.CurrentToken >= FCommand.Tokens.size(); }

const TToken* ExpressionParser::Current() const { return AtEnd() ? nullptr : &FCommand.Tokens[FCommand.CurrentToken]; }

const TToken& ExpressionParser::Take() {
    // Take throws at the end of the command instead of reading past the token vector.
    if (AtEnd()) UnexpectedEnd();
    return FCommand.Tokens[FCommand.CurrentToken++];
}

bool ExpressionParser::IsWord(TReservedWord w, size_t ahead) const {
    // Looks ahead by the given number of tokens and gives false past the end.
    size_t i = FCommand.CurrentToken + ahead;
    return i < FCommand.Tokens.size() && FCommand.Tokens[i].Is(w);
}

bool ExpressionParser::IsOperator(const char* op, size_t ahead) const {
    size_t i = FCommand.CurrentToken + ahead;
    return i < FCommand.Tokens.size() && FCommand.Tokens[i].IsOperator(op);
}

bool ExpressionParser::IsType(TTokenType type, size_t ahead) const {
    size_t i = FCommand.CurrentToken + ahead;
    return i < FCommand.Tokens.size() && FCommand.Tokens[i].TokenType == type;
}

void ExpressionParser::UnexpectedEnd() const {
    throw EFVDException(native::UnexpectedEndSQLCommand_30063, FCommand.EndLine, FCommand.EndColumn);
}

void ExpressionParser::UnexpectedToken(const TToken& t) const {
    throw EFVDException(native::UnexpectedToken, t.Text, t.LineNum, t.ColumnNum);
}

void ExpressionParser::BooleanExpected() const {
    const TToken* t = Current();
    // At the end of the command UnexpectedEnd throws instead, so the dereference below only runs
    // when a token exists.
    if (!t) UnexpectedEnd();
    throw EFVDException(native::BooleanExpressionExpected, t->Text, t->LineNum, t->ColumnNum);
}

void ExpressionParser::Expected(const std::string& what) const {
    const TToken* t = Current();
    if (!t) UnexpectedEnd();
    throw EFVDException(native::TokenExpected, what, t->Text, t->LineNum, t->ColumnNum);
}

void ExpressionParser::ExpectWord(TReservedWord w) {
    if (!IsWord(w)) Expected(ReservedWordText(w));
    Take();
}

void ExpressionParser::ExpectType(TTokenType type, const char* shown) {
    if (!IsType(type)) Expected(shown);
    Take();
}

void ExpressionParser::OpenArguments(const char* function) {
    ExpectType(tktLeftParenthesis, "(");
    // An empty argument list, "()", is reported with the function's name at the ")" token.
    if (AtEnd() || IsType(tktRightParenthesis)) {
        const TToken* t = Current();
        if (!t) UnexpectedEnd();
        throw EFVDException(native::FunctionArgumentExpected, function, t->LineNum, t->ColumnNum);
    }
}

TFVDExprNodePtr ExpressionParser::RequiredArgument(const char* function) {
    // The position is captured before parsing, so a missing argument is reported where it should
    // have started.
    const TToken* t = Current();
    if (!t) UnexpectedEnd();
    TFVDExprNodePtr v = ParseValue();
    if (!v) throw EFVDException(native::FunctionArgumentExpected, function, t->LineNum, t->ColumnNum);
    return v;
}

// Conditions ---------------------------------------------------------------------------

TFVDExprNodePtr ExpressionParser::ParseCondition() {
    // Depth is guarded only here, in Factor's NOT branch and in ParseValue; every parenthesised
    // nesting passes through one of them.
    NestingGuard guard(*this);
    TFVDExprNodePtr left = Term();
    if (!left) return nullptr;
    // OR is left-associative: a OR b OR c becomes OR(OR(a, b), c). A missing operand after OR
    // throws instead of rewinding.
    while (IsWord(rwOR)) {
        Take();
        TFVDExprNodePtr right = Term();
        if (!right) BooleanExpected();
        auto node = std::make_unique<TFVDExprNodeBoolean>(doOR);
        node->Add(std::move(left));
        node->Add(std::move(right));
        left = std::move(node);
    }
    return left;
}

TFVDExprNodePtr ExpressionParser::Term() {
    // Term sits below ParseCondition, so AND binds tighter than OR.
    TFVDExprNodePtr left = Factor();
    if (!left) return nullptr;
    while (IsWord(rwAND)) {
        Take();
        TFVDExprNodePtr right = Factor();
        if (!right) BooleanExpected();
        // Builds nested binary ANDs; MoveAndNodesToRoot flattens them later for filters and WHERE
        // clauses.
        auto node = std::make_unique<TFVDExprNodeBoolean>(doAND);
        node->Add(std::move(left));
        node->Add(std::move(right));
        left = std::move(node);
    }
    return left;
}

TFVDExprNodePtr ExpressionParser::Factor() {
    if (!IsWord(rwNOT)) return Test();
    NestingGuard guard(*this);
    // When NOT is not followed by a condition, the NOT is un-consumed and null returned, so the
    // caller reports the error at the NOT.
    size_t saved = FCommand.CurrentToken;
    Take();
    TFVDExprNodePtr operand = Factor();  // NOT NOT x is x
    if (!operand) {
        FCommand.CurrentToken = saved;
        return nullptr;
    }
    auto node = std::make_unique<TFVDExprNodeBoolean>(doNOT);
    node->Add(std::move(operand));
    return node;
}

TFVDExprNodePtr ExpressionParser::Test() {
    TFVDExprNodePtr p = Primary();
    // Predicate has already consumed IS NULL and IS NOT NULL, so an IS reaching here must be
    // followed by an optional NOT and then TRUE, FALSE or UNKNOWN.
    if (!p || !IsWord(rwIS)) return p;
    Take();
    bool negated = false;
    if (IsWord(rwNOT)) {
        Take();
        negated = true;
    }
    TFVDExprNodeTruthTest::Truth truth;
    if (IsWord(rwTRUE)) truth = TFVDExprNodeTruthTest::Truth::True;
    else if (IsWord(rwFALSE)) truth = TFVDExprNodeTruthTest::Truth::False;
    else if (IsWord(rwUNKNOWN)) truth = TFVDExprNodeTruthTest::Truth::Unknown;
    else Expected("TRUE, FALSE or UNKNOWN");
    Take();
    return std::make_unique<TFVDExprNodeTruthTest>(std::move(p), truth, negated);
}

TFVDExprNodePtr ExpressionParser::Primary() {
    size_t saved = FCommand.CurrentToken;
    // Predicate may consume tokens and still return null, so the position is restored before each
    // alternative.
    if (TFVDExprNodePtr p = Predicate()) return p;
    FCommand.CurrentToken = saved;
    // A parenthesised condition such as (A = 1 OR B = 2). A value in parentheses, as in (A + 1) >
    // 2, has already been taken by Predicate through PrimaryValue.
    if (IsType(tktLeftParenthesis)) {
        Take();
        TFVDExprNodePtr c = ParseCondition();
        if (c && IsType(tktRightParenthesis)) {
            Take();
            return c;
        }
        FCommand.CurrentToken = saved;
    }
    // A value expression of logical type (a logical field, CASE...).
    TFVDExprNodePtr v = ParseValue();
    // Only a value of logical type can stand as a condition; anything else is rewound so that the
    // caller reports it.
    if (v && v->GetDataType() == bftLogical) return v;
    FCommand.CurrentToken = saved;
    return nullptr;
}

TFVDExprNodePtr ExpressionParser::ComparisonOperand() {
    // A parenthesised subquery is rejected, with the error pointing at SELECT.
    if (IsType(tktLeftParenthesis) && IsWord(rwSELECT, 1)) UnexpectedToken(FCommand.Tokens[FCommand.CurrentToken + 1]);
    return ParseValue();
}

TFVDExprNodePtr ExpressionParser::Predicate() {
    if (IsWord(rwEXISTS)) UnexpectedToken(*Current());  // subqueries belong to SQL statements
    TFVDExprNodePtr left = ComparisonOperand();
    if (!left) return nullptr;

    static const struct {
        const char* text;
        TFVDDataOperator op;
    } kComparisons[] = {{"=", doEQ}, {"<>", doNE}, {">", doGT}, {"<", doLT}, {">=", doGE}, {"<=", doLE}};
    for (const auto& c : kComparisons) {
        if (!IsOperator(c.text)) continue;
        Take();
        // Quantified comparisons (ALL, ANY, SOME) are rejected.
        if (IsWord(rwALL) || IsWord(rwANY) || IsWord(rwSOME)) UnexpectedToken(*Current());
        if (AtEnd()) UnexpectedEnd();
        // The right operand's first token is captured before parsing so that an error points at
        // it.
        const TToken& at = *Current();
        TFVDExprNodePtr right = ComparisonOperand();
        if (!right) UnexpectedToken(at);
        return MakeComparison(c.op, std::move(left), std::move(right));
    }

    bool negated = false;
    // NOT is consumed here only when LIKE, BETWEEN or IN follows it; otherwise it is left in
    // place.
    if (IsWord(rwNOT) && (IsWord(rwLIKE, 1) || IsWord(rwBETWEEN, 1) || IsWord(rwIN, 1))) {
        Take();
        negated = true;
    }
    if (IsWord(rwLIKE)) {
        Take();
        if (AtEnd()) UnexpectedEnd();
        const TToken& at = *Current();
        TFVDExprNodePtr pattern = ParseValue();
        if (!pattern) UnexpectedToken(at);
        TFVDExprNodePtr escape;
        if (IsWord(rwESCAPE)) {
            Take();
            if (AtEnd()) UnexpectedEnd();
            const TToken& e = *Current();
            escape = ParseValue();
            if (!escape) UnexpectedToken(e);
            // Only a constant escape is length-checked, and it must be exactly one character; an
            // escape that is not a constant is not checked here.
            if (const TFVDExprNodeConst* k = AsConst(escape.get()); k && k->Value.StrLen() != 1)
                throw EFVDException(native::InvalidEscapeCharacterLengthSingle, e.LineNum, e.ColumnNum);
        }
        return MakeLike(negated, std::move(left), std::move(pattern), std::move(escape));
    }
    if (IsWord(rwBETWEEN)) {
        Take();
        if (AtEnd()) UnexpectedEnd();
        const TToken& at = *Current();
        TFVDExprNodePtr low = ParseValue();
        if (!low) UnexpectedToken(at);
        // BETWEEN consumes its own AND here. In A BETWEEN 1 AND 5 AND B = 2, low stops before the
        // first AND because ParseValue does not read AND, and Term then takes the second AND.
        ExpectWord(rwAND);
        if (AtEnd()) UnexpectedEnd();
        const TToken& at2 = *Current();
        TFVDExprNodePtr high = ParseValue();
        if (!high) UnexpectedToken(at2);
        // The children are, in order, the tested value, the low bound and the high bound.
        auto node = std::make_unique<TFVDExprNodeBoolean>(negated ? doNOTBETWEEN : doBETWEEN);
        node->Add(std::move(left));
        node->Add(std::move(low));
        node->Add(std::move(high));
        return node;
    }
    if (IsWord(rwIN)) {
        Take();
        if (IsType(tktLeftParenthesis) && IsWord(rwSELECT, 1)) UnexpectedToken(FCommand.Tokens[FCommand.CurrentToken + 1]);
        ExpectType(tktLeftParenthesis, "(");
        // Child 0 is the tested value, followed by one child per list item in list order.
        auto node = std::make_unique<TFVDExprNodeBoolean>(negated ? doNOTIN : doIN);
        node->Add(std::move(left));
        while (true) {
            if (AtEnd()) UnexpectedEnd();
            const TToken& at = *Current();
            TFVDExprNodePtr item = ParseValue();
            if (!item) UnexpectedToken(at);
            node->Add(std::move(item));
            if (IsType(tktComma)) {
                Take();
                continue;
            }
            ExpectType(tktRightParenthesis, ")");
            break;
        }
        // Of the node kinds built in this method, only the IN node and the nodes from
        // MakeComparison and MakeLike take case-insensitivity from the options.
        node->FCaseInsensitive = FOptions.CaseInsensitive;
        return node;
    }
    // Looking ahead for NULL leaves IS TRUE, IS FALSE and IS UNKNOWN to Test.
    if (IsWord(rwIS) && (IsWord(rwNULL, 1) || (IsWord(rwNOT, 1) && IsWord(rwNULL, 2)))) {
        Take();
        bool notNull = IsWord(rwNOT);
        if (notNull) Take();
        // Consumes the NULL.
        Take();
        auto node = std::make_unique<TFVDExprNodeBoolean>(notNull ? doISNOTNULL : doISNULL);
        node->Add(std::move(left));
        return node;
    }
    // A logical constant or parameter standing alone.
    if (const TFVDExprNodeConst* k = AsConst(left.get()); k && k->Value.DataType() == bftLogical) return left;
    return nullptr;
}

TFVDExprNodePtr ExpressionParser::MakeComparison(TFVDDataOperator op, TFVDExprNodePtr left, TFVDExprNodePtr right) {
    // The left operand is preferred when both sides are fields, and the constant must be the other
    // operand.
    TFVDExprNode* fieldSide = IsFieldNode(left.get()) ? left.get() : IsFieldNode(right.get()) ? right.get() : nullptr;
    TFVDExprNodeConst* constSide = nullptr;
    if (fieldSide) {
        TFVDExprNode* other = fieldSide == left.get() ? right.get() : left.get();
        constSide = dynamic_cast<TFVDExprNodeConst*>(other);
    }
    bool threeValued = FOptions.ThreeValuedLogic;
    bool partial = false;
    if (fieldSide && constSide) {
        TFVDVariant& k = constSide->Value;
        TFVDBaseFieldType fieldType = fieldSide->GetDataType();
        // A wide constant against a narrow field compares as narrow text.
        if (IsNarrowStringType(fieldType) && IsWideStringType(k.DataType())) k.Cast(bftVarchar);
        // field = null text or date: IS NULL; field <> null: IS NOT NULL.
        if (k.IsNull() && (op == doEQ || op == doNE) && (IsStringType(k.DataType()) || IsDateTimeType(k.DataType()))) {
            auto node = std::make_unique<TFVDExprNodeBoolean>(op == doEQ ? doISNULL : doISNOTNULL);
            node->Add(fieldSide == left.get() ? std::move(left) : std::move(right));
            return node;
        }
        // Numeric and logical constants keep the three-valued setting from the options.
        if (IsTwoValuedConstant(k)) threeValued = false;
        // Filter mode: 'AB*' is every text starting with AB.
        if (FOptions.PartialKey && IsNarrowStringType(k.DataType()) && !k.RawBytes().empty() &&
            k.RawBytes().back() == '*' && constSide == right.get()) {
            std::string prefix = k.RawBytes().substr(0, k.RawBytes().size() - 1);
            k.SetNull(bftVarchar);
            k.SetAsAnsiString(prefix);
            partial = true;
        } else if (FOptions.PartialKey && IsWideStringType(k.DataType()) && !k.RawWide().empty() &&
                   k.RawWide().back() == u'*' && constSide == right.get()) {
            std::u16string prefix = k.RawWide().substr(0, k.RawWide().size() - 1);
            k.SetNull(bftWideVarchar);
            k.SetAsWideString(prefix);
            partial = true;
        }
    }
    auto node = std::make_unique<TFVDExprNodeComparison>(op, std::move(left), std::move(right), threeValued);
    node->FCaseInsensitive = FOptions.CaseInsensitive;
    node->FPartialKey = partial;
    return node;
}

TFVDExprNodePtr ExpressionParser::MakeLike(bool negated, TFVDExprNodePtr value, TFVDExprNodePtr pattern,
                                           TFVDExprNodePtr escape) {
    const TFVDExprNodeConst* k = AsConst(pattern.get());
    // The prefix rewrite needs no ESCAPE clause, a constant narrow-text pattern and a text-typed
    // value.
    if (!escape && k && IsNarrowStringType(k->Value.DataType()) && IsStringType(value->GetDataType())) {
        const std::string& p = k->Value.RawBytes();
        // 'prefix%' is a prefix comparison that an index can serve.
        if (p.size() > 1 && p.back() == '%' && p.find_first_of("%_") == p.size() - 1) {
            auto prefix = std::make_unique<TFVDExprNodeConst>(TFVDVariant::Ansi(p.substr(0, p.size() - 1)));
            // NOT LIKE 'AB%' becomes a partial <>, which IndexConditionsOf skips.
            auto node = std::make_unique<TFVDExprNodeComparison>(negated ? doNE : doEQ, std::move(value),
                                                                 std::move(prefix), false);
            node->FCaseInsensitive = FOptions.CaseInsensitive;
            node->FPartialKey = true;
            return node;
        }
    }
    // Children are the value, then the pattern, then the escape when one is given.
    auto node = std::make_unique<TFVDExprNodeBoolean>(negated ? doNOTLIKE : doLIKE);
    node->Add(std::move(value));
    node->Add(std::move(pattern));
    if (escape) node->Add(std::move(escape));
    node->FCaseInsensitive = FOptions.CaseInsensitive;
    return node;
}

// Values -------------------------------------------------------------------------------

TFVDExprNodePtr ExpressionParser::ParseValue() {
    NestingGuard guard(*this);
    // CASE and COALESCE are checked here and again in PrimaryValue, so they also work as operands
    // inside arithmetic.
    if (IsWord(rwCASE)) return Case();
    if (IsWord(rwCOALESCE)) return Coalesce();
    return Additive();
}

TFVDExprNodePtr ExpressionParser::Additive() {
    TFVDExprNodePtr left = Multiplicative();
    if (!left) return nullptr;
    // +, - and || share one precedence level and associate to the left: a || b + c becomes (a ||
    // b) + c.
    while (IsOperator("+") || IsOperator("-") || IsOperator("||")) {
        const TToken& op = Take();
        if (AtEnd()) UnexpectedEnd();
        const TToken& at = *Current();
        TFVDExprNodePtr right = Multiplicative();
        if (!right) UnexpectedToken(at);
        TFVDExprNodePtr node;
        if (op.Text == "||") node = std::make_unique<TFVDExprNodeStringFunction>(doCONCAT);
        else node = std::make_unique<TFVDExprNodeArithmetic>(op.Text == "+" ? doADD : doSUB);
        node->Add(std::move(left));
        node->Add(std::move(right));
        left = std::move(node);
    }
    return left;
}

TFVDExprNodePtr ExpressionParser::Multiplicative() {
    TFVDExprNodePtr left = Unary();
    if (!left) return nullptr;
    // Multiplicative sits below Additive, so * and / bind tighter than + and -.
    while (IsOperator("*") || IsOperator("/")) {
        const TToken& op = Take();
        if (AtEnd()) UnexpectedEnd();
        const TToken& at = *Current();
        TFVDExprNodePtr right = Unary();
        if (!right) UnexpectedToken(at);
        auto node = std::make_unique<TFVDExprNodeArithmetic>(op.Text == "*" ? doMUL : doDIV);
        node->Add(std::move(left));
        node->Add(std::move(right));
        left = std::move(node);
    }
    return left;
}

TFVDExprNodePtr ExpressionParser::Unary() {
    if (IsOperator("-") || IsOperator("+")) {
        bool minus = IsOperator("-");
        size_t saved = FCommand.CurrentToken;
        Take();
        // The sign applies to a PrimaryValue, not to another Unary, so a second sign right after
        // the first gives null after rewinding.
        TFVDExprNodePtr operand = PrimaryValue();
        if (!operand) {
            FCommand.CurrentToken = saved;
            return nullptr;
        }
        // A unary plus is dropped.
        if (!minus) return operand;
        // A negative literal stays a constant.
        if (auto* k = dynamic_cast<TFVDExprNodeConst*>(operand.get()); k && k->Value.IsNumericDataType()) {
            k->Value.InvertValue();
            return operand;
        }
        // Any other negated operand becomes a SUB node with a single child.
        auto node = std::make_unique<TFVDExprNodeArithmetic>(doSUB);
        node->Add(std::move(operand));
        return node;
    }
    return PrimaryValue();
}

TFVDExprNodePtr ExpressionParser::PrimaryValue() {
    const TToken* t = Current();
    if (!t) return nullptr;
    if (TFVDExprNodePtr lit = Literal()) return lit;
    if (IsNameToken(*t)) {
        // LASTAUTOINC is no reserved word (LAST_AUTOINC is): a name called like a function.
        if (t->TokenType == tktString && SameName(t->Text, "LASTAUTOINC") && IsType(tktLeftParenthesis, 1))
            return LastAutoInc();
        return FieldReference();
    }
    if (t->TokenType == tktLeftParenthesis) {
        // A parenthesised subquery is rejected, with the error pointing at SELECT.
        if (IsWord(rwSELECT, 1)) UnexpectedToken(FCommand.Tokens[FCommand.CurrentToken + 1]);
        size_t saved = FCommand.CurrentToken;
        Take();
        TFVDExprNodePtr v = ParseValue();
        // A value in parentheses must be closed by ")". Otherwise the position is rewound and null
        // returned, so that Primary can retry the text as a parenthesised condition.
        if (v && IsType(tktRightParenthesis)) {
            Take();
            return v;
        }
        FCommand.CurrentToken = saved;
        return nullptr;
    }
    // Operators, commas and other non-word tokens end the value.
    if (t->TokenType != tktReservedWord) return nullptr;
    if (IsWord(rwCOUNT) || IsWord(rwSUM) || IsWord(rwAVG) || IsWord(rwMIN) || IsWord(rwMAX)) return Aggregate();
    if (IsWord(rwCASE)) return Case();
    if (IsWord(rwCOALESCE)) return Coalesce();
    if (IsWord(rwCAST)) return Cast();
    // Any other reserved word is parsed as a function call.
    return Function();
}

TFVDExprNodePtr ExpressionParser::Literal() {
    const TToken& t = *Current();
    switch (t.TokenType) {
        case tktInt: {
            Take();
            int64_t v = 0;
            auto [p, ec] = std::from_chars(t.Text.data(), t.Text.data() + t.Text.size(), v);
            // A number that does not fit in 64 bits is read again as a long double and stored as a
            // double.
            if (ec != std::errc() || p != t.Text.data() + t.Text.size()) {  // beyond 64 bits
                long double f = 0;
                std::from_chars(t.Text.data(), t.Text.data() + t.Text.size(), f);
                return std::make_unique<TFVDExprNodeConst>(TFVDVariant::Double(double(f)));
            }
            // Values below 2147483647 become Int32 constants; 2147483647 and above become Int64.
            if (v < 2147483647) return std::make_unique<TFVDExprNodeConst>(TFVDVariant::Int32(int32_t(v)));
            return std::make_unique<TFVDExprNodeConst>(TFVDVariant::Int64(v));
        }
        case tktFloat: {
            Take();
            // For example, "1." is read as "1.0".
            std::string text = t.Text.back() == '.' ? t.Text + "0" : t.Text;  // "1." is 1.0
            double v = 0;
            auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec != std::errc() || p != text.data() + text.size())
                throw EFVDException(native::InvalidNumericSymbol, t.Text, t.LineNum, t.ColumnNum);
            return std::make_unique<TFVDExprNodeConst>(TFVDVariant::Double(v));
        }
        case tktQuotedString:
            Take();
            return std::make_unique<TFVDExprNodeConst>(TFVDVariant::Ansi(t.Text));
        case tktParameter:
            Take();
            // The constant takes the parameter value that the lexer stored on the token.
            return std::make_unique<TFVDExprNodeConst>(t.ParamValue);
        case tktReservedWord:
            break;
        default:
            return nullptr;
    }
    if (t.Is(rwTRUE) || t.Is(rwFALSE)) {
        Take();
        return std::make_unique<TFVDExprNodeConst>(TFVDVariant::Logical(t.Is(rwTRUE)));
    }
    if (t.Is(rwNULL)) {
        Take();
        // NULL becomes a constant typed as a 32-bit signed integer.
        return std::make_unique<TFVDExprNodeConst>(TFVDVariant(bftSignedInt32));
    }
    // DATE, TIME and TIMESTAMP make a typed literal only when a quoted string follows. Otherwise
    // Literal returns null, and PrimaryValue passes the word on to Function.
    if ((t.Is(rwDATE) || t.Is(rwTIME) || t.Is(rwTIMESTAMP)) && IsType(tktQuotedString, 1)) {
        Take();
        const TToken& s = Take();
        TFVDVariant v;
        int32_t day = 0, ms = 0;
        // DATE and TIMESTAMP read a date at position 0, while TIME skips the date.
        bool dateOk = t.Is(rwTIME) || ReadIsoDate(s.Text, 0, day);
        // DATE needs exactly 10 characters, in the form 'YYYY-MM-DD'.
        if (!dateOk || (t.Is(rwDATE) && s.Text.size() != 10))
            throw EFVDException(native::DateStringExpected, s.Text, s.LineNum, s.ColumnNum);
        if (t.Is(rwTIME) && !ReadIsoTime(s.Text, 0, ms))
            throw EFVDException(native::TimeStringExpected, s.Text, s.LineNum, s.ColumnNum);
        // TIMESTAMP needs exactly 19 characters, 'YYYY-MM-DD HH:MM:SS', with a space at index 10
        // and the time from index 11. The error shows the text after the date.
        if (t.Is(rwTIMESTAMP) && (s.Text.size() != 19 || s.Text[10] != ' ' || !ReadIsoTime(s.Text, 11, ms)))
            throw EFVDException(native::TimeStringExpected, s.Text.size() > 11 ? s.Text.substr(11) : std::string(),
                                s.LineNum, s.ColumnNum);
        if (t.Is(rwDATE)) v.SetAsFVDDate(day);
        else if (t.Is(rwTIME)) v.SetAsFVDTime(ms);
        else v.SetAsFVDDateTime({day, ms});
        return std::make_unique<TFVDExprNodeConst>(v);
    }
    return nullptr;
}

TFVDExprNodePtr ExpressionParser::FieldReference() {
    // A name followed by "(" is a call, not a field.
    if (IsType(tktLeftParenthesis, 1)) return nullptr;
    std::string table, name = Take().Text;
    // T.Name is read as a qualified name only when a name token follows the dot; otherwise the dot
    // is left unconsumed.
    if (IsType(tktDot) && Current() && FCommand.CurrentToken + 1 < FCommand.Tokens.size() &&
        IsNameToken(FCommand.Tokens[FCommand.CurrentToken + 1])) {
        Take();
        table = name;
        name = Take().Text;
    }
    auto node = std::make_unique<TFVDExprNodeField>(table, name);
    // The node is bound only when a source is given; default-value parsing passes none.
    if (FOptions.Source) node->AssignCursor(FOptions.Source);
    return node;
}

// AND gathering ------------------------------------------------------------------------

namespace {

void CollectAndParts(TFVDExprNodePtr node, std::vector<TFVDExprNodePtr>& parts) {
    // Descends through AND nodes and moves their children out in left-to-right order, so ((a AND
    // b) AND c) gives [a, b, c].
    if (node->Operator == doAND && dynamic_cast<TFVDExprNodeBoolean*>(node.get())) {
        for (auto& c : node->Children) CollectAndParts(std::move(c), parts);
        return;
    }
    parts.push_back(std::move(node));
}

}  // namespace

TFVDExprNodePtr MoveAndNodesToRoot(TFVDExprNodePtr root) {
    // Non-AND roots are returned unchanged, and ANDs nested under an OR or a NOT are left as they
    // are.
    if (!root || root->Operator != doAND || !dynamic_cast<TFVDExprNodeBoolean*>(root.get())) return root;
    std::vector<TFVDExprNodePtr> parts;
    CollectAndParts(std::move(root), parts);
    // A fresh AND node holds every gathered part as a direct child, which is the single level that
    // AndPartsOf splits.
    auto node = std::make_unique<TFVDExprNodeBoolean>(doAND);
    for (auto& p : parts) node->Add(std::move(p));
    return node;
}

}  // namespace fvd
