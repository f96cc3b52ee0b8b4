// The function calls of the expression grammar: aggregates, CASE, COALESCE, CAST and the
// named functions with their argument forms.
#include "engine/access/expressions/ExprFunctions.h"
#include "engine/access/expressions/ExprNodeAggregated.h"
#include "engine/access/expressions/ExpressionParser.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

struct FunctionWord {
    TReservedWord word;
    TFVDDataOperator op;
};

const FunctionWord kNumericFunctions[] = {
    {rwABS, doABS}, {rwACOS, doACOS}, {rwASIN, doASIN}, {rwATAN, doATAN}, {rwCEIL, doCEIL}, {rwCOS, doCOS},
    {rwEXP, doEXP}, {rwFLOOR, doFLOOR}, {rwLOG, doLOG}, {rwSIGN, doSIGN}, {rwSIN, doSIN}, {rwSQR, doSQR},
    {rwSQRT, doSQRT}, {rwRAND, doRAND},
};

const FunctionWord kStringFunctions[] = {
    {rwUPPER, doUPPER}, {rwLOWER, doLOWER}, {rwTRIM, doTRIM}, {rwLTRIM, doLTRIM}, {rwRTRIM, doRTRIM},
};

const struct {
    TReservedWord word;
    TRoundMode mode;
} kRoundModes[] = {
    {rwHALFEVEN, TRoundMode::HALFEVEN}, {rwHALFPOS, TRoundMode::HALFPOS}, {rwHALFNEG, TRoundMode::HALFNEG},
    {rwHALFDOWN, TRoundMode::HALFDOWN}, {rwHALFUP, TRoundMode::HALFUP}, {rwRNDNEG, TRoundMode::RNDNEG},
    {rwRNDPOS, TRoundMode::RNDPOS}, {rwRNDDOWN, TRoundMode::RNDDOWN}, {rwRNDUP, TRoundMode::RNDUP},
};

}  // namespace

// Reads NAME(...) with the aggregate word already current. COUNT, SUM, AVG and MIN are matched
// explicitly and any other word falls through to doMAX. COUNT(*) is checked before DISTINCT, so
// COUNT(DISTINCT *) is not accepted. COUNT(*) becomes doCOUNTALL with no argument and distinct
// false.
TFVDExprNodePtr ExpressionParser::Aggregate() {
    const TToken& word = Take();
    TFVDDataOperator op = word.Is(rwCOUNT) ? doCOUNT : word.Is(rwSUM) ? doSUM : word.Is(rwAVG) ? doAVG
                                                     : word.Is(rwMIN) ? doMIN : doMAX;
    std::string name = ReservedWordText(word.ReservedWord);
    OpenArguments(name.c_str());
    if (op == doCOUNT && IsOperator("*")) {
        Take();
        ExpectType(tktRightParenthesis, ")");
        return std::make_unique<TFVDExprNodeAggregated>(doCOUNTALL, nullptr, false);
    }
    bool distinct = false;
    if (IsWord(rwDISTINCT)) {
        Take();
        distinct = true;
    }
    TFVDExprNodePtr arg = RequiredArgument(name.c_str());
    ExpectType(tktRightParenthesis, ")");
    return std::make_unique<TFVDExprNodeAggregated>(op, std::move(arg), distinct);
}

// The form is chosen by what follows CASE. A value before the first WHEN makes a simple CASE whose
// WHEN parts are values; otherwise each WHEN takes a condition. Children are added as operand
// (simple form only), then when/then pairs, then the optional ELSE value. For example, CASE x WHEN
// 1 THEN 'a' ELSE 'b' END yields children x, 1, 'a', 'b' with hasElse true.
TFVDExprNodePtr ExpressionParser::Case() {
    Take();  // CASE
    TFVDExprNodePtr operand;
    if (!IsWord(rwWHEN)) {
        if (AtEnd()) UnexpectedEnd();
        // The token is saved before parsing because a failed ParseValue returns nullptr and leaves
        // the position unchanged, so the error points where the value should have begun.
        const TToken& at = *Current();
        operand = ParseValue();
        if (!operand) UnexpectedToken(at);
    }
    bool simple = operand != nullptr;
    std::vector<TFVDExprNodePtr> parts;
    if (!IsWord(rwWHEN)) Expected("WHEN");
    while (IsWord(rwWHEN)) {
        Take();
        if (AtEnd()) UnexpectedEnd();
        const TToken& at = *Current();
        TFVDExprNodePtr when = simple ? ParseValue() : ParseCondition();
        // In a searched CASE a missing condition reports that a boolean was expected rather than
        // naming the token.
        if (!when) {
            if (simple) UnexpectedToken(at);
            BooleanExpected();
        }
        ExpectWord(rwTHEN);
        if (AtEnd()) UnexpectedEnd();
        const TToken& at2 = *Current();
        TFVDExprNodePtr then = ParseValue();
        if (!then) UnexpectedToken(at2);
        parts.push_back(std::move(when));
        parts.push_back(std::move(then));
    }
    bool hasElse = IsWord(rwELSE);
    if (hasElse) {
        Take();
        if (AtEnd()) UnexpectedEnd();
        const TToken& at = *Current();
        TFVDExprNodePtr otherwise = ParseValue();
        if (!otherwise) UnexpectedToken(at);
        parts.push_back(std::move(otherwise));
    }
    ExpectWord(rwEND);
    auto node = std::make_unique<TFVDExprNodeCase>(simple ? TFVDExprNodeCase::Kind::Simple
                                                          : TFVDExprNodeCase::Kind::Searched, hasElse);
    // The case-insensitivity option is copied onto the node so that it applies to the comparisons
    // of a simple CASE.
    node->FCaseInsensitive = FOptions.CaseInsensitive;
    if (operand) node->Add(std::move(operand));
    for (auto& p : parts) node->Add(std::move(p));
    return node;
}

// COALESCE(a, b, ...) is built as a CASE node of the Coalesce kind, with each argument as one
// child. An empty list fails with its own error at the position of the COALESCE word.
TFVDExprNodePtr ExpressionParser::Coalesce() {
    const TToken& word = Take();
    ExpectType(tktLeftParenthesis, "(");
    if (IsType(tktRightParenthesis))
        throw EFVDException(native::CoalesceArgumentsMissing, word.LineNum, word.ColumnNum);
    auto node = std::make_unique<TFVDExprNodeCase>(TFVDExprNodeCase::Kind::Coalesce, false);
    while (true) {
        node->Add(RequiredArgument("COALESCE"));
        if (IsType(tktComma)) {
            Take();
            continue;
        }
        ExpectType(tktRightParenthesis, ")");
        return node;
    }
}

// CAST(value AS type), where the type name is any token mapped through AdvancedTypeFromName and
// then BaseTypeOf. A name that gives bftUnknown fails with the name in the message. CAST(x AS
// VARCHAR(20)) therefore needs both closing parentheses: the size one and the CAST one.
TFVDExprNodePtr ExpressionParser::Cast() {
    Take();
    OpenArguments("CAST");
    TFVDExprNodePtr value = RequiredArgument("CAST");
    ExpectWord(rwAS);
    if (AtEnd()) UnexpectedEnd();
    const TToken& typeToken = Take();
    TFVDBaseFieldType type = BaseTypeOf(AdvancedTypeFromName(typeToken.Text));
    if (type == bftUnknown) throw EFVDException(native::CannotConvertExpression, typeToken.Text);
    if (IsType(tktLeftParenthesis)) {  // a size, as in VARCHAR(20), has no effect on the value
        Take();
        ExpectType(tktInt, "size");
        ExpectType(tktRightParenthesis, ")");
    }
    ExpectType(tktRightParenthesis, ")");
    return std::make_unique<TFVDExprNodeCast>(std::move(value), type);
}

// Matches the current reserved word against the function forms. It peeks rather than takes, so a
// word that is no function returns nullptr from the default case with the token unchanged.
TFVDExprNodePtr ExpressionParser::Function() {
    const TToken& word = *Current();
    TReservedWord w = word.ReservedWord;
    std::string name = ReservedWordText(w);

    // Functions without arguments.
    if (w == rwSYSDATE || w == rwNOW || w == rwCURRENT_TIMESTAMP || w == rwCURRENT_DATE || w == rwCURRENT_TIME ||
        w == rwROWNUM) {
        Take();
        // The empty "()" is optional and is consumed only when both tokens follow at once.
        // SYSDATE, NOW and CURRENT_TIMESTAMP all become doSYSDATE.
        if (IsType(tktLeftParenthesis) && IsType(tktRightParenthesis, 1)) {
            Take();
            Take();
        }
        TFVDDataOperator op = w == rwCURRENT_DATE ? doCURRENT_DATE : w == rwCURRENT_TIME ? doCURRENT_TIME
                              : w == rwROWNUM ? doROWNUM : doSYSDATE;
        auto node = std::make_unique<TFVDExprNodeSystem>(op);
        // The node is bound to the field source given in the options, which may be null.
        node->AssignCursor(FOptions.Source);
        return node;
    }

    // The tables are searched in order. Each matching entry builds a one-argument node with the
    // operator from the table.
    for (const auto& f : kNumericFunctions) {
        if (w != f.word) continue;
        Take();
        OpenArguments(name.c_str());
        auto node = std::make_unique<TFVDExprNodeArithmetic>(f.op);
        node->Add(RequiredArgument(name.c_str()));
        ExpectType(tktRightParenthesis, ")");
        return node;
    }
    for (const auto& f : kStringFunctions) {
        if (w != f.word) continue;
        Take();
        OpenArguments(name.c_str());
        auto node = std::make_unique<TFVDExprNodeStringFunction>(f.op);
        node->Add(RequiredArgument(name.c_str()));
        ExpectType(tktRightParenthesis, ")");
        return node;
    }

    switch (w) {
        case rwPOWER: {
            Take();
            OpenArguments("POWER");
            auto node = std::make_unique<TFVDExprNodeArithmetic>(doPOWER);
            node->Add(RequiredArgument("POWER"));
            // POWER needs exactly two arguments. A missing comma raises CommaExpected at the token
            // found there, or UnexpectedEnd at the end of the text.
            if (!IsType(tktComma)) {
                const TToken* t = Current();
                if (!t) UnexpectedEnd();
                throw EFVDException(native::CommaExpected, t->LineNum, t->ColumnNum);
            }
            Take();
            node->Add(RequiredArgument("POWER"));
            ExpectType(tktRightParenthesis, ")");
            return node;
        }
        // ROUND takes one, two or three arguments. The third is not a child: it must be one of the
        // round-mode words and is stored in FRoundMode, as in ROUND(x, 2, HALFUP).
        case rwROUND: {
            Take();
            OpenArguments("ROUND");
            auto node = std::make_unique<TFVDExprNodeArithmetic>(doROUND);
            node->Add(RequiredArgument("ROUND"));
            if (IsType(tktComma)) {
                Take();
                node->Add(RequiredArgument("ROUND"));
                if (IsType(tktComma)) {
                    Take();
                    bool found = false;
                    // Every mode is tested against the same current token, so at most one can
                    // match. The single Take after the loop consumes that word.
                    for (const auto& m : kRoundModes)
                        if (IsWord(m.word)) {
                            node->FRoundMode = m.mode;
                            found = true;
                        }
                    if (!found) Expected("HALFEVEN, HALFPOS, HALFNEG, HALFDOWN, HALFUP, RNDNEG, RNDPOS, RNDDOWN or RNDUP");
                    Take();
                }
            }
            ExpectType(tktRightParenthesis, ")");
            return node;
        }
        case rwLENGTH: case rwCHAR_LENGTH: case rwCHARACTER_LENGTH: {
            Take();
            OpenArguments(name.c_str());
            auto node = std::make_unique<TFVDExprNodeStringFunction>(doLENGTH);
            node->Add(RequiredArgument(name.c_str()));
            ExpectType(tktRightParenthesis, ")");
            return node;
        }
        case rwPOS: case rwPOSITION: {
            Take();
            OpenArguments(name.c_str());
            auto node = std::make_unique<TFVDExprNodeStringFunction>(doPOS);
            // The part is read without IN, which would otherwise start a predicate.
            node->Add(RequiredArgument(name.c_str()));
            // IN and the comma are accepted interchangeably, so POS(a IN b) and POS(a, b) build
            // the same node.
            if (IsWord(rwIN) || IsType(tktComma)) Take();
            else Expected(", or IN");
            node->Add(RequiredArgument(name.c_str()));
            ExpectType(tktRightParenthesis, ")");
            return node;
        }
        case rwSUBSTRING: {
            Take();
            OpenArguments("SUBSTRING");
            auto node = std::make_unique<TFVDExprNodeStringFunction>(doSUBSTRING);
            node->Add(RequiredArgument("SUBSTRING"));
            // The separator chosen after the first argument fixes the form. FROM must be followed
            // by FOR, and a comma by another comma. So SUBSTRING(s FROM 2, 3) leaves the comma
            // unconsumed and fails at the closing-parenthesis check.
            bool sqlForm = IsWord(rwFROM);
            if (sqlForm || IsType(tktComma)) Take();
            else Expected("FROM");
            node->Add(RequiredArgument("SUBSTRING"));
            if ((sqlForm && IsWord(rwFOR)) || (!sqlForm && IsType(tktComma))) {
                Take();
                node->Add(RequiredArgument("SUBSTRING"));
            }
            ExpectType(tktRightParenthesis, ")");
            return node;
        }
        case rwTODATE: case rwTOSTRING: {
            Take();
            OpenArguments(name.c_str());
            auto node = std::make_unique<TFVDExprNodeDateFunction>(w == rwTODATE ? doTODATE : doTOSTRING);
            node->Add(RequiredArgument(name.c_str()));
            // The format is a quoted string literal stored in FFormat rather than as a child. It
            // is optional for TOSTRING but required for TODATE.
            if (IsType(tktComma)) {
                Take();
                if (!IsType(tktQuotedString)) {
                    const TToken* t = Current();
                    if (!t) UnexpectedEnd();
                    throw EFVDException(native::FunctionStringArgumentExpected, name, t->Text, t->LineNum,
                                        t->ColumnNum);
                }
                node->FFormat.emplace(Take().Text);
            } else if (w == rwTODATE) {
                Expected(",");
            }
            ExpectType(tktRightParenthesis, ")");
            return node;
        }
        case rwEXTRACT: {
            Take();
            OpenArguments("EXTRACT");
            using Part = TFVDExprNodeDateFunction::Part;
            auto node = std::make_unique<TFVDExprNodeDateFunction>(doEXTRACT);
            // The part word is recorded in FPart and then consumed by the Take below, as in
            // EXTRACT(YEAR FROM d).
            if (IsWord(rwYEAR)) node->FPart = Part::Year;
            else if (IsWord(rwMONTH)) node->FPart = Part::Month;
            else if (IsWord(rwDAY)) node->FPart = Part::Day;
            else if (IsWord(rwHOUR)) node->FPart = Part::Hour;
            else if (IsWord(rwMINUTE)) node->FPart = Part::Minute;
            else if (IsWord(rwSECOND)) node->FPart = Part::Second;
            else Expected("YEAR, MONTH, DAY, HOUR, MINUTE or SECOND");
            Take();
            ExpectWord(rwFROM);
            node->Add(RequiredArgument("EXTRACT"));
            ExpectType(tktRightParenthesis, ")");
            return node;
        }
        case rwLAST_AUTOINC:
            return LastAutoInc();
        case rwMIMETOBIN: {
            Take();
            OpenArguments("MIMETOBIN");
            const TToken& arg = *Current();
            if (arg.TokenType != tktQuotedString)
                throw EFVDException(native::FunctionStringArgumentExpected, "MIMETOBIN", arg.Text, arg.LineNum,
                                    arg.ColumnNum);
            Take();
            ExpectType(tktRightParenthesis, ")");
            // The quoted text becomes an Ansi constant wrapped in a blob node. The argument is not
            // parsed as a general value.
            return std::make_unique<TFVDExprNodeBlob>(std::make_unique<TFVDExprNodeConst>(TFVDVariant::Ansi(arg.Text)));
        }
        default:
            return nullptr;
    }
}

// Reads LASTAUTOINC(table [MEMORY], field). Both names may be plain, bracketed, backquoted or
// quoted. The optional MEMORY word after the table name sets FMemory, and the finished node is
// bound to the field source.
TFVDExprNodePtr ExpressionParser::LastAutoInc() {
    Take();
    OpenArguments("LASTAUTOINC");
    auto node = std::make_unique<TFVDExprNodeSystem>(doLASTAUTOINC);
    if (!IsNameToken(*Current()) && !IsType(tktQuotedString)) Expected("table name");
    node->FTableName = Take().Text;
    if (IsWord(rwMEMORY)) {
        Take();
        node->FMemory = true;
    }
    ExpectType(tktComma, ",");
    if (AtEnd()) UnexpectedEnd();
    if (!IsNameToken(*Current()) && !IsType(tktQuotedString)) Expected("field name");
    node->FFieldName = Take().Text;
    ExpectType(tktRightParenthesis, ")");
    node->AssignCursor(FOptions.Source);
    return node;
}

}  // namespace fvd
