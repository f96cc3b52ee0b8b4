// SELECT beyond the migration's own queries: naming of result columns, WHERE, joins,
// grouping rules and errors, DISTINCT, ORDER BY, TOP, and the other set operations.
#include "engine/access/sql/SqlProcessor.h"
#include "engine/access/tests/SqlTestDatabase.h"

#include <gtest/gtest.h>

namespace fvd {
namespace {

using testing::ResultNames;
using testing::ResultRows;
using testing::SqlTestDatabase;
using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

// Three accounts and four entries. Entry 13 points at account 9, which does not exist, giving
// outer joins and EXCEPT an unmatched row. Entries 10 and 11 differ only in the case of Lib.
class SqlSelect : public ::testing::Test {
protected:
    void SetUp() override {
        db.AddTable("Compte", {"Code:I!", "Lib:S30", "Devise:S3"});
        db.AddTable("Ecri", {"Code:I!", "Cpte:I", "Nr:I", "Mt:F", "Lib:S30"});
        db.AddRow("Compte", {"1", "Courant", "EUR"});
        db.AddRow("Compte", {"2", "Livret", "EUR"});
        db.AddRow("Compte", {"3", "Dollars", "USD"});
        db.AddRow("Ecri", {"10", "1", "5", "12.5", "Pain"});
        db.AddRow("Ecri", {"11", "1", "6", "7.5", "pain"});
        db.AddRow("Ecri", {"12", "2", "7", "100", "Epargne"});
        db.AddRow("Ecri", {"13", "9", "8", "1", "Orpheline"});
    }
    // Run returns the result table of the text, and Fails returns the error code, or 0 when the
    // text runs. Fails copies the message only when a string is passed.
    TFVDSQLTable* Run(const std::string& text) { return testing::RunStatement(sql, text); }
    int Fails(const std::string& text, std::string* message = nullptr) {
        return testing::StatementFails(sql, text, message);
    }

    SqlTestDatabase db;
    TFVDSQLProcessor sql{db};
};

TEST_F(SqlSelect, ResultColumnsAreNamedByFieldAliasOrExpressionText) {
    // Repeated names get "_1", "_2" suffixes in order of appearance. A plain field takes the
    // spelling of the table's definition whatever case the statement used, so "code" becomes
    // "Code".
    TFVDSQLTable* r = Run("select code, LIB as Libelle, Code, code, Mt * 2, Nr Numero from ecri where Code = 10");
    Names names = ResultNames(r);
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "Code");  // as the table defines it
    EXPECT_EQ(names[1], "Libelle");
    EXPECT_EQ(names[2], "Code_1");
    EXPECT_EQ(names[3], "Code_2");
    EXPECT_EQ(names[4], "Mt * 2");  // an expression is named by its text
    EXPECT_EQ(names[5], "Numero");
    // For entry 10, Mt 12.5 times 2 gives 25, shown without decimals.
    EXPECT_EQ(ResultRows(r), (Rows{{"10", "Pain", "10", "10", "25", "5"}}));

    // The same expression twice keeps one name each; a text literal stays quoted.
    EXPECT_EQ(ResultNames(Run("SELECT COUNT(*), count( * ), SUM(Mt)/2, -MIN(Nr), 'l''a', MAX(Lib)||'x' FROM Ecri")),
              (Names{"COUNT(*)", "count(*)_1", "SUM(Mt) / 2", "-MIN(Nr)", "'l''a'", "MAX(Lib) || 'x'"}));
    // The star expands to the fields in the table's own order.
    EXPECT_EQ(ResultNames(Run("SELECT * FROM Compte")), (Names{"Code", "Lib", "Devise"}));
    // "c.*" expands only Compte's three fields, then e.Nr follows.
    EXPECT_EQ(ResultNames(Run("SELECT c.*, e.Nr FROM Compte c, Ecri e WHERE e.Cpte = c.Code")),
              (Names{"Code", "Lib", "Devise", "Nr"}));
}

TEST_F(SqlSelect, JoinsMatchRowsAndOuterJoinsKeepUnmatchedOnes) {
    // The inner join drops entry 13, whose Cpte 9 matches no account, leaving three rows ordered
    // by Nr.
    EXPECT_EQ(ResultRows(Run("SELECT c.Lib, e.Nr FROM Ecri e INNER JOIN Compte c ON e.Cpte = c.Code ORDER BY 2")),
              (Rows{{"Courant", "5"}, {"Courant", "6"}, {"Livret", "7"}}));
    // The left join keeps entry 13 with a null Lib shown as "". Ordering by Nr descending puts its
    // Nr 8 first.
    EXPECT_EQ(ResultRows(Run("SELECT e.Nr, c.Lib FROM Ecri e LEFT OUTER JOIN Compte c ON e.Cpte = c.Code ORDER BY Nr DESC")),
              (Rows{{"8", ""}, {"7", "Livret"}, {"6", "Courant"}, {"5", "Courant"}}));
    // RIGHT keeps the accounts without entries; FULL keeps those and the orphan entry.
    EXPECT_EQ(ResultRows(Run("SELECT e.Nr, c.Lib FROM Ecri e RIGHT OUTER JOIN Compte c ON e.Cpte = c.Code ORDER BY 2, 1")),
              (Rows{{"5", "Courant"}, {"6", "Courant"}, {"", "Dollars"}, {"7", "Livret"}}));
    // Ordering by column 2 puts the null Lib first, then the Lib values ascending. Within Courant,
    // column 1 orders Nr 5 before 6.
    EXPECT_EQ(ResultRows(Run("SELECT e.Nr, c.Lib FROM Ecri e FULL OUTER JOIN Compte c ON e.Cpte = c.Code ORDER BY 2, 1")),
              (Rows{{"8", ""}, {"5", "Courant"}, {"6", "Courant"}, {"", "Dollars"}, {"7", "Livret"}}));
    // WHERE applies after the join: the Dollars row passes through "e.Code IS NULL". COUNT(e.Code)
    // skips that null, giving 0.
    EXPECT_EQ(ResultRows(Run("SELECT c.Lib, COUNT(e.Code) FROM Ecri e RIGHT JOIN Compte c ON e.Cpte = c.Code "
                             "WHERE c.Devise = 'EUR' OR e.Code IS NULL GROUP BY c.Lib")),
              (Rows{{"Courant", "2"}, {"Dollars", "0"}, {"Livret", "1"}}));
    // Of the two bread entries, only entry 11, with lowercase "pain", matches 'p%', and it joins
    // to Courant.
    EXPECT_EQ(ResultRows(Run("SELECT Compte.Lib FROM Compte, Ecri WHERE Ecri.Cpte = Compte.Code AND Ecri.Lib LIKE 'p%'")),
              (Rows{{"Courant"}}));  // LIKE is case-sensitive here
    std::string message;
    // Lib exists in both tables and is not qualified, so the reference cannot be resolved.
    EXPECT_EQ(Fails("SELECT Lib FROM Compte, Ecri", &message), 30115);
    EXPECT_EQ(message, "Ambiguous field reference to 'Lib'");
}

TEST_F(SqlSelect, GroupingRulesAndAggregatesOverTheWholeInput) {
    // Account 1 has two entries, with sum 12.5 + 7.5 = 20 and least Nr 5. Accounts 2 and 9 have
    // one entry each and are dropped by HAVING.
    EXPECT_EQ(ResultRows(Run("SELECT Cpte, SUM(Mt) Total, MIN(Nr) FROM Ecri GROUP BY Cpte HAVING COUNT(*) > 1")),
              (Rows{{"1", "20", "5"}}));
    // Aggregates without GROUP BY: one row, even over no rows at all.
    EXPECT_EQ(ResultRows(Run("SELECT COUNT(*), MAX(Nr), COUNT(Lib) FROM Ecri WHERE Cpte = 42")), (Rows{{"0", "", "0"}}));
    // Over all four entries, Nr sums to 5 + 6 + 7 + 8 = 26.
    EXPECT_EQ(ResultRows(Run("SELECT COUNT(*) N, SUM(Nr) FROM Ecri")), (Rows{{"4", "26"}}));

    struct Case {
        const char* text;
        int code;
        const char* message;
    };
    // Each case pairs the code with the exact message, including the field numbers and flags the
    // message reports.
    const Case errors[] = {
        {"SELECT Cpte, COUNT(*) FROM Ecri GROUP BY Compte", 20245,
         "Invalid field for 'GROUP BY.' Table name = 'Ecri', FieldName = 'Compte', i = 0, FieldExists = 0"},
        {"SELECT Cpte, Nr, COUNT(*) FROM Ecri GROUP BY Cpte", 20246,
         "Field is not included in GROUP BY list. Table name = 'Ecri', Field name = 'Nr', FieldNo = 1, Found field name = 'Nr'"},
        {"SELECT Nr, COUNT(*) FROM Ecri", 20246,
         "Field is not included in GROUP BY list. Table name = 'Ecri', Field name = 'Nr', FieldNo = 0, Found field name = 'Nr'"},
        {"SELECT Nr + 1 X, COUNT(*) FROM Ecri GROUP BY Cpte", 20247,
         "Expression (Name=\"X\", DisplayName=\"X\") cannot be used with GROUP BY."},
    };
    for (const Case& c : errors) {
        std::string message;
        EXPECT_EQ(Fails(c.text, &message), c.code) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
    // A non-aggregate item can be grouped by its alias.
    EXPECT_EQ(ResultRows(Run("SELECT Cpte * 10 Dix, COUNT(*) FROM Ecri GROUP BY Dix ORDER BY Dix DESC")),
              (Rows{{"90", "1"}, {"20", "1"}, {"10", "2"}}));
}

TEST_F(SqlSelect, DistinctOrderAndTop) {
    // The two distinct currencies come back as EUR, then USD.
    EXPECT_EQ(ResultRows(Run("SELECT DISTINCT Devise FROM Compte")), (Rows{{"EUR"}, {"USD"}}));
    // Devise descending puts USD first. The two EUR rows are ordered by column 1 ascending.
    EXPECT_EQ(ResultRows(Run("SELECT Code, Devise FROM Compte ORDER BY Devise DESC, 1")),
              (Rows{{"3", "USD"}, {"1", "EUR"}, {"2", "EUR"}}));
    EXPECT_EQ(ResultRows(Run("SELECT TOP 2 Nr FROM Ecri ORDER BY Nr DESC")), (Rows{{"8"}, {"7"}}));
    // With Nr ascending (5, 6, 7, 8), this form returns two rows starting with the second: 6 and
    // 7.
    EXPECT_EQ(ResultRows(Run("SELECT TOP 2, 2 Nr FROM Ecri ORDER BY Nr")), (Rows{{"6"}, {"7"}}));
    std::string message;
    // The select has a single column, so position 2 does not exist.
    EXPECT_EQ(Fails("SELECT Code FROM Compte ORDER BY 2", &message), 30175);
    EXPECT_EQ(message, "Invalid field number in ORDER BY clause: 2");
    // Lib is a field of Compte but is not selected, and the ORDER BY name is not found.
    EXPECT_EQ(Fails("SELECT Code FROM Compte ORDER BY Lib", &message), 30176);
    EXPECT_EQ(message, "Column 'Lib' from ORDER BY clause not found");
    // A table name the database does not know fails before any row is read.
    EXPECT_EQ(Fails("SELECT Code FROM Nulle"), 10028);
}

TEST_F(SqlSelect, SetOperationsMatchSidesByPosition) {
    struct Case {
        const char* text;
        Rows rows;
    };
    // UNION ALL keeps duplicates: three currencies plus EUR again. EXCEPT takes Cpte values 1, 1,
    // 2, 9 minus 1, 2, 3, leaving 9 once, and INTERSECT gives 1 and 2 once each. The last case
    // unions to 1, 2, 3, 9, removes 2 and sorts descending to 9, 3, 1.
    const Case cases[] = {
        {"SELECT Devise FROM Compte UNION ALL SELECT Devise FROM Compte WHERE Code = 1",
         {{"EUR"}, {"EUR"}, {"USD"}, {"EUR"}}},
        {"SELECT Cpte FROM Ecri EXCEPT SELECT Code FROM Compte", {{"9"}}},
        {"SELECT Cpte FROM Ecri INTERSECT SELECT Code FROM Compte", {{"1"}, {"2"}}},
        {"(SELECT Code FROM Compte UNION SELECT Cpte FROM Ecri) EXCEPT SELECT 2 FROM Compte ORDER BY 1 DESC",
         {{"9"}, {"3"}, {"1"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ResultRows(Run(c.text)), c.rows) << c.text;
    // The result column takes its name from the left side; the right side's alias L does not
    // rename it.
    EXPECT_EQ(ResultNames(Run("SELECT Lib FROM Compte UNION SELECT Lib L FROM Ecri")), (Names{"Lib"}));

    std::string message;
    // The two sides must have the same number of columns, here 1 against 2.
    EXPECT_EQ(Fails("SELECT Code FROM Compte UNION SELECT Code, Lib FROM Compte", &message), 10338);
    EXPECT_EQ(message, "Error - different list lengths. L1 = 1, L2 = 2");
}

TEST_F(SqlSelect, IntoCopiesTheResultIntoATable) {
    db.AddTable("Copie", {"Code:I!", "Lib:S30"});
    // Only the two EUR accounts are copied into the empty Copie.
    Run("SELECT Code, Lib INTO Copie FROM Compte WHERE Devise = 'EUR'");
    EXPECT_EQ(db.Rows("Copie"), (Rows{{"1", "Courant"}, {"2", "Livret"}}));
    std::string message;
    // Copying all accounts again collides on Code 1, and only the start of the message is checked.
    EXPECT_EQ(Fails("SELECT Code, Lib INTO Copie FROM Compte", &message), 30177);
    EXPECT_EQ(message.rfind("Error importing table. Cannot copy data due to error: Key violation", 0), 0u) << message;
    // Copie keeps exactly its two earlier rows: the failed copy added none, not even account 3.
    EXPECT_EQ(db.Rows("Copie").size(), 2u);

    // A union is copied through a subquery, which reads as a table under its alias.
    Run("DELETE FROM Copie; SELECT * INTO Copie FROM (SELECT Code, Lib FROM Compte UNION SELECT Code, Lib FROM Ecri) u "
        "WHERE u.Code > 2");
    // Codes above 2 from both sides of the union give account 3 and entries 10 to 13. "Pain" and
    // "pain" stay separate rows because their codes differ.
    EXPECT_EQ(db.Rows("Copie"), (Rows{{"3", "Dollars"}, {"10", "Pain"}, {"11", "pain"}, {"12", "Epargne"}, {"13", "Orpheline"}}));
    // The union collapses the three accounts' currencies and one 'EUR' per entry into EUR and USD,
    // so the count is 2.
    EXPECT_EQ(ResultRows(Run("SELECT COUNT(*) FROM (SELECT Devise FROM Compte UNION SELECT 'EUR' FROM Ecri) AS d")),
              (Rows{{"2"}}));
}

}  // namespace
}  // namespace fvd
