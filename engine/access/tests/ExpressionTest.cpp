// Filters and expressions: their logic with nulls, operators and
// functions, parse and evaluation errors, and hostile texts.
#include "engine/access/expressions/Expression.h"
#include "engine/access/expressions/ExprLogic.h"
#include "engine/storage/base/FVDException.h"
#include "engine/access/tests/RecordSource.h"

#include <gtest/gtest.h>

namespace fvd {
namespace {

using testing::RecordSource;

// Currencies declares one column for each type the tests need. Every test starts from a fresh
// source and sets only the columns it reads, so the declared types decide how values compare and
// combine: X is a 32-bit integer, Vn1 a double, Memo a clob and Actif a logical.
RecordSource Currencies() {
    RecordSource r;
    r.Declare("Devise1", bftVarchar).Declare("Devise2", bftVarchar).Declare("Code", bftVarchar)
        .Declare("Vn1", bftDouble).Declare("Lib", bftVarchar).Declare("Nom", bftVarchar).Declare("X", bftSignedInt32)
        .Declare("Dt", bftDate).Declare("Actif", bftLogical).Declare("Memo", bftClob).Declare("N", bftSignedInt16);
    return r;
}

// Filter parses the text as a filter over r and evaluates it against r's current values in one
// step. Parse errors surface as exceptions, which lets callers wrap it in EXPECT_THROW. A fresh
// expression per call means no state carries over between cases.
bool Filter(RecordSource& r, const std::string& text, bool partial = true, bool ci = false) {
    TFVDExpression e;
    e.ParseForFilter(&r, text, partial, ci);
    return e.GetResult();
}

// The value of a value expression as text; "NULL" for null.
std::string Eval(RecordSource& r, const std::string& text) {
    // The lexer gets no parameter list because these texts have none. NextCommand must run before
    // parsing so that the lexer has a current command to read tokens from.
    TFVDLexer lexer(text, nullptr, true);
    lexer.NextCommand();
    TFVDExpression e;
    e.ParseForValueExpression(&r, lexer);
    // Requires the value parser to have consumed every token. A text that stops parsing early,
    // with tokens left over, then fails here instead of passing quietly on its prefix.
    EXPECT_EQ(lexer.CurrentCommand().CurrentToken, lexer.CurrentCommand().Count()) << text;
    const TFVDVariant& v = e.GetValue();
    // Null is written as "NULL" so that expected tables can mix nulls with values. Non-null values
    // go through AsAnsiString, which gives the comma decimals and day/month/year dates seen in the
    // expected strings.
    return v.IsNull() ? "NULL" : v.AsAnsiString();
}

TEST(Filter, CurrencyPairsAndNullsFollowTheirLogic) {
    RecordSource r = Currencies();
    struct Row { const char* d1; const char* d2; bool matches; };
    // Only the first row matches. A null Devise1 and a lowercase "eur" both fail the default,
    // case-sensitive compare.
    const Row rows[] = {{"EUR", "USD", true}, {"EUR", "EUR", false}, {"USD", "USD", false}, {nullptr, "USD", false},
                        {"eur", "USD", false}};
    for (const auto& row : rows) {
        r.Set("Devise1", row.d1).Set("Devise2", row.d2);
        EXPECT_EQ(Filter(r, "Devise1 = 'EUR' and Devise2 = 'USD'"), row.matches) << (row.d1 ? row.d1 : "null");
    }
    // The same lowercase value passes once the fourth Filter argument asks for a case-insensitive
    // compare.
    r.Set("Devise1", "eur");
    EXPECT_TRUE(Filter(r, "Devise1 = 'EUR' and Devise2 = 'USD'", true, true));

    r.Set("Code", nullptr).Set("Vn1", nullptr).Set("X", nullptr);
    EXPECT_TRUE(Filter(r, "Code <> 'EUR'"));   // two-valued: a null text is lower than any
    EXPECT_FALSE(Filter(r, "Code = 'EUR'"));
    EXPECT_FALSE(Filter(r, "Vn1 <> 0"));       // three-valued against a number
    EXPECT_FALSE(Filter(r, "Vn1 = 0"));
    EXPECT_TRUE(Filter(r, "not (Vn1 = 0)"));   // a comparison is never unknown
    EXPECT_TRUE(Filter(r, "X = NULL"));        // a null constant compares two-valued
    // Once Vn1 holds a value, the number compare is ordinary again: 2 <> 0 is true.
    r.Set("Vn1", "2");
    EXPECT_TRUE(Filter(r, "Vn1 <> 0"));
}

TEST(Filter, PartialCompareOfTextsEndingInAStar) {
    RecordSource r = Currencies();
    struct Case { const char* lib; bool partial; bool matches; };
    // With partial on, 'AB*' works as a prefix: "ABC", "AB" and the literal "AB*" match, but "A"
    // and "XAB" do not. With partial off the star is an ordinary character, so only "AB*" itself
    // matches.
    const Case cases[] = {{"ABC", true, true}, {"AB", true, true}, {"AB*", true, true}, {"A", true, false},
                          {"XAB", true, false}, {"ABC", false, false}, {"AB*", false, true}};
    for (const auto& c : cases) {
        r.Set("Lib", c.lib);
        EXPECT_EQ(Filter(r, "Lib = 'AB*'", c.partial), c.matches) << c.lib << " partial=" << c.partial;
    }
}

TEST(Filter, LikeMatchesWithWildcardsEscapesAndCase) {
    RecordSource r = Currencies();
    struct Case { const char* nom; const char* filter; bool ci; bool matches; };
    const Case cases[] = {
        {"abcd", "Nom LIKE 'a_c%'", false, true},
        {"ABCD", "Nom LIKE 'a_c%'", false, false},
        {"ABCD", "Nom LIKE 'a_c%'", true, true},
        {"abc", "Nom LIKE 'a_c'", false, true},
        {"abcd", "Nom LIKE 'a_c'", false, false},
        {"xxabyy", "Nom LIKE '%ab%'", false, true},
        {"xxayby", "Nom LIKE '%ab%'", false, false},
        {"50%", "Nom LIKE '50\\%' ESCAPE '\\'", false, true},
        {"500", "Nom LIKE '50\\%' ESCAPE '\\'", false, false},
        {"a_b", "Nom LIKE 'a!_b' ESCAPE '!'", false, true},
        {"axb", "Nom LIKE 'a!_b' ESCAPE '!'", false, false},
        {"D\xE9p\xF4t", "Nom LIKE 'd\xC9P%'", true, true},   // accented letters fold case too
        {"Depot", "Nom LIKE 'D\xE9p%'", false, false},        // but keep their accents
        {"Caf\xE9", "Nom LIKE '%\xE9'", false, true},
        {"ab", "Nom LIKE 'ab%'", false, true},                // prefix form
        {"ab", "Nom NOT LIKE 'ab%'", false, false},
        {"ba", "Nom NOT LIKE 'ab%'", false, true},
        {"", "Nom LIKE '%'", false, true},                    // a null text matches as empty
        {"", "Nom LIKE 'a%'", false, false},
        {"", "Nom NOT LIKE 'a%'", false, true},
        {"", "Nom LIKE '%a%'", false, false},
    };
    // '_' stands for exactly one character and '%' for any run, including an empty one, as "ab"
    // against 'ab%' shows. ESCAPE makes the wildcard that follows it literal, so '50\%' matches
    // "50%" but not "500".
    for (const auto& c : cases) {
        r.Set("Nom", c.nom);
        EXPECT_EQ(Filter(r, c.filter, true, c.ci), c.matches) << c.nom << " / " << c.filter;
    }
    // X is an integer column, so LIKE is refused even though the text of 5 would fit '5%'.
    r.Set("X", "5");
    EXPECT_THROW(Filter(r, "X LIKE '5%'"), EFVDException);  // LIKE wants texts
}

TEST(Filter, InBetweenIsNullAndTruthTests) {
    RecordSource r = Currencies();
    struct Case { const char* x; const char* filter; bool matches; };
    const Case cases[] = {
        {"2", "X IN (1, NULL)", false}, {"", "X IN (1, NULL)", false}, {"", "NOT (X IN (1, NULL))", false},
        {"1", "X IN (1, NULL)", true}, {"2", "X NOT IN (1, 3)", true}, {"3", "X NOT IN (1, 3)", false},
        {"5", "X BETWEEN 1 AND 5", true}, {"6", "X BETWEEN 1 AND 5", false}, {"6", "X NOT BETWEEN 1 AND 5", true},
        {"", "X NOT BETWEEN 1 AND 5", false}, {"", "X IS NULL", true}, {"0", "X IS NULL", false},
        {"0", "X IS NOT NULL", true}, {"", "(X = 1) IS UNKNOWN", false}, {"", "(X > 1 OR X IS NULL) IS TRUE", true},
        {"", "X IN (1) IS UNKNOWN", true}, {"", "X IN (1) IS NOT FALSE", true}, {"4", "X IN (1) IS FALSE", true},
    };
    // Unlike '=', IN yields unknown when a null is involved. For X = 2 against (1, NULL) nothing
    // matches, but the null leaves the outcome unknown, so the filter is false and NOT keeps it
    // false. For X = 1 a match wins despite the null. A null X makes IN unknown, so IS UNKNOWN and
    // IS NOT FALSE are true. The comparison X > 1 is false for null, and OR X IS NULL makes the
    // whole disjunction true.
    for (const auto& c : cases) {
        r.Set("X", c.x);
        EXPECT_EQ(Filter(r, c.filter), c.matches) << c.x << " / " << c.filter;
    }
    r.Set("Nom", "abc");
    EXPECT_TRUE(Filter(r, "Nom IN ('ABC', 'x')"));  // lists compare case-insensitively
}

TEST(Filter, UnknownLogicThroughAndOrNot) {
    RecordSource r = Currencies();
    r.Set("X", nullptr).Set("Actif", nullptr);
    struct Case { const char* expr; const char* expected; };
    const Case cases[] = {
        {"Actif", "NULL"}, {"NOT Actif", "NULL"}, {"Actif AND FALSE", "False"}, {"Actif AND TRUE", "NULL"},
        {"Actif OR TRUE", "True"}, {"Actif OR FALSE", "NULL"}, {"X IN (1) OR X IS NULL", "True"},
    };
    for (const auto& c : cases) {
        // Actif is a null logical, so it is unknown on its own and under NOT. AND with FALSE and
        // OR with TRUE decide the result anyway; the other two pairs stay unknown.
        TFVDLexer lexer(c.expr, nullptr, true);
        lexer.NextCommand();
        TFVDExpression e;
        e.ParseForBooleanExpression(&r, lexer);
        // GetValue keeps the three-valued outcome, while GetResult collapses unknown to false:
        // only "True" gives true.
        const TFVDVariant& v = e.GetValue();
        EXPECT_EQ(v.IsNull() ? "NULL" : v.AsAnsiString(), c.expected) << c.expr;
        EXPECT_EQ(e.GetResult(), std::string(c.expected) == "True") << c.expr;
    }
}

TEST(Filter, PrecedenceAndAndPartsAtTheRoot) {
    RecordSource r = Currencies();
    r.Set("X", "1").Set("N", "0").Set("Code", "B");
    EXPECT_TRUE(Filter(r, "X = 1 OR N = 1 AND Code = 'A'"));    // AND binds tighter
    EXPECT_FALSE(Filter(r, "(X = 1 OR N = 1) AND Code = 'A'"));
    EXPECT_FALSE(Filter(r, "NOT X = 1 OR N = 1"));               // NOT binds tighter than OR
    // Traced with X = 1: 1 + 2 * 3 = 7, (1 + 2) * 3 = 9 and -1 + 4 = 3. The 7 / 2 = 3 part holds
    // because dividing two integers truncates.
    EXPECT_TRUE(Filter(r, "X + 2 * 3 = 7 AND (X + 2) * 3 = 9 AND -X + 4 = 3 AND 7 / 2 = 3"));

    // AND parts nested in parentheses are flattened into one list at the root: X = 1, N = 0, Code
    // = 'B', X < 5 and N >= 0 make five.
    TFVDExpression e;
    e.ParseForFilter(&r, "X = 1 AND (N = 0 AND (Code = 'B' AND X < 5)) AND N >= 0", true, false);
    EXPECT_EQ(e.AndParts().size(), 5u);
    EXPECT_TRUE(e.GetResult());
}

TEST(Expression, OperatorAndFunctionFamilies) {
    RecordSource r = Currencies();
    // Lib has spaces on both sides, so TRIM, LTRIM, RTRIM and LENGTH give different results. POS
    // is 1-based and counts the two leading spaces, which gives 5. Dt is the last day of a month,
    // so Dt + 1 crosses into February and Dt - 31 into the year before.
    r.Set("Lib", "  D\xE9p\xF4t ").Set("X", "7").Set("Vn1", "2.5").Set("Dt", "2008-01-31").Set("Memo", "Note");
    struct Case { const char* expr; const char* expected; };
    // Integer division truncates (7 / 2 gives 3), while a float operand gives 3,5. 2147483647 + 1
    // widens to 2147483648 instead of wrapping. Concatenation treats a null operand as empty.
    // One-argument ROUND rounds half to even (2.5 gives 2, 3.5 gives 4), as does a negative digit
    // count (1250 to hundreds gives 1200). HALFUP takes -2.5 to -3 and RNDUP takes 2.2 to 3.
    const Case cases[] = {
        // Arithmetic and promotion.
        {"X + 1", "8"}, {"X - 10", "-3"}, {"X * Vn1", "17,5"}, {"X / 2", "3"}, {"X / 2.0", "3,5"},
        {"X + NULL", "7"}, {"X - NULL", "NULL"}, {"-Vn1", "-2,5"}, {"2147483647 + 1", "2147483648"},
        {"'a' + 'b'", "ab"}, {"'a' || 1", "a1"}, {"NULL || 'b'", "b"}, {"Dt + 1", "01/02/2008"},
        {"Dt - 31", "31/12/2007"},
        // Numeric functions.
        {"ABS(-3)", "3"}, {"ABS(-2.5)", "2,5"}, {"SIGN(-0.1)", "-1"}, {"CEIL(1.2)", "2"}, {"FLOOR(-1.2)", "-2"},
        {"SQRT(16)", "4"}, {"SQR(3)", "9"}, {"POWER(2, 10)", "1024"}, {"EXP(0)", "1"}, {"LOG(1)", "0"},
        {"COS(0)", "1"}, {"SIN(0)", "0"}, {"ATAN(0)", "0"}, {"ACOS(1)", "0"}, {"ASIN(0)", "0"},
        {"ROUND(2.5)", "2"}, {"ROUND(3.5)", "4"}, {"ROUND(2.675, 2)", "2,68"}, {"ROUND(-2.5, 0, HALFUP)", "-3"},
        {"ROUND(1250, -2)", "1200"}, {"ROUND(2.2, 0, RNDUP)", "3"}, {"ROUND(NULL, 2)", "NULL"},
        // Strings.
        {"UPPER(Lib)", "  D\xC9P\xD4T "}, {"LOWER('\xC9T\xC9')", "\xE9t\xE9"}, {"TRIM(Lib)", "D\xE9p\xF4t"},
        {"LTRIM(Lib)", "D\xE9p\xF4t "}, {"RTRIM(Lib)", "  D\xE9p\xF4t"}, {"LENGTH(Lib)", "8"},
        {"LENGTH(Memo)", "4"}, {"POS('p', Lib)", "5"}, {"POSITION('z' IN Lib)", "0"},
        {"SUBSTRING('abcdef' FROM 2 FOR 3)", "bcd"}, {"SUBSTRING('abcdef', 4)", "def"},
        {"SUBSTRING('abc' FROM 5)", "NULL"}, {"UPPER(NULL)", "NULL"}, {"UPPER('\xFF')", "\x9F"},
        // Dates.
        {"TOSTRING(Dt, 'YYYY/MM/DD')", "2008/01/31"}, {"TOSTRING(X)", "7"},
        {"TODATE('31.01.2008', 'DD.MM.YYYY')", "31/01/2008 00:00:00"}, {"EXTRACT(YEAR FROM Dt)", "2008"},
        {"EXTRACT(MONTH FROM Dt)", "1"}, {"EXTRACT(DAY FROM Dt)", "31"},
        {"EXTRACT(HOUR FROM TIMESTAMP '2008-01-31 13:14:15')", "13"}, {"DATE '1850-07-14'", "14/07/1850"},
        {"TIME '23:59:58'", "23:59:58"},
        // CAST, CASE, COALESCE and the rest.
        {"CAST('12' AS INTEGER) + 1", "13"}, {"CAST(X AS VARCHAR(10)) || '!'", "7!"}, {"CAST('1.5' AS FLOAT)", "1,5"},
        {"CASE X WHEN 1 THEN 'un' WHEN 7 THEN 'sept' ELSE 'autre' END", "sept"},
        {"CASE WHEN X > 10 THEN 'grand' WHEN X > 5 THEN 'moyen' END", "moyen"},
        {"CASE WHEN X > 10 THEN 'grand' END", "NULL"}, {"COALESCE(Code, Nom, 'aucun')", "aucun"},
        {"ROWNUM", "7"}, {"LASTAUTOINC(Ecri, Code)", "41"}, {"LASTAUTOINC(Ecri MEMORY, Code)", "1"},
        {"LASTAUTOINC(Compte, Code)", "NULL"}, {"MIMETOBIN('SGVsbG8=')", "Hello"},
        {"9999999999", "9999999999"}, {"`X` + [X]", "14"}, {"T.X", "7"}, {"1. + 1", "2"},
    };
    // SUBSTRING that starts past the end gives NULL, and so does a CASE with no ELSE when no
    // branch matches. Field names may be written bare, in backquotes, in brackets or as T.X. Eval
    // also fails any case that leaves tokens unread.
    for (const auto& c : cases) EXPECT_EQ(Eval(r, c.expr), c.expected) << c.expr;
}

TEST(Expression, LiteralsKeepTheirWidthAndTypes) {
    RecordSource r = Currencies();
    struct Case { const char* expr; TFVDBaseFieldType type; };
    // 2147483646 still fits 32 bits and 2147483648 is the first literal here that is widened to
    // 64. A bare NULL carries the 32-bit integer type. ROUND without a digit count returns an
    // integer; with one it returns a double.
    const Case cases[] = {
        {"123", bftSignedInt32}, {"2147483646", bftSignedInt32}, {"2147483648", bftSignedInt64},
        {"1.5", bftDouble}, {"'x'", bftVarchar}, {"TRUE", bftLogical}, {"NULL", bftSignedInt32},
        {"SYSDATE", bftDateTime}, {"CURRENT_DATE", bftDate}, {"CURRENT_TIME", bftTime},
        {"ROUND(1.5)", bftSignedInt32}, {"ROUND(1.5, 1)", bftDouble},
    };
    for (const auto& c : cases) {
        TFVDLexer lexer(c.expr, nullptr, true);
        lexer.NextCommand();
        TFVDExpression e;
        e.ParseForValueExpression(&r, lexer);
        EXPECT_EQ(e.GetValue().DataType(), c.type) << c.expr;
    }
}

TEST(Expression, ErrorsOfEvaluation) {
    RecordSource r = Currencies();
    r.Set("X", "0");
    struct Case { const char* expr; int code; };
    // An integer X of zero and a float constant zero give the same division code. A negative SQRT
    // and a LOG of zero share another code, which is distinct from the one for a bad operand type.
    const Case cases[] = {
        {"1 / X", 30128}, {"1.0 / 0", 30128}, {"SQRT(-1)", 30137}, {"LOG(0)", 30137}, {"'a' * 2", 30132},
        {"CAST('abc' AS INTEGER)", 30051}, {"TODATE('10 XM', 'HH AMPM')", 30129},
    };
    for (const auto& c : cases) {
        try {
            Eval(r, c.expr);
            // Reached only when evaluation succeeded, which every case here must prevent.
            ADD_FAILURE() << c.expr;
        } catch (const EFVDException& e) {
            // The message goes into the failure output so that an unexpected code can be told
            // apart from an unexpected error.
            EXPECT_EQ(e.NativeCode(), c.code) << c.expr << ": " << e.what();
        }
    }
}

TEST(Expression, ParseErrorsNameTheTokenAndItsPlace) {
    RecordSource r = Currencies();
    struct Case { const char* text; int code; const char* message; };
    // Lines and columns are 1-based, and the column restarts after a newline, as "X =\n  = 2"
    // shows. An unclosed parenthesis is reported at the '(' itself. A filter must be boolean, so
    // "X + 1" fails. An ESCAPE of two characters and one of none are both rejected. A subquery,
    // and a second statement after ';', fail as unexpected tokens.
    const Case cases[] = {
        {"", 30119, "Blank SQL command"},
        {"   ", 30119, "Blank SQL command"},
        {"Inconnu = 1", 30115, "Field 'Inconnu' not found"},
        {"X = 1 AND", 30063, "Unexpected end of SQL command found at line 1, column 10"},
        {"X = 1 Y", 30064, "Unexpected token 'Y' found at line 1, column 7"},
        {"X =\n  = 2", 30064, "Unexpected token '=' found at line 2, column 3"},
        {"X + 1", 30066, "Boolean expression expected, but 'X' found at line 1, column 1"},
        {"X = 1 AND 3", 30066, "Boolean expression expected, but '3' found at line 1, column 11"},
        {"X = 1 IS MAYBE", 30065, "Token 'TRUE, FALSE or UNKNOWN' expected, but 'MAYBE' found at line 1, column 10"},
        {"X BETWEEN 1 OR 2", 30065, "Token 'AND' expected, but 'OR' found at line 1, column 13"},
        {"(X = 1", 30059, "Missing symbol ')' at line 1, column 1"},
        {"Dt = DATE '2008-1-31'", 30067, "Date string expected \"YYYY-MM-DD\", but found \"2008-1-31\" at line 1, column 11"},
        {"Dt = TIME '25:00:00'", 30068, "Time string expected \"HH:MM:SS\", but found \"25:00:00\" at line 1, column 11"},
        {"UPPER() = 'A'", 30069, "Argument expected for function 'UPPER' at line 1, column 7"},
        {"POWER(2 3) = 8", 30070, "comma (\",\") expected but not found at line 1, column 9"},
        {"COALESCE() = 1", 30071, "COALESCE arguments are missing at line 1, column 1"},
        {"MIMETOBIN(X) = 1", 30072, "String argument expected for function 'MIMETOBIN', but 'X' found at line 1, column 11"},
        {"CAST(X AS NUMBER) = 1", 30073, "Cannot convert an expression to specified type: 'NUMBER'"},
        {"Nom LIKE 'a' ESCAPE '!!'", 20294, "Invalid escape character length (should be a single character) at line 1, column 21"},
        {"Nom LIKE 'a' ESCAPE ''", 20294, "Invalid escape character length (should be a single character) at line 1, column 21"},
        {"X IN (SELECT 1)", 30064, "Unexpected token 'SELECT' found at line 1, column 7"},
        {"Code = 'A'; Code = 'B'", 30064, "Unexpected token 'Code' found at line 1, column 13"},
    };
    for (const auto& c : cases) {
        try {
            TFVDExpression e;
            e.ParseForFilter(&r, c.text, true, false);
            ADD_FAILURE() << c.text;
        } catch (const EFVDException& e) {
            EXPECT_EQ(e.NativeCode(), c.code) << c.text;
            EXPECT_EQ(e.Message(), c.message) << c.text;
        }
    }
    // A successful parse first, so the next check can show what a failed re-parse does to it.
    TFVDExpression previous;
    previous.ParseForFilter(&r, "X = 1", true, false);
    try {
        previous.ParseForFilter(&r, "Inconnu = 1", true, false);
        ADD_FAILURE();
    } catch (const EFVDException& e) {
        // what() joins the message and the native code with " - Native error: ".
        EXPECT_STREQ(e.what(), "Field 'Inconnu' not found - Native error: 30115");
    }
    EXPECT_TRUE(previous.IsEmpty());  // a failed filter leaves none behind, not the old one
}

TEST(Expression, SqlConditionsStopBeforeTheRestOfTheStatement) {
    RecordSource r = Currencies();
    // X = 3 satisfies X > :Lim with Lim bound to 2.
    r.Set("X", "3");
    TFVDSQLParams params;
    params.Add("Lim", TFVDVariant::Int32(2));
    params.Add("Rien", TFVDVariant(bftVarchar));
    // Parameters are referred to by name after ':'. Unlike the texts above, this lexer gets the
    // parameter list and false as its third argument.
    TFVDLexer lexer("X > :Lim AND Code = :Rien ORDER BY X", &params, false);
    lexer.NextCommand();
    TFVDExpression e;
    e.ParseForBooleanExpression(&r, lexer);
    // The boolean parser stops at ORDER and leaves it as the current token, so the rest of the
    // statement can be parsed from there.
    EXPECT_TRUE(lexer.CurrentCommand().Tokens[lexer.CurrentCommand().CurrentToken].Is(rwORDER));
    ASSERT_EQ(e.AndParts().size(), 2u);
    EXPECT_EQ(e.AndParts()[1]->Operator, doISNULL);  // = a null text parameter is IS NULL
    EXPECT_TRUE(e.GetResult());
    // With Code null, the IS NULL part holds and the whole condition is true. A non-null Code
    // makes it fail.
    r.Set("Code", "A");
    EXPECT_FALSE(e.GetResult());

    // An empty text yields no command at all, so NextCommand returns false.
    TFVDLexer empty("", nullptr, true);
    EXPECT_FALSE(empty.NextCommand());
}

TEST(Expression, LocateDefaultsAndRecordMatches) {
    RecordSource r = Currencies();
    r.Set("Nom", "Dupont").Set("Dt", "2008-01-31");
    TFVDExpression locate;
    // Field names are looked up regardless of case ("NOM"). The fourth argument turns prefix
    // matching on and the fifth case-insensitive matching, as the calls that follow show. Each
    // call replaces the condition the same object held before.
    locate.ParseForLocate(&r, {"NOM", "Dt"}, {TFVDVariant::Ansi("dup"), TFVDVariant::Double(39478)}, true, true);
    EXPECT_TRUE(locate.GetResult());  // prefix, any case, a number taken as a date
    locate.ParseForLocate(&r, {"Nom"}, {TFVDVariant::Ansi("dup")}, false, true);
    EXPECT_FALSE(locate.GetResult());
    locate.ParseForLocate(&r, {"Code"}, {TFVDVariant(bftVarchar)}, false, false);
    EXPECT_TRUE(locate.GetResult());  // two-valued: null finds null
    // An unknown field name fails at parse time, before any value is compared.
    EXPECT_THROW(locate.ParseForLocate(&r, {"Absent"}, {TFVDVariant::Int32(1)}, false, false), EFVDException);

    TFVDExpression match;
    r.Set("X", "4");
    // The condition is a single field, operator and value: X = 4 meets >= 4 but not > 4.
    match.ParseForIsAnyRecordMatchCondition(&r, "X", doGE, TFVDVariant::Int32(4));
    EXPECT_TRUE(match.GetResult());
    match.ParseForIsAnyRecordMatchCondition(&r, "X", doGT, TFVDVariant::Int32(4));
    EXPECT_FALSE(match.GetResult());

    TFVDLexer fieldText("Nom", nullptr, true);
    fieldText.NextCommand();
    TFVDExpression field;
    field.ParseForValueExpression(&r, fieldText);
    // GetFieldInfo works on an expression that is a bare field and gives the same number FindField
    // returns. On a comparison it throws.
    EXPECT_EQ(field.GetFieldInfo().FieldNo(), r.FindField("", "Nom"));
    EXPECT_THROW(match.GetFieldInfo(), EFVDException);

    TFVDExpression def;
    // ParseForDefaultValueExpression takes no record source and reports failure by returning false
    // rather than throwing. Constants are evaluated, so 1 + 2 gives 3. An unfinished operator, a
    // leftover token, a field reference and an unterminated string each give false.
    EXPECT_TRUE(def.ParseForDefaultValueExpression("'EUR'"));
    EXPECT_EQ(def.GetValue().AsAnsiString(), "EUR");
    EXPECT_TRUE(def.ParseForDefaultValueExpression("1 + 2"));
    EXPECT_EQ(def.GetValue().AsInteger(), 3);
    EXPECT_FALSE(def.ParseForDefaultValueExpression("1 +"));
    EXPECT_FALSE(def.ParseForDefaultValueExpression("1 2"));
    EXPECT_FALSE(def.ParseForDefaultValueExpression("Code"));
    EXPECT_FALSE(def.ParseForDefaultValueExpression("'abc"));
}

TEST(Expression, AggregatesOverAGroup) {
    RecordSource r = Currencies();
    struct Agg { const char* expr; const char* expected; const char* empty; };
    const Agg aggs[] = {
        {"SUM(X)", "9", "NULL"}, {"AVG(X)", "3", "NULL"}, {"MIN(Nom)", "alpha", "NULL"}, {"MAX(Nom)", "Gamma", "NULL"},
        {"COUNT(X)", "3", "0"}, {"COUNT(*)", "4", "0"}, {"COUNT(DISTINCT X)", "2", "0"}, {"SUM(X) * 2", "18", "NULL"},
    };
    // X goes 1, 4, null, 4. That gives SUM 9, AVG 9 / 3 = 3 (the null is skipped), COUNT(X) 3,
    // COUNT(*) 4 and COUNT(DISTINCT X) 2. Names compare without regard to case, and a tie keeps
    // the first value seen: MIN is "alpha", not "ALPHA", and MAX is "Gamma".
    const char* xs[] = {"1", "4", "", "4"};
    const char* noms[] = {"beta", "alpha", "Gamma", "ALPHA"};
    for (const auto& a : aggs) {
        TFVDLexer lexer(a.expr, nullptr, true);
        lexer.NextCommand();
        TFVDExpression e;
        e.ParseForValueExpression(&r, lexer);
        // Aggregated expressions are driven by Init and Accumulate. SUM(X) * 2 counts as
        // aggregated even though its root is a product.
        ASSERT_TRUE(e.IsAggregated()) << a.expr;
        e.Init();
        // Right after Init the value is the empty-group result: NULL for SUM, AVG, MIN and MAX,
        // and 0 for the counts.
        EXPECT_EQ(e.GetValue().IsNull() ? "NULL" : e.GetValue().AsAnsiString(), a.empty) << a.expr;
        for (int i = 0; i < 4; ++i) {
            r.Set("X", xs[i]).Set("Nom", noms[i]);
            e.Accumulate();
        }
        EXPECT_EQ(e.GetValue().IsNull() ? "NULL" : e.GetValue().AsAnsiString(), a.expected) << a.expr;
    }
    // SUM over a text column is accepted by the parser; it fails only when a value is accumulated.
    TFVDLexer lexer("SUM(Nom)", nullptr, true);
    lexer.NextCommand();
    TFVDExpression e;
    e.ParseForValueExpression(&r, lexer);
    e.Init();
    r.Set("Nom", "a");
    EXPECT_THROW(e.Accumulate(), EFVDException);
}

}  // namespace
}  // namespace fvd

namespace fvd {
namespace {

TEST(Expression, HostileTextsFailCleanlyOrRunInBoundedTime) {
    RecordSource r = Currencies();
    // Five thousand nested parentheses must be refused with an error, while fifty must still parse
    // and evaluate.
    std::string deep = std::string(5000, '(') + "X = 1" + std::string(5000, ')');
    try {
        TFVDExpression e;
        e.ParseForFilter(&r, deep, true, false);
        ADD_FAILURE();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 30074);
    }
    std::string nested = std::string(50, '(') + "X = 1" + std::string(50, ')');
    r.Set("X", "1");
    EXPECT_TRUE(Filter(r, nested));
    EXPECT_TRUE(Filter(r, "NOT NOT X = 1"));

    // Many "%" against a long text that almost matches: must not go exponential.
    r.Set("Memo", std::string(3000, 'a').c_str());
    // The text holds no 'b', so the match fails, and it must do so within the test run despite
    // forty '%' that could each be placed in many ways.
    std::string pattern = "Memo LIKE '";
    for (int i = 0; i < 40; ++i) pattern += "%a";
    pattern += "%b'";
    EXPECT_FALSE(Filter(r, pattern));
    // Three thousand 'a' give every '%a' plenty to match, so this pattern succeeds.
    EXPECT_TRUE(Filter(r, "Memo LIKE '%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a'"));
}

}  // namespace
}  // namespace fvd

namespace fvd {
namespace {

TEST(Expression, IndexConditionsAndPartsAnsweredByAnIndex) {
    RecordSource r = Currencies();
    TFVDExpression e;
    e.ParseForFilter(&r, "5 < X AND Lib = 'AB*' AND Code <> 'A' AND N + 1 = 2 AND Nom LIKE 'du%' AND Vn1 = NULL",
                     true, true);
    // Only the parts of the form field, operator, constant become index conditions. "5 < X" is
    // turned around into X > 5. 'AB*' under partial becomes the prefix "AB", marked partial and
    // case-insensitive. LIKE 'du%' becomes a partial prefix. Code <> 'A', N + 1 = 2 and Vn1 = NULL
    // yield none, and the conditions keep the order of the text.
    auto conditions = e.IndexConditions();
    ASSERT_EQ(conditions.size(), 3u);
    EXPECT_EQ(conditions[0].FieldNo, r.FindField("", "X"));
    EXPECT_EQ(conditions[0].Operator, doGT);
    EXPECT_EQ(conditions[0].Value.AsInteger(), 5);
    EXPECT_EQ(conditions[1].FieldNo, r.FindField("", "Lib"));
    EXPECT_TRUE(conditions[1].Partial);
    EXPECT_EQ(conditions[1].Value.AsAnsiString(), "AB");
    EXPECT_TRUE(conditions[1].CaseInsensitive);
    EXPECT_EQ(conditions[2].FieldNo, r.FindField("", "Nom"));
    EXPECT_TRUE(conditions[2].Partial);

    // "abc" passes Lib = 'AB*' only because the filter was parsed case-insensitive. Vn1 was never
    // set, and Vn1 = NULL holds two-valued.
    r.Set("X", "9").Set("Lib", "abc").Set("Code", "B").Set("N", "1").Set("Nom", "Dupont");
    EXPECT_TRUE(e.GetResult());
    r.Set("X", "1");
    EXPECT_FALSE(e.GetResult());
    e.SetAnsweredByIndex(conditions[0].Part, true);  // the scan guarantees X > 5
    EXPECT_TRUE(e.GetResult());
    // Once the mark is cleared, the part is evaluated again and the record fails on X = 1.
    e.SetAnsweredByIndex(conditions[0].Part, false);
    EXPECT_FALSE(e.GetResult());
}

}  // namespace
}  // namespace fvd

namespace fvd {
namespace {

TEST(Expression, QuotedLiteralsKeepDataOutOfTheCondition) {
    RecordSource r = Currencies();
    const char* codes[] = {"US'D", "' or 'a' = 'a", "''", "\\", "x' --"};
    for (const char* code : codes) {
        r.Set("Devise1", code).Set("Devise2", "EUR");
        // QuotedLiteral must turn each value into exactly one literal. The filter then matches
        // only the record holding that exact value and stops matching once Devise1 is USD,
        // whatever quotes, backslashes or dashes the value holds.
        std::string filter = "Devise1 = " + QuotedLiteral(code) + " and Devise2 = 'EUR'";
        EXPECT_TRUE(Filter(r, filter)) << filter;
        r.Set("Devise1", "USD");
        EXPECT_FALSE(Filter(r, filter)) << filter;
    }
}

TEST(Expression, FieldsOfTwoTablesNeedTheirTableName) {
    RecordSource r = Currencies();
    r.Set("Code", "x");
    // A second Code in table U makes the bare name ambiguous.
    r.Declare("Code", bftSignedInt32, "U");
    try {
        Filter(r, "Code = 'x'");
        ADD_FAILURE();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.Message(), "Ambiguous field reference to 'Code'");
    }
    // Qualified names resolve it, and table and field names match regardless of case. U's Code was
    // never set, so it is null.
    EXPECT_TRUE(Filter(r, "T.Code = 'x' AND u.code IS NULL"));
    EXPECT_THROW(Filter(r, "V.Code = 1"), EFVDException);
}

}  // namespace
}  // namespace fvd
