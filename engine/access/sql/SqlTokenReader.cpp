/*
 * Reads the tokens of one TSQLCommand through its CurrentToken index. Take, Skip and SkipType
 * advance it by one, while Peek and the Is tests only look ahead and answer nullptr or false past
 * the end, so parsers test first and take after. Fail and FailExpected always throw, placing the
 * error at the current token or, past the end, at the command's end line and column.
 */
#include "engine/access/sql/SqlTokenReader.h"

#include "engine/storage/base/FVDException.h"

#include <cctype>

namespace fvd {

// ahead counts from the current token; any index at or past Count() gives nullptr.
const TToken* TFVDSQLTokenReader::Peek(size_t ahead) const {
    size_t i = FCommand.CurrentToken + ahead;
    return i < FCommand.Count() ? &FCommand.Tokens[i] : nullptr;
}

const TToken& TFVDSQLTokenReader::Take() {
    // Taking past the end throws 30063 through Fail instead of reading outside the tokens.
    if (AtEnd()) Fail(30063, native::UnexpectedEndOfCommand);
    return FCommand.Tokens[FCommand.CurrentToken++];
}

bool TFVDSQLTokenReader::IsWord(TReservedWord w, size_t ahead) const {
    const TToken* t = Peek(ahead);
    return t && t->Is(w);
}

bool TFVDSQLTokenReader::IsOperator(const char* op, size_t ahead) const {
    const TToken* t = Peek(ahead);
    return t && t->IsOperator(op);
}

bool TFVDSQLTokenReader::IsType(TTokenType type, size_t ahead) const {
    const TToken* t = Peek(ahead);
    return t && t->TokenType == type;
}

bool TFVDSQLTokenReader::Skip(TReservedWord w) {
    if (!IsWord(w)) return false;
    ++FCommand.CurrentToken;
    return true;
}

bool TFVDSQLTokenReader::SkipType(TTokenType type) {
    if (!IsType(type)) return false;
    ++FCommand.CurrentToken;
    return true;
}

bool TFVDSQLTokenReader::IsName(size_t ahead) const {
    const TToken* t = Peek(ahead);
    if (!t) return false;
    if (t->TokenType == tktBracketedString) return true;
    if (t->TokenType != tktString || t->Text.empty()) return false;
    // A plain word is a name only if its first byte is a letter, an underscore or 0x80 and above,
    // so "2x" and an empty text are not names.
    unsigned char c = (unsigned char)t->Text[0];
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool TFVDSQLTokenReader::IsAlias(size_t ahead) const { return IsName(ahead) || IsType(tktQuotedString, ahead); }

void TFVDSQLTokenReader::Fail(int code, const NativeMessage& message, int endCode) const {
    const TToken* t = Peek();
    if (!t) throw EFVDException(endCode, native::UnexpectedEndOfCommand, FCommand.EndLine, FCommand.EndColumn);
    throw EFVDException(code, message, t->Text, t->LineNum, t->ColumnNum);
}

void TFVDSQLTokenReader::FailExpected(int code, const std::string& what) const {
    const TToken* t = Peek();
    if (!t) throw EFVDException(native::UnexpectedEndSQLCommand_30063, FCommand.EndLine, FCommand.EndColumn);
    throw EFVDException(code, native::TokenExpectedAt, what, t->Text, t->LineNum, t->ColumnNum);
}

void TFVDSQLTokenReader::ExpectWord(TReservedWord w, int code) {
    if (!Skip(w)) FailExpected(code, ReservedWordText(w));
}

std::string TFVDSQLTokenReader::TakeName(int code, const NativeMessage& message) {
    if (!IsName()) Fail(code, message);
    return Take().Text;
}

}  // namespace fvd
