// The components on a dossier file built through the engine: the data module's settings,
// rows written through table components and read back after the file is closed and opened
// again, key lookups and index switching, refused rows, memos, and the rate filter.
#include "engine/access/DatasetError.h"
#include "engine/access/EngineError.h"
#include "engine/access/FVDDatabase.h"
#include "engine/access/FVDTable.h"
#include "engine/storage/TableDataDiskDatabase.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fvd {
namespace {

using test::ScratchDir;
using test::TestFieldDef;
using test::TestIndex;

TFVDVariant Int(int v) { return TFVDVariant::Int32(v); }
double PlatformDate(int y, int m, int d) { return double(DayNumberFromCivil(y, m, d) - kDayNumberOf18991230); }

// A dossier with two tables shaped like Compte and Changedv.
std::string MakeDossier(const ScratchDir& dir) {
    std::string file = dir.File("Dossier.fvd");
    TFVDDiskDatabaseData db;
    db.CreateDatabase(file);
    TFVDConstraintDef libRequired;
    libRequired.Type = ctNotNull;
    libRequired.Name = "NN_Lib";
    libRequired.TargetName = "Lib";
    db.CreateTable("Compte",
                   {TestFieldDef("Code", aftInteger, bftSignedInt32), TestFieldDef("Lib", aftString, bftVarchar, 40),
                    TestFieldDef("Devise", aftString, bftVarchar, 3), TestFieldDef("Rmq", aftMemo, bftClob),
                    TestFieldDef("Dtouv", aftDate, bftDate)},
                   {TestIndex("idxPrimaryKey", {"Code"}, true), TestIndex("I_Lib", {"Lib"}, false, true)}, {libRequired});
    db.CreateTable("Changedv",
                   {TestFieldDef("Devise1", aftString, bftVarchar, 3), TestFieldDef("Devise2", aftString, bftVarchar, 3),
                    TestFieldDef("Dtmaj", aftDate, bftDate), TestFieldDef("Cours", aftDouble, bftDouble)},
                   {TestIndex("idxPrimaryKey", {"Devise1", "Devise2", "Dtmaj"}, true)});
    db.CloseDatabase();
    return file;
}

// dbCible as the data module sets it up.
struct DossierComponents {
    explicit DossierComponents(const std::string& file) : db("dbCible") {
        db.SetDatabaseName("dbnCible");
        db.HandleShared = true;
        db.Exclusive = false;
        db.MultiUser = false;
        db.MaxConnections = 10;
        db.SetSessionName("Default");
        db.SetDatabaseFileName(file);
        db.Open();
    }
    ~DossierComponents() {
        if (db.Connected()) {
            db.FlushBuffers();
            db.Close();
        }
    }
    std::unique_ptr<TFVDTable> Table(const char* name) {
        auto t = std::make_unique<TFVDTable>(std::string("t") + name);
        t->SetDatabaseName("dbnCible");
        t->SetTableName(name);
        t->SetIndexName("idxPrimaryKey");
        t->Open();
        return t;
    }
    TFVDDatabase db;
};

void AddCompte(TFVDTable& t, int code, const std::string& lib, const std::string& rmq = "") {
    t.Insert();
    t.FieldByName("Code").SetAsInteger(code);
    t.FieldByName("Lib").SetAsString(lib);
    t.FieldByName("Devise").SetAsString("EUR");
    if (!rmq.empty()) t.FieldByName("Rmq").SetAsString(rmq);
    t.FieldByName("Dtouv").SetAsDateTime(PlatformDate(2004, 2, 29));
    t.Post();
}

TEST(EngineComponentsTest, RowsWrittenThroughTablesSurviveClosingTheDossier) {
    ScratchDir dir;
    std::string file = MakeDossier(dir);
    std::string longMemo;
    for (int i = 0; i < 20000; ++i) longMemo += "ligne " + std::to_string(i) + " é\n";
    {
        DossierComponents c(file);
        auto t = c.Table("Compte");
        EXPECT_TRUE(t->IsEmpty());
        AddCompte(*t, 12, "Compte chèques", longMemo);
        AddCompte(*t, 3, "Livret A");
        AddCompte(*t, 7, "Assurance vie");
        ASSERT_TRUE(t->FindKey({Int(3)}));
        t->Edit();
        t->FieldByName("Lib").SetAsString("Livret Bleu");
        t->FieldByName("Rmq").SetAsString("provisoire");
        t->Post();
        t->Edit();
        t->FieldByName("Rmq").Clear();  // a cleared memo is null again
        t->Post();
        ASSERT_TRUE(t->FindKey({Int(7)}));
        t->Edit();
        t->FieldByName("Rmq").SetAsString("court");
        t->Post();
    }
    DossierComponents c(file);
    auto t = c.Table("Compte");
    EXPECT_EQ(t->RecordCount(), 3);
    std::string order;
    for (t->First(); !t->Eof(); t->Next()) order += std::to_string(t->FieldByName("Code").AsInteger()) + ";";
    EXPECT_EQ(order, "3;7;12;");
    ASSERT_TRUE(t->FindKey({Int(12)}));
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Compte chèques");
    EXPECT_EQ(t->FieldByName("Rmq").AsString(), longMemo);
    EXPECT_DOUBLE_EQ(t->FieldByName("Dtouv").AsDateTime(), PlatformDate(2004, 2, 29));
    ASSERT_TRUE(t->FindKey({Int(3)}));
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Livret Bleu");
    EXPECT_TRUE(t->FieldByName("Rmq").IsNull());
    ASSERT_TRUE(t->FindKey({Int(7)}));
    EXPECT_EQ(t->FieldByName("Rmq").AsString(), "court");

    // Accented texts in keys and filters are the stored Windows-1252 texts.
    t->SetIndexName("I_Lib");
    ASSERT_TRUE(t->FindKey({TextValue("Compte chèques")}));
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 12);
    t->SetFilter("Lib = " + TFVDDataSet::QuotedText("Compte chèques"));
    t->SetFiltered(true);
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 12);
}

TEST(EngineComponentsTest, FindKeyIndexSwitchingAndRefusedRows) {
    ScratchDir dir;
    DossierComponents c(MakeDossier(dir));
    auto t = c.Table("Compte");
    AddCompte(*t, 1, "Caisse");
    AddCompte(*t, 2, "banque");
    AddCompte(*t, 3, "Avoirs");

    ASSERT_TRUE(t->FindKey({Int(2)}));
    EXPECT_FALSE(t->FindKey({Int(4)}));
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 2);

    t->SetIndexName("I_Lib");  // case-insensitive label order
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 2);
    std::string order;
    for (t->First(); !t->Eof(); t->Next()) order += t->FieldByName("Lib").AsString() + ";";
    EXPECT_EQ(order, "Avoirs;banque;Caisse;");
    t->Prior();  // from the end of the walk, one step back
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "banque");
    ASSERT_TRUE(t->FindKey({TFVDVariant::Ansi("Caisse")}));
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 1);
    t->SetIndexName("idxPrimaryKey");
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 1);
    t->Next();
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 2);

    // A duplicate code: -8, the insert stays for the caller to correct or cancel.
    t->Insert();
    t->FieldByName("Code").SetAsInteger(2);
    t->FieldByName("Lib").SetAsString("Doublon");
    try {
        t->Post();
        FAIL() << "duplicate stored";
    } catch (const EFVDEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), -8);
        EXPECT_EQ(std::string(e.what()).rfind("Dossier Engine Error # -8 ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("Duplicate"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t->State(), TDataSetState::dsInsert);
    t->Cancel();
    EXPECT_EQ(t->RecordCount(), 3);

    // Lib is NOT NULL in the stored table: the field object is required.
    EXPECT_TRUE(t->FieldByName("Lib").Required());
    t->Insert();
    t->FieldByName("Code").SetAsInteger(9);
    EXPECT_THROW(t->Post(), EDatabaseError);
    t->Cancel();

    ASSERT_TRUE(t->FindKey({Int(2)}));
    t->Delete();
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 3);
    EXPECT_FALSE(t->FindKey({Int(2)}));
    EXPECT_EQ(t->RecordCount(), 2);
}

// Titrehist-shaped: the primary key is an auto-increment field the post fills in.
TEST(EngineComponentsTest, AutoIncrementKeyIsShownAfterPost) {
    ScratchDir dir;
    std::string file = dir.File("Auto.fvd");
    {
        TFVDDiskDatabaseData data;
        data.CreateDatabase(file);
        data.CreateTable("Titrehist",
                         {TestFieldDef("Id", aftAutoInc, bftSignedInt32), TestFieldDef("Titre", aftInteger, bftSignedInt32)},
                         {TestIndex("idxPrimaryKey", {"Id"}, true), TestIndex("I_Titre", {"Titre"}, false)});
        data.CloseDatabase();
    }
    DossierComponents c(file);
    auto t = c.Table("Titrehist");
    std::vector<int> ids;
    for (int titre : {5, 5, 9}) {
        t->Insert();
        t->FieldByName("Titre").SetAsInteger(titre);
        t->Post();
        EXPECT_FALSE(t->FieldByName("Id").IsNull());
        ids.push_back(t->FieldByName("Id").AsInteger());
        EXPECT_EQ(t->FieldByName("Titre").AsInteger(), titre);
    }
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    EXPECT_EQ(t->LastAutoincValue("id"), ids[2]);
    t->Prior();  // the dataset stands on the last posted record
    EXPECT_EQ(t->FieldByName("Id").AsInteger(), ids[1]);
    ASSERT_TRUE(t->FindKey({Int(ids[0])}));
    EXPECT_EQ(t->FieldByName("Titre").AsInteger(), 5);
}

TEST(EngineComponentsTest, RateFilterThenLastGivesTheLatestRateOfThePair) {
    ScratchDir dir;
    DossierComponents c(MakeDossier(dir));
    auto t = c.Table("Changedv");
    struct Row { const char* d1; const char* d2; int year; double cours; };
    const Row rows[] = {{"USD", "EUR", 2003, 0.8}, {"EUR", "USD", 2003, 1.25}, {"USD", "EUR", 2001, 0.9},
                        {"GBP", "EUR", 2002, 1.4}, {"USD", "JPY", 2005, 110}};
    for (const auto& r : rows) {
        t->Insert();
        t->FieldByName("Devise1").SetAsString(r.d1);
        t->FieldByName("Devise2").SetAsString(r.d2);
        t->FieldByName("Dtmaj").SetAsDateTime(PlatformDate(r.year, 6, 1));
        t->FieldByName("Cours").SetAsFloat(r.cours);
        t->Post();
    }
    struct Case { const char* d1; const char* d2; double expected; };
    const Case cases[] = {{"USD", "EUR", 0.8}, {"EUR", "USD", 1.25}, {"GBP", "EUR", 1.4}, {"EUR", "GBP", -1}};
    for (const auto& k : cases) {
        t->SetFiltered(false);
        t->SetFilter(std::string("Devise1 = '") + k.d1 + "' and Devise2 = '" + k.d2 + "'");
        t->SetFiltered(true);
        t->Last();
        if (k.expected < 0) {
            EXPECT_TRUE(t->IsEmpty()) << k.d1 << k.d2;
            EXPECT_TRUE(t->Eof() && t->Bof());
        } else {
            ASSERT_FALSE(t->IsEmpty()) << k.d1 << k.d2;
            EXPECT_DOUBLE_EQ(t->FieldByName("Cours").AsFloat(), k.expected) << k.d1 << k.d2;
        }
    }
    t->SetFiltered(false);
    t->SetFilter("");
    EXPECT_EQ(t->RecordCount(), 5);
}

TEST(EngineComponentsTest, DatabaseComponentOnTheFile) {
    ScratchDir dir;
    std::string file = MakeDossier(dir);
    DossierComponents c(file);
    auto t = c.Table("Compte");
    std::vector<std::string> tables;
    c.db.GetTablesList(tables);
    EXPECT_EQ(tables.size(), 2u);
    EXPECT_TRUE(c.db.TableExists("CHANGEDV"));
    EXPECT_FALSE(c.db.TableExists("Ecri"));

    EXPECT_THROW(c.db.StartTransaction(), EFVDException);  // no transactions on a dossier yet
    EXPECT_FALSE(c.db.InTransaction());
    c.db.SetDatabaseFileName(file);  // same file: stays open
    EXPECT_TRUE(t->Active());
    c.db.Close();                    // closes the tables first
    EXPECT_FALSE(t->Active());

    TFVDTable bad("tInconnu");
    bad.SetDatabaseName("dbnCible");
    bad.SetTableName("Compte");
    bad.SetIndexName("I_Inexistant");
    try {
        bad.Open();
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeError(), 10325);
    }
    EXPECT_FALSE(bad.Active());
    t->Close();
    t->EmptyTable();

    // A file that is no dossier: a clear error, the database stays closed.
    std::string foreign = dir.File("foreign.fvd");
    { std::ofstream(foreign) << std::string(8192, 'z'); }
    TFVDDatabase other("dbAutre");
    other.SetDatabaseName("dbnAutre");
    other.SetDatabaseFileName(foreign);
    EXPECT_ANY_THROW(other.Open());
    EXPECT_FALSE(other.Connected());
}

}  // namespace
}  // namespace fvd
