// Walks the tokens of one command for the statement parsers and raises their errors with
// the offending token's text, line and column; past the last token the error is "Unexpected
// end of SQL command" at the end of the text.
#pragma once

#include <string>

#include "engine/access/expressions/Lexer.h"
#include "engine/storage/base/NativeErrors.h"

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

    // The message with the current token's text, line and column; the end of the command
    // gives code endCode with native::UnexpectedEndOfCommand.
    [[noreturn]] void Fail(int code, const NativeMessage& message, int endCode = 30063) const;
    // code with native::TokenExpectedAt.
    [[noreturn]] void FailExpected(int code, const std::string& what) const;
    void ExpectWord(TReservedWord w, int code);
    std::string TakeName(int code, const NativeMessage& message);

private:
    TSQLCommand& FCommand;
};

}  // namespace fvd
