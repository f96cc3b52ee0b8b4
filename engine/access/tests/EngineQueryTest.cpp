// Query components on a dossier file: statements with parameters changing rows that tables
// then read, a SELECT read like a table, and failing statements leaving the query closed.
#include <gtest/gtest.h>

#include "engine/access/components/Database.h"
#include "engine/access/components/Query.h"
#include "engine/access/components/Table.h"
#include "engine/access/values/DatabaseError.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

namespace fvd {
namespace {

using test::ScratchDir;
using test::TestFieldDef;
using test::TestIndex;

// Creates a dossier in a scratch directory with the tables Param and Ecri, opens the database
// component on it, and fills in three Param counters with Vn1 at 0 and five Ecri rows.
struct QueryDossier {
    ScratchDir dir;
    TFVDDatabase db{"dbCible"};

    QueryDossier() {
        std::string file = dir.File("Dossier.fvd");
        {
            TFVDDiskDatabaseData data;
            data.CreateDatabase(file);
            data.CreateTable("Param",
                             {TestFieldDef("Code", aftString, bftVarchar, 20), TestFieldDef("Lib", aftString, bftVarchar, 40),
                              TestFieldDef("Vn1", aftDouble, bftDouble)},
                             {TestIndex("idxPrimaryKey", {"Code"}, true)});
            data.CreateTable("Ecri",
                             {TestFieldDef("Code", aftInteger, bftSignedInt32), TestFieldDef("Cpte", aftInteger, bftSignedInt32),
                              TestFieldDef("Nr", aftInteger, bftSignedInt32), TestFieldDef("Devise", aftString, bftVarchar, 3)},
                             {TestIndex("idxPrimaryKey", {"Code"}, true)});
            data.CloseDatabase();
        }
        db.SetDatabaseName("dbnCible");
        db.HandleShared = true;
        db.MaxConnections = 10;
        db.SetDatabaseFileName(file);
        db.Open();
        TFVDTable param("tParam");
        param.SetDatabaseName("dbnCible");
        param.SetTableName("Param");
        param.Open();
        for (const char* code : {"DER_CODE_ECRI", "DER_CODE_VENTIL", "AFF_CONTREVALEUR"}) {
            param.Insert();
            param.FieldByName("Code").SetAsString(code);
            param.FieldByName("Vn1").SetAsFloat(0);
            param.Post();
        }
        TFVDTable ecri("tEcri");
        ecri.SetDatabaseName("dbnCible");
        ecri.SetTableName("Ecri");
        ecri.Open();
        // Each row is {Code, Cpte, Nr}: account 10 has three rows, while accounts 20 and 30 have
        // one each.
        const int rows[][3] = {{1, 10, 5}, {2, 10, 9}, {3, 20, 1}, {4, 10, 7}, {5, 30, 2}};
        for (const auto& r : rows) {
            ecri.Insert();
            ecri.FieldByName("Code").SetAsInteger(r[0]);
            ecri.FieldByName("Cpte").SetAsInteger(r[1]);
            ecri.FieldByName("Nr").SetAsInteger(r[2]);
            // Only account 20 is in USD, so the rows hold exactly two distinct currencies.
            ecri.FieldByName("Devise").SetAsString(r[1] == 20 ? "USD" : "EUR");
            ecri.Post();
        }
    }
    // Opens a fresh table on the primary index for each call, so it sees what statements wrote. A
    // missing code fails the test, but the field is still read.
    double Vn1(const char* code) {
        TFVDTable t("tParam");
        t.SetDatabaseName("dbnCible");
        t.SetTableName("Param");
        t.SetIndexName("idxPrimaryKey");
        t.Open();
        EXPECT_TRUE(t.FindKey({TFVDVariant::Ansi(code)})) << code;
        return t.FieldByName("Vn1").AsFloat();
    }
};

TEST(EngineQueryTest, CounterStatementWithItsParameter) {
    QueryDossier d;
    TFVDQuery q("qMajDerCodeEcri");
    q.SetDatabaseName("dbnCible");
    q.SetSQLText("UPDATE Param SET Vn1 = :Valeur WHERE Code = 'DER_CODE_ECRI'");
    q.ParamByName("Valeur").SetAsInteger(1234);
    q.ExecSQL();
    // Only one Param row has the code DER_CODE_ECRI.
    EXPECT_EQ(q.RowsAffected(), 1);
    EXPECT_DOUBLE_EQ(d.Vn1("DER_CODE_ECRI"), 1234);
    EXPECT_DOUBLE_EQ(d.Vn1("DER_CODE_VENTIL"), 0);

    // A different case still reaches the same parameter.
    q.ParamByName("VALEUR").SetAsInteger(99);  // run again: parsed again, the new value counts
    q.ExecSQL();
    EXPECT_DOUBLE_EQ(d.Vn1("DER_CODE_ECRI"), 99);

    TFVDQuery del("qSupprParam");
    del.SetDatabaseName("dbnCible");
    del.SetSQLText("DELETE FROM Param WHERE Code <> :Garde");
    del.ParamByName("Garde").SetAsString("AFF_CONTREVALEUR");
    del.ExecSQL();
    // Two of the three counters differ from the one kept.
    EXPECT_EQ(del.RowsAffected(), 2);
    EXPECT_DOUBLE_EQ(d.Vn1("AFF_CONTREVALEUR"), 0);
}

TEST(EngineQueryTest, SelectIsReadLikeATable) {
    QueryDossier d;
    TFVDQuery q("qCpteNbOper");
    q.SetDatabaseName("dbnCible");
    // For account 10, rows 1, 2 and 4 have Nr 5, 9 and 7, which gives 10:3:9. The groups come out
    // in ascending Cpte order.
    q.SetSQL({"SELECT Cpte, COUNT(*) AS Nboper, MAX(Nr) AS MaxNr", "FROM Ecri GROUP BY Cpte"});
    q.Open();
    std::string rows;
    for (q.First(); !q.Eof(); q.Next())
        rows += std::to_string(q.FieldByName("Cpte").AsInteger()) + ":" + std::to_string(q.FieldByName("Nboper").AsInteger()) +
                ":" + std::to_string(q.FieldByName("MaxNr").AsInteger()) + ";";
    EXPECT_EQ(rows, "10:3:9;20:1:1;30:1:2;");
    // A SELECT result is read-only, so Edit throws instead of entering edit mode.
    EXPECT_TRUE(q.ReadOnly());
    EXPECT_THROW(q.Edit(), EDatabaseError);
    q.Last();
    EXPECT_EQ(q.FieldByName("Cpte").AsInteger(), 30);
    q.Close();

    TFVDQuery devises("qDeviseUtil");
    devises.SetDatabaseName("dbnCible");
    devises.SetSQLText("SELECT DISTINCT Devise FROM Ecri");
    devises.Open();
    // EUR and USD give two rows.
    EXPECT_EQ(devises.RecordCount(), 2);
    // Closing the database closes the open query.
    d.db.Close();
    EXPECT_FALSE(devises.Active());
}

TEST(EngineQueryTest, FailingStatementsLeaveTheQueryClosed) {
    QueryDossier d;
    TFVDQuery q("qFaux");
    q.SetDatabaseName("dbnCible");
    q.SetSQLText("DELETE FROM Inconnue");
    // After a statement on an unknown table fails, the query is no longer prepared and no
    // reference to the database remains.
    EXPECT_ANY_THROW(q.ExecSQL());
    EXPECT_FALSE(q.Prepared());
    EXPECT_EQ(d.db.RefCount(), 0);
    // An incomplete DELETE is rejected with an EFVDException.
    q.SetSQLText("DELETE Param WHERE");
    EXPECT_THROW(q.ExecSQL(), EFVDException);
    EXPECT_EQ(d.db.RefCount(), 0);
    // The dossier is unchanged and still usable.
    EXPECT_DOUBLE_EQ(d.Vn1("DER_CODE_ECRI"), 0);
}

}  // namespace
}  // namespace fvd
