// The SQL lexer: token kinds and positions, parameters bound by value, errors with code, line and column.
#include "engine/access/expressions/Lexer.h"
#include "engine/storage/base/FVDException.h"

#include <gtest/gtest.h>

namespace fvd {
namespace {

// One expected token: its kind, its text as stored (quotes and brackets removed, doubled quotes
// undone), and the 1-based line and column of its first character, bracket or quote included.
struct Tok {
    TTokenType type;
    const char* text;
    int line, column;
};

// The count is asserted first, so the loop never reads past either vector; every message names the
// source and the token index.
void ExpectTokens(const TSQLCommand& c, const std::vector<Tok>& expected, const std::string& source) {
    ASSERT_EQ(c.Count(), expected.size()) << source;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(c.Tokens[i].TokenType, expected[i].type) << source << " #" << i;
        EXPECT_EQ(c.Tokens[i].Text, expected[i].text) << source << " #" << i;
        EXPECT_EQ(c.Tokens[i].LineNum, expected[i].line) << source << " #" << i;
        EXPECT_EQ(c.Tokens[i].ColumnNum, expected[i].column) << source << " #" << i;
    }
}

TEST(Lexer, TokenKindsPositionsAndComments) {
    // Inside backticks, \` stands for a backtick, so `a\`b` yields a`b, and '' inside quotes
    // yields one quote.
    std::string text =
        "select [Mon champ], `a\\`b`, 'it''s' -- comment\n"
        "  /* block\n comment */ x.y<=12.5e-3||1E2 <> -7 >= ( ) ;  Where";
    TFVDLexer lexer(text, nullptr, true);
    ASSERT_EQ(lexer.Commands().size(), 2u);
    ExpectTokens(lexer.Commands()[0],
                 {{tktReservedWord, "select", 1, 1}, {tktBracketedString, "Mon champ", 1, 8}, {tktComma, ",", 1, 19},
                  {tktBracketedString, "a`b", 1, 21}, {tktComma, ",", 1, 27}, {tktQuotedString, "it's", 1, 29},
                  {tktString, "x", 3, 13}, {tktDot, ".", 3, 14}, {tktString, "y", 3, 15}, {tktString, "<=", 3, 16},
                  {tktFloat, "12.5e-3", 3, 18}, {tktString, "||", 3, 25}, {tktFloat, "1E2", 3, 27},
                  {tktString, "<>", 3, 31}, {tktString, "-", 3, 34}, {tktInt, "7", 3, 35}, {tktString, ">=", 3, 37},
                  {tktLeftParenthesis, "(", 3, 40}, {tktRightParenthesis, ")", 3, 42}},
                 text);
    EXPECT_EQ(lexer.Commands()[0].Tokens[0].ReservedWord, rwSELECT);
    // "Where" opens the second command and is recognised as a reserved word despite its mixed
    // case.
    EXPECT_EQ(lexer.Commands()[1].Tokens[0].ReservedWord, rwWHERE);
    // The current command starts at -1; two NextCommand calls reach the two commands, and a third
    // returns false.
    EXPECT_EQ(lexer.CurrentCommandNumber(), -1);
    EXPECT_TRUE(lexer.NextCommand());
    EXPECT_TRUE(lexer.NextCommand());
    EXPECT_FALSE(lexer.NextCommand());
}

TEST(Lexer, ParametersAreBoundByValueWhenLexing) {
    TFVDSQLParams params;
    params.Add("Devise", TFVDVariant::Ansi("EUR"));
    params.Add("Param1", TFVDVariant::Int32(5));
    params.Add("Param2", TFVDVariant::Int32(6));
    params.Add("mon param", TFVDVariant::Logical(true));
    // Tokens: a(0) =(1) :DEVISE(2) and b in ((6) ?(7) ,(8) ?(9) ) and :'mon param'(12). :DEVISE
    // finds "Devise" regardless of case, each '?' takes the next ParamN in turn (5, then 6), and
    // the quoted form allows a name with a space.
    TFVDLexer lexer("a = :DEVISE and b in (?, ?) and :'mon param'", &params, false);
    const auto& t = lexer.Commands()[0].Tokens;
    ASSERT_EQ(t[2].TokenType, tktParameter);
    EXPECT_EQ(t[2].ParamValue.AsAnsiString(), "EUR");
    EXPECT_EQ(t[7].ParamValue.AsInteger(), 5);
    EXPECT_EQ(t[9].ParamValue.AsInteger(), 6);
    EXPECT_TRUE(t[12].ParamValue.AsBoolean());
    params.Add("Late", TFVDVariant::Int32(1));  // the tokens hold copies, not references
    EXPECT_EQ(t[2].ParamValue.AsAnsiString(), "EUR");
    // Text that looks like a parameter inside a string stays text.
    TFVDLexer quoted("x = ':Devise'", &params, false);
    // Token 2 follows x and =, and keeps its quotes' meaning, so no parameter lookup happens.
    EXPECT_EQ(quoted.Commands()[0].Tokens[2].TokenType, tktQuotedString);
}

TEST(Lexer, ErrorsCarryCodeLineAndColumn) {
    struct Case { const char* text; int code; const char* message; };
    const Case cases[] = {
        {"(a = 1", 30059, "Missing symbol ')' at line 1, column 1"},
        {"a = 1 and\n (b = (2)", 30059, "Missing symbol ')' at line 2, column 2"},
        {"a = 1)", 30060, "Unexpected symbol ')' found at line 1, column 6"},
        {"a = 'abc", 30061, "Unterminated string at line 1, column 5"},
        {"a = [abc", 30061, "Unterminated string at line 1, column 5"},
        {"a =\n 12x", 30062, "Invalid numeric symbol 'x' at line 2, column 4"},
        {"a = :Missing", 30358, "Value for parameter 'Missing' not found"},
        {"a = ? and b = ?", 30358, "Value for parameter 'Param2' not found"},
    };
    TFVDSQLParams params;
    params.Add("Param1", TFVDVariant::Int32(1));
    for (const auto& c : cases) {
        try {
            TFVDLexer lexer(c.text, &params, false);
            // This line is reached only if construction did not throw.
            ADD_FAILURE() << c.text;
        } catch (const EFVDException& e) {
            EXPECT_EQ(e.NativeCode(), c.code) << c.text;
            EXPECT_EQ(e.Message(), c.message) << c.text;
        }
    }
}

}  // namespace
}  // namespace fvd
