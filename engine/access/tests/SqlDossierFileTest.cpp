// The migration's statements on a real dossier file: tables shaped like the dossier's,
// filled and changed by SQL through the shared table data, checked after reopening.
#include <gtest/gtest.h>

#include "engine/access/components/QuerySqlTables.h"
#include "engine/access/sql/SqlProcessor.h"
#include "engine/access/tests/SqlTestDatabase.h"
#include "engine/access/values/EngineError.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

namespace fvd {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Integer and the floating fields are built with size 0.
TFVDFieldDef Field(const std::string& name, TFVDAdvancedFieldType type, TFVDBaseFieldType base, int32_t size = 0) {
    return test::TestFieldDef(name, type, base, size);
}
TFVDFieldDef Text(const std::string& name, int32_t size) { return Field(name, aftString, bftVarchar, size); }
TFVDFieldDef Integer(const std::string& name) { return Field(name, aftInteger, bftSignedInt32); }

// Builds a single unique primary index named idxPrimaryKey on one field, the same name that CREATE
// TABLE gives a PRIMARY KEY.
std::vector<TFVDIndexDef> PrimaryKey(const std::string& field) {
    TFVDIndexDef d;
    d.Name = "idxPrimaryKey";
    d.Primary = d.Unique = true;
    d.Columns.push_back({field, false, false, 20});
    return {d};
}

class SqlDossierFile : public ::testing::Test {
protected:
    // The tables are made through the storage layer rather than by SQL, so the statements run on
    // definitions built like the dossier's; Changedv gets no index.
    void SetUp() override {
        db.CreateDatabase(file);
        db.CreateTable("Changedv", {Text("Devise1", 3), Text("Devise2", 3), Field("Cours", aftDouble, bftDouble)}, {});
        db.CreateTable("Devise", {Text("Code", 3), Text("Lib", 30)}, PrimaryKey("Code"));
        db.CreateTable("Rubrique", {Integer("Code"), Text("Lib", 40), Field("Memo", aftMemo, bftClob)}, PrimaryKey("Code"));
        db.CreateTable("Param", {Text("Code", 20), Text("Type", 1), Text("Lib", 80), Field("Vn1", aftDouble, bftDouble)},
                       PrimaryKey("Code"));
        db.CreateTable("Ecri", {Integer("Code"), Integer("Cpte"), Integer("Nr"), Text("Devise", 3)}, PrimaryKey("Code"));
        for (const char* t : {"Compte", "Portef", "Titre"})
            db.CreateTable(t, {Integer("Code"), Text("Devise", 3)}, PrimaryKey("Code"));
    }
    TFVDSQLTable* Run(const std::string& text) { return testing::RunStatement(sql, text); }
    Rows Select(const std::string& text) { return testing::ResultRows(Run(text)); }
    // Closing and opening the same file makes the checks that follow read what was written to it.
    void Reopen() {
        db.CloseDatabase();
        db.OpenDatabase(file);
    }

    test::ScratchDir dir;
    std::string file = dir.File("dossier.fvd");
    TFVDDiskDatabaseData db;
    FVDQuerySqlDatabase tables{db};
    TFVDSQLProcessor sql{tables};
};

TEST_F(SqlDossierFile, PreparationCountersTotalsAndCurrenciesOnADossier) {
    // A template's content, written by SQL.
    Run("INSERT INTO Changedv VALUES ('EUR', 'USD', 1.1), ('USD', 'EUR', 0.9)");
    Run("INSERT INTO Devise VALUES ('EUR', 'Euro'), ('USD', 'Dollar'), ('eur', 'minuscules')");
    Run("INSERT INTO Rubrique (Code, Lib, Memo) VALUES (1, 'Alimentation', 'une longue note')");
    Run("INSERT INTO Param VALUES ('AFF_CONTREVALEUR', 'B', 'Affichage', 1)");
    // RowsAffected reports only the last statement, here the one-row Param insert.
    EXPECT_EQ(sql.RowsAffected(), 1);
    EXPECT_EQ(Select("SELECT Memo FROM Rubrique"), (Rows{{"une longue note"}}));

    // The table name is written in a different case than at creation and is still found.
    Run("DELETE FROM ChangeDV");
    EXPECT_EQ(sql.RowsAffected(), 2);
    Run("DELETE FROM Devise WHERE Code <> 'EUR'");
    // Two rows go, USD and 'eur', because the comparison with 'EUR' keeps case.
    EXPECT_EQ(sql.RowsAffected(), 2);
    Run("DELETE FROM Rubrique");
    Run("UPDATE Param\nSET Vn1=0\nWHERE Code='AFF_CONTREVALEUR'");
    EXPECT_EQ(sql.RowsAffected(), 1);
    // The parameter is added after the statement is prepared and before it is executed.
    sql.PrepareStatement("INSERT INTO Param (Code, Type, Lib, Vn1)\nVALUES ('DER_CODE_ECRI', '', 'Dernier code écriture utilisé', :DerCodeEcri)");
    sql.Params().Add("DerCodeEcri", TFVDVariant::Int32(12345));
    sql.ExecuteQuery();

    const std::vector<std::string> ecri = {"1, 20, 12, 'EUR'", "2, 10, 7, 'USD'", "3, 20, 40, 'EUR'",
                                           "4, 30, NULL, 'CHF'", "5, 20, 17, NULL"};
    for (const std::string& values : ecri) Run("INSERT INTO Ecri VALUES (" + values + ")");
    Run("INSERT INTO Compte VALUES (10, 'EUR'), (20, 'usd')");

    Reopen();
    EXPECT_TRUE(Select("SELECT * FROM Changedv").empty());
    EXPECT_EQ(Select("SELECT Code FROM Devise"), (Rows{{"EUR"}}));
    EXPECT_TRUE(Select("SELECT * FROM Rubrique").empty());
    EXPECT_EQ(Select("SELECT Code, Type, Vn1 FROM Param ORDER BY Code"),
              (Rows{{"AFF_CONTREVALEUR", "B", "0"}, {"DER_CODE_ECRI", "", "12345"}}));
    EXPECT_EQ(Select("SELECT Code FROM Param WHERE Type IS NULL"), (Rows{{"DER_CODE_ECRI"}}));  // '' stored as null
    // Account 20 has rows 1, 3 and 5, so it shows 3 operations and the highest of 12, 40 and 17.
    // Account 30 has only a null Nr, which COUNT(*) counts but which leaves MAX empty.
    EXPECT_EQ(Select("SELECT \n   Cpte, Count(*) Nboper, Max(Nr) MaxNr\nFROM\n   Ecri\nGROUP BY\n   Cpte"),
              (Rows{{"10", "1", "7"}, {"20", "3", "40"}, {"30", "1", ""}}));
    // Ecri is named twice and EUR appears in two tables, yet each value comes back once, with the
    // null first.
    EXPECT_EQ(Select("select devise from compte\nunion\nselect devise from portef\nunion\nselect devise from ecri\nunion\n"
                     "select devise from titre\nunion\nselect devise from ecri "),
              (Rows{{""}, {"CHF"}, {"EUR"}, {"usd"}, {"USD"}}));  // the collation puts lower case first
}

TEST_F(SqlDossierFile, AFailingUpdateLeavesTheFileAsItWas) {
    Run("INSERT INTO Param (Code, Vn1) VALUES ('A', 1), ('B', 2), ('C', 3)");
    // The pause is set to 0 before the statements below, which are refused.
    sql.Context().UpdateRetryPauseMs = 0;
    // Every row would get the key of the first: the second one is refused.
    EXPECT_THROW(Run("UPDATE Param SET Code = 'A', Vn1 = Vn1 * 10"), EFVDEngineError);
    // Compte is empty, so the INSERT ... SELECT adds nothing, and it is the second statement's 'B'
    // that is refused.
    EXPECT_THROW(Run("INSERT INTO Param (Code) SELECT Devise FROM Compte; INSERT INTO Param (Code) VALUES ('B')"),
                 EFVDEngineError);
    try {
        // 'D' comes before the duplicate 'C' and stays stored, as the check after reopening shows.
        Run("INSERT INTO Param (Code, Vn1) VALUES ('D', 4), ('C', 5)");
        ADD_FAILURE() << "a duplicate key was stored";
    } catch (const EFVDEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), -8);
        EXPECT_EQ(std::string(e.what()).rfind("Dossier Engine Error # -8 Primary Key constraint", 0), 0u) << e.what();
    }
    Reopen();
    // The refused UPDATE left every Code and Vn1 as they were.
    EXPECT_EQ(Select("SELECT Code, Vn1 FROM Param"), (Rows{{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}}));
    // B, C and D match.
    Run("UPDATE Param SET Vn1 = Vn1 * 10 WHERE Code >= 'B'");
    EXPECT_EQ(sql.RowsAffected(), 3);
    Reopen();
    EXPECT_EQ(Select("SELECT Vn1 FROM Param"), (Rows{{"1"}, {"20"}, {"30"}, {"40"}}));
}

}  // namespace
}  // namespace fvd
