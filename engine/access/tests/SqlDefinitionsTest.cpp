// Table and index statements on a dossier: a table defined by SQL lives like any other
// (keys, NOT NULL, indexes, renaming, altering, emptying, dropping) and survives reopening;
// what the processor does not carry out is refused with a clear error.
#include <gtest/gtest.h>

#include "engine/access/components/QuerySqlTables.h"
#include "engine/access/cursors/LocalCursor.h"
#include "engine/access/sql/SqlProcessor.h"
#include "engine/access/tests/SqlTestDatabase.h"
#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/check/DatabaseChecker.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tests/StorageTestFiles.h"

namespace fvd {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each test starts from a new dossier file in a scratch directory; members are initialised in
// declaration order, so file comes after dir and the processor comes after the tables it is built
// from.
class SqlDefinitions : public ::testing::Test {
protected:
    void SetUp() override { db.CreateDatabase(file); }
    TFVDSQLTable* Run(const std::string& text) { return testing::RunStatement(sql, text); }
    Rows Select(const std::string& text) { return testing::ResultRows(Run(text)); }
    // Returns 0 when the statement runs and otherwise the error code, writing the message when a
    // string is given.
    int Fails(const std::string& text, std::string* message = nullptr) {
        return testing::StatementFails(sql, text, message);
    }
    // Reads the index names in stored order, then closes the table data again before returning.
    std::vector<std::string> IndexNames(const std::string& table) {
        TFVDTableData& t = db.OpenTableData(table);
        std::vector<std::string> names;
        for (const TFVDIndexDef& d : t.IndexDefs()) names.push_back(d.Name);
        db.CloseTableData(t);
        return names;
    }

    test::ScratchDir dir;
    std::string file = dir.File("dossier.fvd");
    TFVDDiskDatabaseData db{TFVDCollatingKeyComparer::Instance()};
    FVDQuerySqlDatabase tables{db};
    TFVDSQLProcessor sql{tables};
};

TEST_F(SqlDefinitions, ATableDefinedBySqlLivesLikeAnyOther) {
    Run("CREATE TABLE Note (Code INTEGER NOT NULL, Lib VARCHAR(30), Montant FLOAT, Jour DATE,\n"
        "  PRIMARY KEY (Code), INDEX I_Lib (Lib NOCASE))");
    Run("INSERT INTO Note (Code, Lib, Montant) VALUES (2, 'deux', 3), (1, 'Un', 1)");
    // Rows inserted as 2 then 1 come back ordered by Code, and the float 1 prints as "1".
    EXPECT_EQ(Select("SELECT Code, Lib, Montant FROM Note ORDER BY Code"), (Rows{{"1", "Un", "1"}, {"2", "deux", "3"}}));
    EXPECT_NE(Fails("INSERT INTO Note (Lib) VALUES ('sans code')"), 0) << "NOT NULL holds";
    EXPECT_NE(Fails("INSERT INTO Note (Code) VALUES (1)"), 0) << "the primary key holds";
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Note"), (Rows{{"2"}}));

    Run("CREATE UNIQUE INDEX I_Jour ON Note (Jour DESC, Code)");
    // The primary key's index is named idxPrimaryKey and comes first, followed by the other
    // indexes in creation order.
    EXPECT_EQ(IndexNames("Note"), (std::vector<std::string>{"idxPrimaryKey", "I_Lib", "I_Jour"}));
    {
        // The block bounds the cursor's life: while it is open the index cannot be dropped, and
        // once it is gone the same statement succeeds.
        TFVDLocalCursor open(db, "Note");
        open.OpenTable();
        EXPECT_EQ(Fails("DROP INDEX Note.I_Lib"), 10049) << "not under an open cursor";
    }
    Run("DROP INDEX Note.I_Lib");
    EXPECT_EQ(IndexNames("Note"), (std::vector<std::string>{"idxPrimaryKey", "I_Jour"}));

    // Definitions are stored at once: they survive reopening and the file checks clean.
    db.CloseDatabase();
    db.OpenDatabase(file);
    EXPECT_EQ(Select("SELECT Lib FROM Note WHERE Code = 2"), (Rows{{"deux"}}));
    Run("RENAME TABLE Note TO Memo");
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Memo"), (Rows{{"2"}}));
    // After the rename the old name is no longer found.
    EXPECT_EQ(Fails("SELECT * FROM Note"), 10028);
    Run("TRUNCATE TABLE Memo");
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Memo"), (Rows{{"0"}}));
    db.CloseDatabase();
    // The check runs on the closed file.
    EXPECT_TRUE(TFVDDatabaseChecker(TFVDCollatingKeyComparer::Instance()).Check(file).Problems.empty());
    db.OpenDatabase(file);

    // Defaults fill the fields an insert leaves out, and are kept with the table.
    Run("CREATE TABLE Regle (Code INTEGER, Devise VARCHAR(3) DEFAULT 'EUR', Taux FLOAT DEFAULT 2 * 3,\n"
        "  Sens SMALLINT DEFAULT -1, Jour DATE)");
    Run("INSERT INTO Regle (Code) VALUES (1)");
    Run("INSERT INTO Regle (Code, Devise, Sens) VALUES (2, 'USD', NULL)");
    db.CloseDatabase();
    db.OpenDatabase(file);
    Run("INSERT INTO Regle (Code) VALUES (3)");
    // A default may be a constant expression, so 2 * 3 is stored as 6. An explicit NULL wins over
    // the default (row 2's Sens), a field with no default stays null, and row 3, inserted after
    // reopening, still gets every default.
    EXPECT_EQ(Select("SELECT Code, Devise, Taux, Sens, Jour FROM Regle ORDER BY Code"),
              (Rows{{"1", "EUR", "6", "-1", ""}, {"2", "USD", "6", "", ""}, {"3", "EUR", "6", "-1", ""}}));

    // IF NOT EXISTS on an existing table does nothing, while the same create without it is
    // refused.
    Run("CREATE TABLE IF NOT EXISTS Memo (Autre INTEGER)");
    EXPECT_EQ(Fails("CREATE TABLE Memo (Autre INTEGER)"), 30395);
    Run("DROP TABLE Memo");
    EXPECT_FALSE(db.TableExists("Memo"));
    // IF EXISTS makes dropping a missing table do nothing; without it the drop fails with the
    // table name at the start of the message.
    Run("DROP TABLE IF EXISTS Memo");
    std::string message;
    EXPECT_EQ(Fails("DROP TABLE Memo", &message), 30252);
    // rfind from position 0 tests for a prefix.
    EXPECT_EQ(message.rfind("Error dropping table: 'Memo: ", 0), 0u) << message;
}

TEST_F(SqlDefinitions, AlterTableKeepsEveryRowAndChangesOnlyWhatItNames) {
    Run("CREATE TABLE Compte (Code INTEGER NOT NULL, Lib VARCHAR(10), Solde FLOAT, Note MEMO,\n"
        "  PRIMARY KEY (Code), INDEX I_Lib (Lib NOCASE), INDEX I_Solde (Solde))");
    Run("INSERT INTO Compte VALUES (1, 'Courant', 10, 'une note'), (2, 'Livret', 20, NULL), (3, '123', 30, 'x')");
    const Rows before = Select("SELECT * FROM Compte ORDER BY Code");

    // A change that fails on a row, or names what is not there, leaves the table as it was.
    std::string message;
    // 'Courant' and 'Livret' cannot become integers, so the change fails on those rows and no row
    // is changed.
    EXPECT_EQ(Fails("ALTER TABLE Compte MODIFY Lib INTEGER", &message), 30255);
    EXPECT_EQ(message.rfind("Error altering table: 'Compte: ", 0), 0u) << message;
    // Adding a field that already exists and dropping one that does not exist both give the same
    // code.
    EXPECT_EQ(Fails("ALTER TABLE Compte ADD Code INTEGER"), 30255);
    EXPECT_EQ(Fails("ALTER TABLE Compte DROP Absent"), 30255);
    // RENAME without a target name is refused with a different code.
    EXPECT_EQ(Fails("ALTER TABLE Compte RENAME Lib"), 30254);
    EXPECT_EQ(Select("SELECT * FROM Compte ORDER BY Code"), before);
    // The refused changes leave no other table behind.
    EXPECT_EQ(db.TableNames(), (std::vector<std::string>{"Compte"}));

    // Three changes in one statement: the new field goes last, Solde is dropped together with its
    // index I_Solde, and the NOT NULL field is filled with its default on every existing row.
    Run("ALTER TABLE Compte ADD Devise VARCHAR(3) DEFAULT 'EUR' NOT NULL, DROP COLUMN Solde, MODIFY Lib VARCHAR(30)");
    EXPECT_EQ(Select("SELECT * FROM Compte ORDER BY Code"),
              (Rows{{"1", "Courant", "une note", "EUR"}, {"2", "Livret", "", "EUR"}, {"3", "123", "x", "EUR"}}));
    EXPECT_EQ(IndexNames("Compte"), (std::vector<std::string>{"idxPrimaryKey", "I_Lib"}));
    // The label is longer than ten characters, which the widened Lib now takes.
    Run("INSERT INTO Compte (Code, Lib) VALUES (4, 'un libellé de plus de dix')");
    EXPECT_EQ(Select("SELECT Devise, Lib FROM Compte WHERE Code = 4"), (Rows{{"EUR", "un libellé de plus de dix"}}));
    EXPECT_NE(Fails("INSERT INTO Compte (Lib) VALUES ('sans code')"), 0) << "NOT NULL is kept";
    EXPECT_NE(Fails("INSERT INTO Compte (Code) VALUES (1)"), 0) << "the primary key is kept";
    db.CloseDatabase();
    EXPECT_TRUE(TFVDDatabaseChecker(TFVDCollatingKeyComparer::Instance()).Check(file).Problems.empty());
    db.OpenDatabase(file);
    // All four rows hold the default, including the one inserted without Devise.
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Compte WHERE Devise = 'EUR'"), (Rows{{"4"}}));
}

TEST_F(SqlDefinitions, WhatIsNotCarriedOutIsAClearError) {
    struct Case {
        const char* text;
        int code;
        const char* message;
    };
    // Messages give the 1-based line and column where the offending token starts: in "CREATE TABLE
    // T (A WHATEVER)", WHATEVER starts at column 19.
    const Case cases[] = {
        {"CREATE TABLE T (A WHATEVER)", 30250, "Unknown field type 'WHATEVER' at line 1, column 19"},
        {"CREATE TABLE T (A INTEGER MINVALUE 3)", 30040, "Not implemented yet"},
        {"CREATE TABLE T (A VARCHAR, B INTEGER)", 30251, "Field size expected, but ',' found at line 1, column 26"},
        {"CREATE TABLE T (A INTEGER DEFAULT B)", 30251, "Constant value expected, but 'B' found at line 1, column 35"},
        {"CREATE TABLE T (A INTEGER DEFAULT 'abc')", 30077, "Cannot convert value for field 'A'"},
        {"CREATE TABLE T (A INTEGER) junk", 30251, "End of SQL command expected, but 'junk' found at line 1, column 28"},
        {"ALTER TABLE T ADD B INTEGER", 30255, "Error altering table: 'T: Table not found, table name = T'"},
        {"DROP INDEX T", 30063, nullptr},
        {"RENAME TABLE T Memo", 30251, "Token 'TO' expected, but 'Memo' found at line 1, column 16"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(Fails(c.text, &message), c.code) << c.text;
        // DROP INDEX T is checked by its code only.
        if (c.message) {
            EXPECT_EQ(message, c.message) << c.text;
        }
    }
    // Even the statement whose default cannot be converted leaves no table.
    EXPECT_TRUE(db.TableNames().empty()) << "nothing was created";
}

}  // namespace
}  // namespace fvd
