// Statement texts that do not parse: each fails with its code and a message naming the
// offending token with its line and column, before any table changes.
#include "engine/access/sql/SqlProcessor.h"
#include "engine/access/tests/SqlTestDatabase.h"

#include <gtest/gtest.h>

namespace fvd {
namespace {

using testing::SqlTestDatabase;

// Each case starts from a fresh database whose Param table holds one row, so the count check at
// the end shows the refused text changed nothing. Positions count from 1 and restart at column 1
// after a line break. "Unexpected end" points one past the last character: "DROP" has four
// characters, so column 5.
TEST(SqlParseErrors, NameTheOffendingTokenAndItsPosition) {
    struct Case {
        const char* text;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"   ", 30145, "Blank SQL command"},
        {"FETCH Param", 30153, "SQL token expected, but 'FETCH' found at line 1, column 1"},
        {"CREATE VIEW V", 30147, "Object type keyword expected, but 'VIEW' found at line 1, column 8"},
        {"DROP", 30148, "Unexpected end of SQL command found at line 1, column 5"},
        {"DELETE", 30224, "Unexpected end of SQL command found at line 1, column 7"},
        {"DELETE Param", 30167, "Token 'FROM' expected, but 'Param' found at line 1, column 8"},
        {"DELETE FROM Param WHERE", 30063, "Unexpected end of SQL command found at line 1, column 24"},
        {"DELETE FROM Param WHERE Code = 'A' Vn1", 20260, "End of SQL command expected, but 'Vn1' found at line 1, column 36"},
        {"UPDATE SET Vn1=0", 30217, "Table name expected, but 'SET' found at line 1, column 8"},
        {"UPDATE Param\nWHERE Code='A'", 30220, "Token 'SET' expected, but 'WHERE' found at line 2, column 1"},
        {"UPDATE Param\nSET Vn1 0", 30221, "Token '=' expected, but '0' found at line 2, column 9"},
        {"UPDATE Param SET Vn1=0 Lib='x'", 30222, "Token ',' expected, but 'Lib' found at line 1, column 24"},
        {"UPDATE Param SET Vn1=0,", 30223, "Unexpected end of SQL command found at line 1, column 24"},
        {"INSERT Param VALUES (1)", 30350, "Token 'INTO' expected, but 'Param' found at line 1, column 8"},
        {"INSERT INTO (Code) VALUES (1)", 30351, "Table name expected, but '(' found at line 1, column 13"},
        {"INSERT INTO Param (Code Vn1) VALUES (1, 2)", 30353, "')' or ',' symbol expected, but 'Vn1' found at line 1, column 25"},
        {"INSERT INTO Param (Code, 1) VALUES (1, 2)", 30352, "Field name expected, but '1' found at line 1, column 26"},
        {"INSERT INTO Param VALUES 'A'", 30355, "'(' symbol expected, but 'A' found at line 1, column 26"},
        {"INSERT INTO Param VALUES (, 1)", 30357, "Error parsing parameter ',' at line 1, column 27"},
        {"INSERT INTO Param (Code, Vn1)\nVALUES ('A')", 30359,
         "Number of field names does not equal the number of field values: 2 <> 1. Found at line 2, column 12"},
        {"SELECT FROM Ecri", 30164, "Field list expected, but 'FROM' found at line 1, column 8"},
        {"SELECT Cpte, FROM Ecri", 30160, "Expression expected, but 'FROM' found at line 1, column 14"},
        {"SELECT Cpte AS FROM Ecri", 30162, "Field pseudonym expected, but 'FROM' found at line 1, column 16"},
        {"SELECT TOP x Cpte FROM Ecri", 30165, "Integer expected, but 'x' found at line 1, column 12"},
        {"SELECT Cpte FROM 12", 30168, "Table name expected, but '12' found at line 1, column 18"},
        {"SELECT Cpte FROM Ecri PASSWORD x", 30169,
         "Quoted password expected (for PASSWORD \"passwordData\"), but 'x' found at line 1, column 32"},
        {"SELECT Cpte FROM Ecri\nGROUP Cpte", 30172, "Token 'BY' expected, but 'Cpte' found at line 2, column 7"},
        {"SELECT Cpte FROM Ecri ORDER Cpte", 30173, "Token 'BY' expected, but 'Cpte' found at line 1, column 29"},
        {"SELECT Cpte FROM Ecri ORDER BY ,", 30174, "Sort specification expected, but ',' found at line 1, column 32"},
        {"SELECT Cpte FROM Ecri A B", 20260, "End of SQL command expected, but 'B' found at line 1, column 25"},
        {"select devise into X from compte union select devise from ecri", 20272,
         "UNION subselect cannot contain INTO caluse. Use SELECT * INTO table FROM (select ... union select ...) instead"},
        {"START WORK", 30152, "Token 'TRANSACTION' expected, but 'WORK' found at line 1, column 7"},
        {"SELECT Cpte FROM Ecri WHERE (Cpte = 1", 0, "')'"},  // unbalanced: refused while lexing
    };
    // A new database and processor for every case keep one case's prepared text or partial effects
    // from reaching the next.
    for (const Case& c : cases) {
        SqlTestDatabase db;
        db.AddTable("Param", {"Code:S20!", "Type:S1", "Lib:S80", "Vn1:F"});
        db.AddRow("Param", {"A", nullptr, "a", "1"});
        TFVDSQLProcessor sql(db);
        sql.PrepareStatement(c.text);  // never checks anything
        try {
            sql.ExecuteQuery();
            // Reaching this line means the text ran without error, which fails the case. The row
            // count below is still checked.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EFVDException& e) {
            // A zero code marks a case whose exact code and full message are not fixed. The
            // unbalanced parenthesis is refused while lexing, so only the quoted "')'" must appear
            // in the message.
            if (c.code) {
                EXPECT_EQ(e.NativeCode(), c.code) << c.text;
                EXPECT_EQ(e.Message(), c.message) << c.text;
            } else {
                EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.text << ": " << e.Message();
            }
        }
        // This is checked whether or not an exception came, so refusal must happen before any row
        // of Param is touched.
        EXPECT_EQ(db.Rows("Param").size(), 1u) << c.text;
    }
}

// Names are matched without regard to case: ":code" is bound by "CODE" and ":LIB" by "lib". The
// positional "?" is bound under the name Param1.
TEST(SqlParameters, AreFoundByNameWithoutCaseAndBoundByValue) {
    SqlTestDatabase db;
    db.AddTable("Param", {"Code:S20!", "Type:S1", "Lib:S80", "Vn1:F"});
    db.AddRow("Param", {"A", nullptr, "a", "1"});
    TFVDSQLProcessor sql(db);
    // Two named placeholders and one positional one; all three are filled from Params() only when
    // ExecuteQuery runs.
    sql.PrepareStatement("INSERT INTO Param (Code, Lib, Vn1) VALUES (:code, :LIB, ?)");
    sql.Params().Add("CODE", TFVDVariant::Ansi("B"));
    // A value that would change the statement if it were pasted into the text.
    sql.Params().Add("lib", TFVDVariant::Ansi("x'); DELETE FROM Param; --"));
    sql.Params().Add("Param1", TFVDVariant::Int32(5));  // the first "?"
    // The Lib value reaches the new row as the whole text, and row A survives. This shows the
    // bound value is stored as data and never read as statement text.
    sql.ExecuteQuery();
    // Only the one inserted row is counted.
    EXPECT_EQ(sql.RowsAffected(), 1);
    EXPECT_EQ(db.Rows("Param"), (std::vector<std::vector<std::string>>{{"A", "", "a", "1"},
                                                                      {"B", "", "x'); DELETE FROM Param; --", "5"}}));
}

// Preparing accepts an unbound ":DerCodeRub"; the lookup happens only when the query runs. It then
// fails with 30358, and the message keeps the name as the text wrote it.
TEST(SqlParameters, AMissingValueFailsWhenTheQueryRunsNotWhenPrepared) {
    SqlTestDatabase db;
    db.AddTable("Param", {"Code:S20!", "Type:S1", "Lib:S80", "Vn1:F"});
    TFVDSQLProcessor sql(db);
    EXPECT_NO_THROW(sql.PrepareStatement("UPDATE Param SET Vn1=:DerCodeRub WHERE Code='DER_CODE_RUB'"));
    try {
        sql.ExecuteQuery();
        FAIL() << "ran without its parameter";
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 30358);
        EXPECT_EQ(e.Message(), "Value for parameter 'DerCodeRub' not found");
    }
    // A parameter without a value (no type) cannot be stored.
    sql.PrepareStatement("INSERT INTO Param (Code, Vn1) VALUES ('X', :V)");
    sql.Params().Add("V", TFVDVariant());
    try {
        sql.ExecuteQuery();
        FAIL() << "stored an undefined value";
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 30356);
        // Only the "FieldName='Vn1'" part of the message is matched, naming the field the untyped
        // value was meant for.
        EXPECT_NE(e.Message().find("FieldName='Vn1'"), std::string::npos) << e.Message();
    }
    // Both failures leave Param empty: the UPDATE had no row to change, and the INSERT stored
    // nothing.
    EXPECT_TRUE(db.Rows("Param").empty());
}

}  // namespace
}  // namespace fvd
