// The lexer of filters, conditions and SQL text: splits the text into commands (at ";") of
// tokens carrying their line and column (from 1). Parentheses, strings and numbers are
// checked as each command ends, so an unbalanced text fails here, before any parsing.
// Parameters are bound by value while lexing: a parameter token carries a copy of its value.
#pragma once

#include <string>
#include <vector>

#include "engine/access/expressions/ReservedWords.h"
#include "engine/access/values/SQLParams.h"
#include "engine/access/values/Variant.h"

namespace fvd {

enum TTokenType {
    tktNone, tktString, tktQuotedString, tktBracketedString, tktInt, tktFloat, tktReservedWord,
    tktParameter, tktLeftParenthesis, tktRightParenthesis, tktComma, tktDot,
};

struct TToken {
    TTokenType TokenType = tktNone;
    TReservedWord ReservedWord = rwNone;
    std::string Text;
    TFVDVariant ParamValue;
    int LineNum = 1;
    int ColumnNum = 1;
    bool IsOperator(const char* op) const { return TokenType == tktString && Text == op; }
    bool Is(TReservedWord w) const { return TokenType == tktReservedWord && ReservedWord == w; }
};

struct TSQLCommand {
    std::vector<TToken> Tokens;
    size_t CurrentToken = 0;
    // Where the text after the last token ends, for "unexpected end" messages.
    int EndLine = 1;
    int EndColumn = 1;
    size_t Count() const { return Tokens.size(); }
};

// A text as a quoted literal of this language ('O''Brien'): callers that build a filter
// or a statement from data use it so that the data can never change what the text says.
std::string QuotedLiteral(const std::string& text);

class TFVDLexer {
public:
    // params may be null; with noParameters set ":" and "?" are ordinary characters.
    TFVDLexer(const std::string& text, const TFVDSQLParams* params, bool noParameters);

    std::vector<TSQLCommand>& Commands() { return FCommands; }
    // Moves to the next command; false after the last. The current command is -1 before.
    bool NextCommand();
    TSQLCommand& CurrentCommand() { return FCommands.at(size_t(FCurrentCommand)); }
    int CurrentCommandNumber() const { return FCurrentCommand; }

private:
    void Tokenize();

    std::string FText;
    const TFVDSQLParams* FParams;
    bool FNoParameters;
    std::vector<TSQLCommand> FCommands;
    int FCurrentCommand = -1;
};

}  // namespace fvd
