// The table, query and database components over an in-memory database: the effects the
// migration relies on (key lookups, index switching, filters as the exchange-rate lookup
// uses them, insert/edit/post/cancel, refused rows, statements with parameters).
#include "engine/access/DatasetError.h"
#include "engine/access/DatasetScope.h"
#include "engine/access/FVDTableIndexSwitch.h"
#include "engine/access/EngineError.h"
#include "engine/access/FVDDatabase.h"
#include "engine/access/FVDQuery.h"
#include "engine/access/FVDSession.h"
#include "engine/access/FVDTable.h"
#include "engine/access/tests/DatasetTestBackend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fvd {
namespace {

using memdb::MemDatabase;
using memdb::MemTable;
using memdb::MemHandle;

TFVDVariant Text(const char* s) { return TFVDVariant::Ansi(s); }
TFVDVariant Int(int v) { return TFVDVariant::Int32(v); }
double PlatformDate(int y, int m, int d) { return double(DayNumberFromCivil(y, m, d) - kDayNumberOf18991230); }

class ComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemTable& compte = mem.Create("Compte");
        compte.fields = {{"Code", bftSignedInt32, 0, true}, {"Lib", bftVarchar, 40, true}, {"Devise", bftChar, 3, false},
                         {"Solde", bftDouble, 0, false}};
        compte.indexes = {{"idxPrimaryKey", {"Code"}, true, true}, {"I_Lib", {"Lib"}, false, false}};
        TFVDVariant eur(bftChar);
        eur.SetAsAnsiString("EUR");
        compte.defaults["Devise"] = eur;

        MemTable& changedv = mem.Create("Changedv");
        changedv.fields = {{"Devise1", bftChar, 3, true}, {"Devise2", bftChar, 3, true}, {"Dtmaj", bftDate, 0, true},
                           {"Cours", bftDouble, 0, false}};
        changedv.indexes = {{"idxPrimaryKey", {"Devise1", "Devise2", "Dtmaj"}, true, true}};

        fileName = (std::filesystem::temp_directory_path() / ("components_" + std::to_string(::getpid()) + ".fvd")).string();
        std::ofstream(fileName) << "x";
        TFVDDatabase::SetOpener([this](const DatasetOpenParams& p) {
            lastParams = p;
            return std::make_unique<MemHandle>(mem);
        });
        db = std::make_unique<TFVDDatabase>("dbCible");
        db->SetDatabaseName("dbnCible");
        db->HandleShared = true;
        db->MaxConnections = 10;
        db->SetDatabaseFileName(fileName);
    }
    void TearDown() override {
        db.reset();
        TFVDDatabase::ResetOpener();
        std::remove(fileName.c_str());
    }

    std::unique_ptr<TFVDTable> Table(const char* component, const char* table) {
        auto t = std::make_unique<TFVDTable>(component);
        t->SetDatabaseName("dbnCible");
        t->SetTableName(table);
        t->SetIndexName("idxPrimaryKey");
        return t;
    }
    void AddCompte(TFVDTable& t, int code, const char* lib) {
        t.Insert();
        t.FieldByName("Code").SetAsInteger(code);
        t.FieldByName("Lib").SetAsString(lib);
        t.Post();
    }
    void AddRate(TFVDTable& t, const char* d1, const char* d2, int year, double cours) {
        t.Insert();
        t.FieldByName("Devise1").SetAsString(d1);
        t.FieldByName("Devise2").SetAsString(d2);
        t.FieldByName("Dtmaj").SetAsDateTime(PlatformDate(year, 1, 1));
        t.FieldByName("Cours").SetAsFloat(cours);
        t.Post();
    }

    MemDatabase mem;
    DatasetOpenParams lastParams;
    std::string fileName;
    std::unique_ptr<TFVDDatabase> db;
};

TEST_F(ComponentsTest, DatabaseOpensOnlyExistingFilesAndKeepsItsFileName) {
    db->SetDatabaseFileName("/nonexistent/dir/Dossier.fvd");
    try {
        db->Open();
        FAIL() << "a missing file opened";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "dbCible: Database file '/nonexistent/dir/Dossier.fvd' does not exist");
    }
    EXPECT_FALSE(db->Connected());

    db->SetDatabaseFileName(fileName);
    db->Open();
    ASSERT_TRUE(db->Connected());
    EXPECT_EQ(lastParams.MaxConnections, 10);
    EXPECT_FALSE(lastParams.Exclusive);
    EXPECT_FALSE(lastParams.MultiUser);
    db->SetDatabaseFileName(fileName);  // same path: stays open
    EXPECT_TRUE(db->Connected());
    db->Open();                         // opening twice changes nothing
    EXPECT_THROW(db->SetDatabaseName("autre"), EDatabaseError);
    db->SetDatabaseFileName(fileName + ".autre");  // another path: closed first
    EXPECT_FALSE(db->Connected());
}

TEST_F(ComponentsTest, DatabaseChecksFlushAndTransactions) {
    try {
        db->FlushBuffers();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "dbCible: Cannot perform this operation on a closed database");
    }
    db->Open();
    db->FlushBuffers();
    EXPECT_EQ(mem.flushes, 1);
    try {
        db->Commit();
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeError(), 20229);
    }
    db->StartTransaction();
    EXPECT_THROW(db->StartTransaction(), EDatabaseError);
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());

    TFVDDatabase other("dbAutre");
    other.SetDatabaseName("dbnAutre");
    EXPECT_THROW(other.SetDatabaseName("DBNCIBLE"), EDatabaseError);  // not both shared
    other.HandleShared = true;
    other.SetDatabaseName("DBNCIBLE");
}

TEST_F(ComponentsTest, ClosingTheDatabaseClosesItsTablesAndQueries) {
    MemTable& result = mem.Create("RESULT");
    result.fields = {{"Devise", bftChar, 3, false}};
    auto t = Table("tCompte", "Compte");
    t->Open();
    TFVDQuery q("qDeviseUtil");
    q.SetDatabaseName("dbnCible");
    q.SetSQLText("SELECT DISTINCT Devise FROM Compte");
    q.Open();
    EXPECT_TRUE(db->Connected());
    EXPECT_EQ(db->RefCount(), 2);
    EXPECT_EQ(mem.openCursors, 2);

    db->Close();
    EXPECT_FALSE(t->Active());
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(db->RefCount(), 0);
    EXPECT_EQ(mem.openCursors, 0);
    // The tables open the database again on their own.
    t->Open();
    EXPECT_TRUE(db->Connected());
}

TEST_F(ComponentsTest, InsertEditPostAndCancel) {
    auto t = Table("tCompte", "Compte");
    t->Open();
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_TRUE(t->Eof() && t->Bof());
    AddCompte(*t, 10, "Courant");
    AddCompte(*t, 20, "Épargne");
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 20);
    EXPECT_EQ(t->FieldByName("Devise").AsString(), "EUR");  // stored default

    ASSERT_TRUE(t->FindKey({Int(10)}));
    t->Edit();
    t->FieldByName("Solde").SetAsFloat(12.5);
    t->Post();
    ASSERT_TRUE(t->FindKey({Int(10)}));
    EXPECT_DOUBLE_EQ(t->FieldByName("Solde").AsFloat(), 12.5);

    t->Edit();
    t->FieldByName("Lib").SetAsString("Changé");
    t->Cancel();
    EXPECT_EQ(t->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Courant");

    t->Insert();
    t->FieldByName("Code").SetAsInteger(30);
    t->Cancel();
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 10);  // back on the record shown before
    EXPECT_EQ(t->RecordCount(), 2);

    try {
        t->FieldByName("Lib").SetAsString("hors édition");
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeError(), 10007);
    }
    // Moving posts a pending edit.
    t->Edit();
    t->FieldByName("Solde").SetAsFloat(3);
    t->Next();
    ASSERT_TRUE(t->FindKey({Int(10)}));
    EXPECT_DOUBLE_EQ(t->FieldByName("Solde").AsFloat(), 3);
}

TEST_F(ComponentsTest, FindKeyAndIndexSwitching) {
    auto t = Table("tCompte", "Compte");
    t->Open();
    AddCompte(*t, 3, "Caisse");
    AddCompte(*t, 1, "Livret");
    AddCompte(*t, 2, "Banque");

    ASSERT_TRUE(t->FindKey({Int(2)}));
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Banque");
    EXPECT_FALSE(t->FindKey({Int(9)}));
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Banque");  // stays where it was

    t->SetIndexName("I_Lib");
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 2);  // the current record stays current
    std::string order;
    for (t->First(); !t->Eof(); t->Next()) order += t->FieldByName("Lib").AsString() + ";";
    EXPECT_EQ(order, "Banque;Caisse;Livret;");
    t->Prior();  // from the end of the walk, one step back
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Caisse");
    ASSERT_TRUE(t->FindKey({Text("Livret")}));
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 1);

    t->SetIndexName("idxPrimaryKey");
    order.clear();
    for (t->Last(); !t->Bof(); t->Prior()) order += std::to_string(t->FieldByName("Code").AsInteger());
    EXPECT_EQ(order, "321");

    t->SetIndexFieldNames("Lib");
    EXPECT_EQ(t->IndexFieldCount(), 1);
    EXPECT_EQ(t->IndexFields(0).FieldName(), "Lib");
    try {
        t->FindKey({Text("a"), Text("b")});
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "tCompte: Field index out of range");
    }
    t->SetIndexName("I_Inconnu");  // an open table is left without an index
    EXPECT_THROW(t->FindKey({Int(1)}), EDatabaseError);
}

// The stages' name search: switch to I_Lib, look up, and be back on idxPrimaryKey however
// the scope ends; a stage's table is closed with its pending insert cancelled.
TEST_F(ComponentsTest, ScopesRestoreTheIndexAndCloseTheTable) {
    auto t = Table("tCompte", "Compte");
    {
        DatasetScope open(*t);
        AddCompte(*t, 1, "Courant");
        try {
            TableIndexSwitch byName(*t, "I_Lib");
            EXPECT_TRUE(t->FindKey({TextValue("Courant")}));
            t->Insert();
            t->FieldByName("Code").SetAsInteger(2);
            throw std::runtime_error("stage error");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(t->IndexName(), "idxPrimaryKey");
        EXPECT_EQ(t->RecordCount(), 1);  // the pending insert was not posted
        t->Insert();
        t->FieldByName("Code").SetAsInteger(3);
    }
    EXPECT_FALSE(t->Active());
    EXPECT_EQ(mem.Find("Compte")->rows.size(), 1u);
}

TEST_F(ComponentsTest, SessionsByName) {
    EXPECT_EQ(&TFVDSession::Named(""), &TFVDSession::Default());
    EXPECT_EQ(&TFVDSession::Named("DEFAULT"), &TFVDSession::Default());
    try {
        TFVDSession::Named("Autre");
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeError(), 20002);
        EXPECT_EQ(e.Message(), "Invalid session name 'Autre'");
    }
    // A table naming an unknown session fails to open and stays closed.
    auto t = Table("tCompte", "Compte");
    t->SetSessionName("Autre");
    EXPECT_THROW(t->Open(), EFVDException);
    EXPECT_FALSE(t->Active());

    TFVDSession a("Session1"), b("Session2");
    a.SetSessionName("Lot");
    EXPECT_THROW(b.SetSessionName("LOT"), EDatabaseError);
    b.SetAutoSessionName(true);
    EXPECT_EQ(b.SessionName().rfind("Session2_", 0), 0u);
    EXPECT_THROW(b.SetSessionName("X"), EDatabaseError);
    EXPECT_EQ(&TFVDSession::Named("lot"), &a);
}

TEST_F(ComponentsTest, OperationsOnAClosedTable) {
    auto t = Table("tCompte", "Compte");
    try {
        t->Locate("Code", {Int(1)});
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeError(), 10271);
    }
    EXPECT_THROW(t->Insert(), EDatabaseError);
    EXPECT_THROW(t->FindKey({Int(1)}), EDatabaseError);
    EXPECT_THROW(t->FieldByName("Code"), EDatabaseError);
    auto noDatabase = std::make_unique<TFVDTable>("tSansBase");
    noDatabase->SetTableName("Compte");
    try {
        noDatabase->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "tSansBase: DatabaseName property is blank");
    }
}

// Components go away in any order: a database freed under its tables closes them first,
// and a table freed with a pending insert stores nothing.
TEST_F(ComponentsTest, ComponentsFreedInAnyOrder) {
    auto t = Table("tCompte", "Compte");
    auto q = std::make_unique<TFVDQuery>("qMaj");
    q->SetDatabaseName("dbnCible");
    q->SetSQLText("UPDATE Compte SET Solde = 0");
    q->Prepare();
    t->Open();
    t->Insert();
    t->FieldByName("Code").SetAsInteger(1);
    db.reset();
    EXPECT_FALSE(t->Active());
    EXPECT_FALSE(q->Prepared());
    t.reset();
    q.reset();
    EXPECT_TRUE(mem.Find("Compte")->rows.empty());
    EXPECT_EQ(mem.openCursors, 0);

    db = std::make_unique<TFVDDatabase>("dbCible");
    db->SetDatabaseName("dbnCible");
    db->SetDatabaseFileName(fileName);
    auto t2 = Table("tCompte", "Compte");
    t2->Open();
    t2->Insert();
    t2->FieldByName("Code").SetAsInteger(2);
    t2.reset();
    EXPECT_TRUE(mem.Find("Compte")->rows.empty());
    EXPECT_EQ(db->RefCount(), 0);
}

TEST_F(ComponentsTest, OpeningWithAnIndexTheTableLacksFails) {
    auto t = Table("tCompte", "Compte");
    t->SetIndexName("I_Inconnu");
    try {
        t->Open();
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeError(), 10325);
        EXPECT_EQ(e.Message(), "Cannot find index I_Inconnu");
    }
    EXPECT_FALSE(t->Active());
    EXPECT_EQ(mem.openCursors, 0);
    EXPECT_EQ(db->RefCount(), 0);

    auto missing = Table("tAbsente", "Absente");
    EXPECT_THROW(missing->Open(), EFVDException);
    EXPECT_FALSE(missing->Active());
    auto blank = Table("tVide", " ");
    try {
        blank->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "tVide: Missing TableName property");
    }
}

TEST_F(ComponentsTest, DuplicatePrimaryKeyKeepsTheInsertForCorrection) {
    auto t = Table("tCompte", "Compte");
    t->Open();
    AddCompte(*t, 7, "Premier");
    t->Insert();
    t->FieldByName("Code").SetAsInteger(7);
    t->FieldByName("Lib").SetAsString("Doublon");
    try {
        t->Post();
        FAIL() << "a duplicate key was stored";
    } catch (const EFVDEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), -8);
        EXPECT_STREQ(e.what(),
                     "Dossier Engine Error # -8 Primary Key constraint 'idxPrimaryKey' violated. Duplicate found. - "
                     "Native error: 30319");
    }
    EXPECT_EQ(t->State(), TDataSetState::dsInsert);
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Doublon");
    // Corrected and posted again.
    t->FieldByName("Code").SetAsInteger(8);
    t->Post();
    EXPECT_EQ(t->RecordCount(), 2);

    t->Insert();
    t->FieldByName("Code").SetAsInteger(7);
    t->FieldByName("Lib").SetAsString("Doublon");
    EXPECT_THROW(t->Post(), EFVDEngineError);
    t->Cancel();
    EXPECT_EQ(t->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(t->RecordCount(), 2);
}

TEST_F(ComponentsTest, RequiredFieldsAreCheckedBeforeTheCursor) {
    auto t = Table("tCompte", "Compte");
    t->Open();
    t->Insert();
    t->FieldByName("Code").SetAsInteger(1);
    t->FieldByName("Lib").SetAsString("");  // an empty text is null
    try {
        t->Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'Lib' must have a value");
    }
    EXPECT_EQ(t->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(mem.Find("Compte")->rows.empty());
    t->FieldByName("Lib").SetRequired(false);
    t->Post();
    EXPECT_TRUE(t->FieldByName("Lib").IsNull());
}

// The exchange-rate lookup: filter on the pair, Last gives the latest date of the pair.
TEST_F(ComponentsTest, FilterOnChangedvAsTheRateLookupUsesIt) {
    auto t = Table("tChangedv", "Changedv");
    t->Open();
    AddRate(*t, "USD", "EUR", 2003, 0.8);
    AddRate(*t, "GBP", "EUR", 2004, 1.4);
    AddRate(*t, "USD", "EUR", 2001, 0.9);
    AddRate(*t, "EUR", "USD", 2002, 1.25);

    struct Case { const char* d1; const char* d2; bool found; double cours; };
    const Case cases[] = {{"USD", "EUR", true, 0.8}, {"EUR", "USD", true, 1.25}, {"usd", "EUR", false, 0},
                          {"CHF", "EUR", false, 0}};
    for (const auto& c : cases) {
        t->SetFiltered(false);
        t->SetFilter(std::string("Devise1 = '") + c.d1 + "' and Devise2 = '" + c.d2 + "'");
        t->SetFiltered(true);
        t->Last();
        EXPECT_EQ(!t->IsEmpty(), c.found) << c.d1 << c.d2;
        if (c.found) {
            EXPECT_DOUBLE_EQ(t->FieldByName("Cours").AsFloat(), c.cours) << c.d1;
        } else {
            EXPECT_TRUE(t->Eof() && t->Bof()) << c.d1;
            t->First();
            EXPECT_TRUE(t->Eof() && t->Bof()) << c.d1;
        }
    }
    // A value with a quote stays inside its literal.
    t->SetFilter("Devise1 = " + TFVDDataSet::QuotedText("U'S") + " or Devise1 = " + TFVDDataSet::QuotedText("x' or 'a' = 'a"));
    EXPECT_TRUE(t->IsEmpty());
    t->SetFilterOptions({true, false});  // case-insensitive: "usd" now matches
    t->SetFilter("Devise1 = 'usd' and Devise2 = 'eur'");
    EXPECT_EQ(t->RecordCount(), 2);

    t->SetFiltered(false);
    t->SetFilter("");
    EXPECT_EQ(t->RecordCount(), 4);
    t->SetFilter("Inconnu = 1");
    EXPECT_THROW(t->SetFiltered(true), EFVDException);
    EXPECT_FALSE(t->Filtered());
    EXPECT_EQ(t->RecordCount(), 4);
}

TEST_F(ComponentsTest, DeleteShowsTheNextRecordAndEmptyTableNeedsAClosedTable) {
    auto t = Table("tCompte", "Compte");
    t->Open();
    for (int code : {1, 2, 3}) AddCompte(*t, code, "X");
    ASSERT_TRUE(t->FindKey({Int(2)}));
    t->Delete();
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 3);
    t->Delete();
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 1);  // no next: the prior one
    ASSERT_TRUE(t->Locate("Code", {Int(1)}));
    EXPECT_FALSE(t->Locate("Code", {Int(5)}));

    try {
        t->EmptyTable();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "tCompte: Cannot perform this operation on an open dataset");
    }
    t->Close();
    t->EmptyTable();
    EXPECT_TRUE(mem.Find("Compte")->rows.empty());
    auto missing = Table("tAbsente", "Absente");
    try {
        missing->EmptyTable();
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeError(), 20133);
    }
    EXPECT_TRUE(t->Exists());
    EXPECT_FALSE(missing->Exists());
}

TEST_F(ComponentsTest, ExecSQLPassesParametersByNameAndPreparesEachRun) {
    TFVDQuery q("qMajDerCodeEcri");
    q.SetDatabaseName("dbnCible");
    q.SetSQL({"UPDATE Param SET Vn1 = :Valeur", "WHERE Code = 'DER_CODE_ECRI' AND Lib <> ':pas_un_parametre'"});
    ASSERT_EQ(q.Params().Count(), 1);
    q.ParamByName("VALEUR").SetAsInteger(57);
    mem.rowsToReport = 1;
    EXPECT_EQ(q.RowsAffected(), -1);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);
    ASSERT_EQ(mem.executed.size(), 1u);
    ASSERT_NE(mem.executed[0].GetParamByName("valeur"), nullptr);
    EXPECT_EQ(mem.executed[0].GetParamByName("valeur")->Value.AsInteger(), 57);
    EXPECT_FALSE(q.Prepared());
    EXPECT_EQ(db->RefCount(), 0);

    mem.rowsToReport = 0;
    q.ExecSQL();
    EXPECT_EQ(mem.prepared.size(), 2u);  // parsed again for the second run
    EXPECT_EQ(q.RowsAffected(), 0);

    try {
        q.ParamByName("Inconnu");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Parameter 'Inconnu' not found");
    }

    TFVDQuery empty("qVide");
    empty.SetDatabaseName("dbnCible");
    try {
        empty.ExecSQL();
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeError(), 20034);
    }
    TFVDQuery bad("qFaux");
    bad.SetDatabaseName("dbnCible");
    bad.SetSQLText("SYNTAX ERROR");
    EXPECT_THROW(bad.ExecSQL(), EFVDException);
    EXPECT_FALSE(bad.Prepared());
    EXPECT_EQ(db->RefCount(), 0);
}

TEST_F(ComponentsTest, OpenQueryIsReadOnlyAndRefusesExecSQL) {
    MemTable& result = mem.Create("RESULT");
    result.fields = {{"Devise", bftChar, 3, false}};
    result.Add({Text("EUR")});
    TFVDQuery q("qDeviseUtil");
    q.SetDatabaseName("dbnCible");
    q.SetSQLText("SELECT DISTINCT Devise FROM Compte");
    q.Open();
    EXPECT_EQ(q.FieldByName("Devise").AsString(), "EUR");
    EXPECT_TRUE(q.ReadOnly());
    EXPECT_THROW(q.Edit(), EDatabaseError);
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    q.SetSQLText("SELECT Devise FROM Ecri");  // a new text closes the query
    EXPECT_FALSE(q.Active());
}

}  // namespace
}  // namespace fvd
