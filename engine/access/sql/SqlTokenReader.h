// Walks the tokens of one command for the statement parsers and raises their errors with
// the offending token's text, line and column; past the last token the error is "Unexpected
// end of SQL command" at the end of the text.
#pragma once

#include "engine/access/expressions/Lexer.h"

#include <string>

namespace fvd {

class TFVDSQLTokenReader {
public:
    explicit TFVDSQLTokenReader(TSQLCommand& command) : FCommand(command) {}

    TSQLCommand& Command() { return FCommand; }
    bool AtEnd() const { return FCommand.CurrentToken >= FCommand.Count(); }
    // nullptr past the end.
    const TToken* Peek(size_t ahead = 0) const;
    const TToken& Take();
    bool IsWord(TReservedWord w, size_t ahead = 0) const;
    bool IsOperator(const char* op, size_t ahead = 0) const;
    bool IsType(TTokenType type, size_t ahead = 0) const;
    // Takes the word when it is there.
    bool Skip(TReservedWord w);
    bool SkipType(TTokenType type);
    // A name of a table, field or alias: a plain word that is not reserved, or a bracketed one.
    bool IsName(size_t ahead = 0) const;
    // An alias may also be quoted.
    bool IsAlias(size_t ahead = 0) const;

    // "<format>" with the current token's text, line and column; the end of the command
    // gives code endCode "Unexpected end of SQL command found at line %d, column %d".
    [[noreturn]] void Fail(int code, const char* format, int endCode = 30063) const;
    // code "Token '%s' expected, but '%s' found at line %d, column %d".
    [[noreturn]] void FailExpected(int code, const std::string& what) const;
    void ExpectWord(TReservedWord w, int code);
    std::string TakeName(int code, const char* format);

private:
    TSQLCommand& FCommand;
};

}  // namespace fvd
