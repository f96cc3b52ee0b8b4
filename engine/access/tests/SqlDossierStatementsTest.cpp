// The statements the migration runs on a dossier, in their exact texts, over tables shaped
// like the dossier's.
#include "engine/access/sql/SqlProcessor.h"
#include "engine/access/tests/SqlTestDatabase.h"

#include <gtest/gtest.h>

namespace fvd {
namespace {

using testing::ResultNames;
using testing::ResultRows;
using testing::SqlTestDatabase;
using Rows = std::vector<std::vector<std::string>>;

// The tables live in the in-memory SqlTestDatabase, which the processor reads and changes, so each
// test checks the rows through db.Rows with no file involved.
class SqlDossierStatements : public ::testing::Test {
protected:
    void SetUp() override {
        db.AddTable("Changedv", {"Devise1:S3", "Devise2:S3", "Dtmaj:D", "Cours:F"});
        db.AddTable("Devise", {"Code:S3!", "Lib:S30"});
        db.AddTable("Rubrique", {"Code:I!", "Lib:S40"});
        db.AddTable("Param", {"Code:S20!", "Type:S1", "Lib:S80", "Vn1:F"});
        db.AddTable("Ecri", {"Code:I!", "Cpte:I", "Nr:I", "Devise:S3"});
        db.AddTable("Compte", {"Code:I!", "Devise:S3"});
        db.AddTable("Portef", {"Code:I!", "Devise:S3"});
        db.AddTable("Titre", {"Code:I!", "Devise:S3"});
    }

    TFVDSQLTable* Run(const std::string& text) { return testing::RunStatement(sql, text); }

    SqlTestDatabase db;
    TFVDSQLProcessor sql{db};
};

// Devise holds a null Code and a lower-case 'eur', and both differ from 'EUR'.
TEST_F(SqlDossierStatements, PreparationEmptiesTheTemplateTablesAndResetsTheDisplayFlag) {
    db.AddRow("Changedv", {"EUR", "USD", "2024-01-02", "1.1"});
    db.AddRow("Changedv", {"USD", "EUR", "2024-01-02", "0.9"});
    db.AddRow("Devise", {"EUR", "Euro"});
    db.AddRow("Devise", {"USD", "Dollar"});
    db.AddRow("Devise", {nullptr, "Sans code"});
    db.AddRow("Devise", {"eur", "minuscules"});
    db.AddRow("Rubrique", {"1", "Alimentation"});
    db.AddRow("Param", {"AFF_CONTREVALEUR", "B", "Affichage", "1"});
    db.AddRow("Param", {"AUTRE", "N", "Autre", "7"});

    struct Step {
        const char* text;
        int64_t affected;
    };
    const Step steps[] = {
        {"DELETE FROM ChangeDV", 2},
        {"DELETE FROM Devise WHERE Code <> 'EUR'", 3},  // a null Code goes too
        {"DELETE FROM Rubrique", 1},
        {"UPDATE Param\nSET Vn1=0\nWHERE Code='AFF_CONTREVALEUR'", 1},
    };
    for (const Step& s : steps) {
        // A statement that changes rows gives no result table.
        EXPECT_EQ(Run(s.text), nullptr) << s.text;
        EXPECT_EQ(sql.RowsAffected(), s.affected) << s.text;
    }
    EXPECT_TRUE(db.Rows("Changedv").empty());
    EXPECT_EQ(db.Rows("Devise"), (Rows{{"EUR", "Euro"}}));
    EXPECT_TRUE(db.Rows("Rubrique").empty());
    // Only the named Param row changes, and AUTRE keeps its 7.
    EXPECT_EQ(db.Rows("Param"), (Rows{{"AFF_CONTREVALEUR", "B", "Affichage", "0"}, {"AUTRE", "N", "Autre", "7"}}));

    // Run again on the emptied tables: nothing to do, and no error.
    for (const Step& s : steps) {
        Run(s.text);
        // The deletes find nothing, but the update still matches AFF_CONTREVALEUR and counts it
        // even though Vn1 is already 0.
        EXPECT_EQ(sql.RowsAffected(), s.text[0] == 'U' ? 1 : 0) << s.text;
    }
}

TEST_F(SqlDossierStatements, ParameterisedUpdateChangesOnlyTheNamedRow) {
    const char* text = "UPDATE Param\nSET Vn1=:DerCodeRub\nWHERE Code='DER_CODE_RUB'";
    // The parameter is bound once and used by both runs of the statement.
    sql.Params().Add("DerCodeRub", TFVDVariant::Int32(42));
    Run(text);
    EXPECT_EQ(sql.RowsAffected(), 0);  // no such row yet
    db.AddRow("Param", {"DER_CODE_RUB", nullptr, "Dernier code rubrique", "3"});
    db.AddRow("Param", {"DER_CODE_CPTE", nullptr, "Dernier code compte", "5"});
    Run(text);
    EXPECT_EQ(sql.RowsAffected(), 1);
    // The null Type reads back as an empty string.
    EXPECT_EQ(db.Rows("Param"), (Rows{{"DER_CODE_RUB", "", "Dernier code rubrique", "42"},
                                      {"DER_CODE_CPTE", "", "Dernier code compte", "5"}}));
}

TEST_F(SqlDossierStatements, CounterInsertsStoreANullTypeAndTheParameterValue) {
    struct Counter {
        const char* text;
        const char* param;
        int value;
    };
    const Counter counters[] = {
        {"INSERT INTO Param (Code, Type, Lib, Vn1)\nVALUES ('DER_CODE_ECRI', '', 'Dernier code écriture utilisé', :DerCodeEcri)",
         "DerCodeEcri", 1234},
        {"INSERT INTO Param (Code, Type, Lib, Vn1)\nVALUES ('DER_CODE_VENTIL', '', 'Dernier code ventilation  utilisé', :DerCodeVentil)",
         "DerCodeVentil", 0},
        {"INSERT INTO Param (Code, Type, Lib, Vn1)\nVALUES ('DER_CODE_ECHEANC', '', 'Dernier code échéance utilisé', :DerCodeEcheanc)",
         "DerCodeEcheanc", 77},
    };
    for (const Counter& c : counters) {
        // Each counter gets a fresh processor, which is prepared, given its parameter and then
        // opened; an INSERT opens no result table.
        TFVDSQLProcessor insert(db);
        insert.PrepareStatement(c.text);
        insert.Params().Add(c.param, TFVDVariant::Int32(c.value));
        EXPECT_EQ(insert.OpenQuery(), nullptr);
        EXPECT_EQ(insert.RowsAffected(), 1) << c.text;
    }
    // Rows come back in the order they were inserted.
    Rows rows = db.Rows("Param");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"DER_CODE_ECRI", "", "Dernier code écriture utilisé", "1234"}));
    EXPECT_EQ(rows[1][3], "0");
    EXPECT_EQ(rows[2][0], "DER_CODE_ECHEANC");
    EXPECT_EQ(rows[2][3], "77");

    // The same counter again: the key refuses it at the post, and nothing is added.
    TFVDSQLProcessor again(db);
    again.PrepareStatement(counters[0].text);
    again.Params().Add("DERCODEECRI", TFVDVariant::Int32(1));  // names compare without case
    try {
        again.ExecuteQuery();
        FAIL() << "a duplicate code was accepted";
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 9729);
    }
    // The refused row is not kept.
    EXPECT_EQ(db.Rows("Param").size(), 3u);
}

TEST_F(SqlDossierStatements, AccountTotalsQueryCountsAndTakesTheHighestNumberPerAccount) {
    const char* text = "SELECT \n   Cpte, Count(*) Nboper, Max(Nr) MaxNr\nFROM\n   Ecri\nGROUP BY\n   Cpte";
    // An empty table gives no row at all rather than one group with a zero count.
    EXPECT_TRUE(ResultRows(Run(text)).empty());  // no transactions: no row

    const std::vector<std::vector<const char*>> ecri = {
        {"1", "20", "12", "EUR"}, {"2", "10", "7", "EUR"}, {"3", "20", "40", "EUR"}, {"4", "30", nullptr, "EUR"},
        {"5", "20", "17", "EUR"}, {"6", "10", nullptr, "EUR"}, {"7", "30", nullptr, "EUR"},
    };
    for (const auto& row : ecri) db.AddRow("Ecri", row);
    TFVDSQLTable* result = Run(text);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(ResultNames(result), (std::vector<std::string>{"Cpte", "Nboper", "MaxNr"}));
    // Account 10 has rows 2 and 6, so it shows 2 operations with 7 as the highest. Account 30 has
    // only null numbers, which Count(*) counts but which leave MaxNr empty.
    EXPECT_EQ(ResultRows(result), (Rows{{"10", "2", "7"}, {"20", "3", "40"}, {"30", "2", ""}}));
    EXPECT_EQ(result->Fields()[1].Type, bftSignedInt32);
    // The result is read-only.
    result->First();
    result->Next();
    EXPECT_THROW(result->Edit(), EFVDException);
}

TEST_F(SqlDossierStatements, UsedCurrenciesUnionGivesEachCodeOnceInAscendingOrder) {
    const char* text =
        "select devise from compte\nunion\nselect devise from portef\nunion\nselect devise from ecri\nunion\n"
        "select devise from titre\nunion\nselect devise from ecri ";
    db.AddRow("Compte", {"1", "EUR"});
    db.AddRow("Compte", {"2", "CHF"});
    db.AddRow("Compte", {"3", "EUR"});
    db.AddRow("Portef", {"4", "usd"});
    db.AddRow("Ecri", {"5", "1", "5", "USD"});
    db.AddRow("Ecri", {"6", "1", "6", nullptr});
    db.AddRow("Ecri", {"7", "1", "7", "CHF"});
    db.AddRow("Titre", {"8", "JPY"});
    // Repeats within one table (EUR twice in Compte), across tables (CHF) and from Ecri being
    // named twice all collapse to one row.
    TFVDSQLTable* result = Run(text);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(ResultNames(result), (std::vector<std::string>{"Devise"}));
    Rows rows = ResultRows(result);
    // One null row first; "usd" and "USD" differ in case and both stay.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0][0], "");
    std::vector<std::string> codes;
    for (size_t i = 1; i < rows.size(); ++i) codes.push_back(rows[i][0]);
    std::vector<std::string> sorted = codes;
    // The order is checked against TFVDVariant::Compare rather than byte order, so codes differing
    // in case must come in the order the engine gives them.
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return TFVDVariant::Ansi(a).Compare(TFVDVariant::Ansi(b), false, false, false) == cmprLower;
    });
    EXPECT_EQ(codes, sorted);
    // This byte-order sort only checks which codes are present, whatever order the engine returned
    // them in.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"CHF", "EUR", "JPY", "USD", "usd"}));
}

}  // namespace
}  // namespace fvd
