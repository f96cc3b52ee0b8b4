/*
 * Splits a text into commands of tokens in a single pass run by the constructor, using a line- and
 * column-tracking cursor. Semicolons end commands, empty commands are dropped, and parentheses
 * must balance within each command. Parameters written as ":name", ":'name'", ":[name]" or "?" are
 * looked up in the given parameter list and bound as they are read. Comments and whitespace are
 * skipped. NextCommand then walks the stored commands from the index -1.
 */
#include "engine/access/expressions/Lexer.h"

#include "engine/storage/base/FVDException.h"

#include <charconv>
#include <cstdlib>

namespace fvd {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordChar(char c) {
    // Bytes of 0x80 and above count as word characters, so multibyte UTF-8 letters stay inside one
    // name.
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '$' || c == '#' || c == '@' || (unsigned char)c >= 0x80;
}

// Walks the text keeping the line and column of the current character.
class Cursor {
public:
    explicit Cursor(const std::string& text) : FText(text) {}
    bool AtEnd() const { return FPos >= FText.size(); }
    char Peek(size_t ahead = 0) const { return FPos + ahead < FText.size() ? FText[FPos + ahead] : '\0'; }
    char Next() {
        char c = FText[FPos++];
        if (c == '\n' || (c == '\r' && Peek() != '\n')) {
            ++FLine;
            FColumn = 1;
        } else if (c != '\r') {
            ++FColumn;
        }
        return c;
    }
    int Line() const { return FLine; }
    int Column() const { return FColumn; }

private:
    const std::string& FText;
    size_t FPos = 0;
    int FLine = 1;
    int FColumn = 1;
};

}  // namespace

// Each single quote is doubled inside the surrounding quotes, so it's becomes 'it''s'.
std::string QuotedLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

TFVDLexer::TFVDLexer(const std::string& text, const TFVDSQLParams* params, bool noParameters)
    : FText(text), FParams(params), FNoParameters(noParameters) {
    Tokenize();
}

bool TFVDLexer::NextCommand() {
    // With two commands, the first two calls move to 0 and then 1 and return true. The third
    // returns false and leaves the index at 1.
    if (FCurrentCommand + 1 >= int(FCommands.size())) return false;
    ++FCurrentCommand;
    return true;
}

void TFVDLexer::Tokenize() {
    Cursor cur(FText);
    TSQLCommand command;
    std::vector<std::pair<int, int>> openParens;
    int positional = 0;

    auto endCommand = [&]() {
        // An unclosed parenthesis is reported at the innermost one still open.
        if (!openParens.empty())
            throw EFVDException(native::MissingClosingParenthesis_30059, openParens.back().first,
                                openParens.back().second);
        command.EndLine = cur.Line();
        command.EndColumn = cur.Column();
        // A command with no tokens, as from ";;" or a trailing ";", is not stored.
        if (!command.Tokens.empty()) FCommands.push_back(std::move(command));
        command = TSQLCommand();
    };

    auto bindParameter = [&](TToken& tok, const std::string& name) {
        // An unknown name, or any name when no parameter list was given, throws. The token keeps
        // the name as its text along with a copy of the value.
        const TFVDSQLParam* p = FParams ? FParams->GetParamByName(name) : nullptr;
        if (!p) throw EFVDException(native::ParameterValueNotFound, name);
        tok.TokenType = tktParameter;
        tok.Text = name;
        tok.ParamValue = p->Value;
    };

    // Text between quotes; a doubled closing quote stands for one.
    auto quoted = [&](char close, int line, int col) {
        // Only quote characters double to escape themselves. A bracketed name ends at its first
        // ']'. An unterminated string is reported at its opening quote.
        std::string text;
        while (true) {
            if (cur.AtEnd()) throw EFVDException(native::UnterminatedString, line, col);
            char c = cur.Next();
            if (c == close) {
                if (close != ']' && cur.Peek() == close) {
                    text += cur.Next();
                    continue;
                }
                return text;
            }
            text += c;
        }
    };

    while (!cur.AtEnd()) {
        char c = cur.Peek();
        // Every byte up to and including the space character, control characters too, is skipped
        // as whitespace.
        if ((unsigned char)c <= ' ') {
            cur.Next();
            continue;
        }
        if (c == '-' && cur.Peek(1) == '-') {
            while (!cur.AtEnd() && cur.Peek() != '\n' && cur.Peek() != '\r') cur.Next();
            continue;
        }
        // An unterminated block comment consumes the rest of the text without an error.
        if (c == '/' && cur.Peek(1) == '*') {
            cur.Next();
            cur.Next();
            while (!cur.AtEnd() && !(cur.Peek() == '*' && cur.Peek(1) == '/')) cur.Next();
            if (!cur.AtEnd()) {
                cur.Next();
                cur.Next();
            }
            continue;
        }
        if (c == ';') {
            cur.Next();
            endCommand();
            continue;
        }

        TToken tok;
        tok.LineNum = cur.Line();
        tok.ColumnNum = cur.Column();

        if (c == '\'' || c == '"') {
            cur.Next();
            tok.TokenType = tktQuotedString;
            tok.Text = quoted(c, tok.LineNum, tok.ColumnNum);
        } else if (c == '[') {
            cur.Next();
            tok.TokenType = tktBracketedString;
            tok.Text = quoted(']', tok.LineNum, tok.ColumnNum);
        } else if (c == '`') {
            cur.Next();
            // A backquoted name is a name whatever it holds, never a reserved word or an
            // operator: it is kept with the bracketed names.
            tok.TokenType = tktBracketedString;
            while (true) {
                if (cur.AtEnd()) throw EFVDException(native::UnterminatedString, tok.LineNum, tok.ColumnNum);
                char d = cur.Next();
                if (d == '`') break;
                // A backslash takes the next character literally, so an escaped backquote stays in
                // the name.
                if (d == '\\' && !cur.AtEnd()) d = cur.Next();
                tok.Text += d;
            }
        } else if (IsDigit(c)) {
            tok.TokenType = tktInt;
            while (true) {
                char d = cur.Peek();
                if (IsDigit(d)) {
                    tok.Text += cur.Next();
                } else if (d == '.' && tok.TokenType == tktInt) {
                    tok.TokenType = tktFloat;
                    tok.Text += cur.Next();
                } else if ((d == 'E' || d == 'e') && tok.Text.find_first_of("eE") == std::string::npos) {
                    tok.TokenType = tktFloat;
                    tok.Text += cur.Next();
                    if (cur.Peek() == '+' || cur.Peek() == '-') tok.Text += cur.Next();
                } else if (IsLetter(d) || d == '_') {
                    throw EFVDException(native::InvalidNumericSymbol, std::string(1, d), cur.Line(), cur.Column());
                } else {
                    break;
                }
            }
        } else if (c == ':' && !FNoParameters && cur.Peek(1) != '\0' && (unsigned char)cur.Peek(1) > ' ') {
            cur.Next();
            std::string name;
            char q = cur.Peek();
            if (q == '\'' || q == '"') {
                cur.Next();
                name = quoted(q, tok.LineNum, tok.ColumnNum);
            } else if (q == '[') {
                cur.Next();
                name = quoted(']', tok.LineNum, tok.ColumnNum);
            } else {
                while (IsWordChar(cur.Peek())) name += cur.Next();
            }
            bindParameter(tok, name);
        } else if (c == '?' && !FNoParameters) {
            cur.Next();
            // The positional counter is not reset between commands, so '?' marks are numbered
            // Param1, Param2 and so on across the whole text.
            bindParameter(tok, "Param" + std::to_string(++positional));
        } else if (IsWordChar(c)) {
            while (IsWordChar(cur.Peek())) tok.Text += cur.Next();
            tok.ReservedWord = ReservedWordOf(tok.Text);
            tok.TokenType = tok.ReservedWord == rwNone ? tktString : tktReservedWord;
        } else {
            cur.Next();
            tok.Text = std::string(1, c);
            char d = cur.Peek();
            // Only ||, <=, <> and >= combine into one token. Other characters, such as "!=",
            // become separate single-character tokens.
            if ((c == '|' && d == '|') || (c == '<' && (d == '=' || d == '>')) || (c == '>' && d == '=')) tok.Text += cur.Next();
            switch (c) {
                case '(':
                    tok.TokenType = tktLeftParenthesis;
                    openParens.emplace_back(tok.LineNum, tok.ColumnNum);
                    break;
                case ')':
                    if (openParens.empty())
                        throw EFVDException(native::UnexpectedClosingParenthesis, tok.LineNum, tok.ColumnNum);
                    openParens.pop_back();
                    tok.TokenType = tktRightParenthesis;
                    break;
                case ',': tok.TokenType = tktComma; break;
                case '.': tok.TokenType = tktDot; break;
                default: tok.TokenType = tktString; break;
            }
        }
        command.Tokens.push_back(std::move(tok));
    }
    // The last command needs no closing ';', and its parentheses are checked here.
    endCommand();
}

}  // namespace fvd
