// The components on a dossier file built through the engine, where only a file can show it:
// rows (memos and dates included) surviving the file being closed and opened again, a label
// index that ignores case, auto-increment keys, the table list, and a file that is no dossier.
// The cases that also hold on the fake run on both in FakeAndEngineComponentsTest.
#include <fstream>
#include <gtest/gtest.h>

#include "engine/access/tests/ComponentDossiers.h"
#include "engine/access/values/DatabaseError.h"
#include "engine/access/values/EngineError.h"

namespace fvd::test {
namespace {

class EngineComponentsTest : public ComponentsFixture<EngineDossier> {
protected:
    std::unique_ptr<TFVDTable> OpenTable(const char* name) {
        auto t = Table((std::string("t") + name).c_str(), name);
        t->Open();
        return t;
    }
    // The file as the data module leaves it at the end of a run.
    void CloseDossier() {
        db->FlushBuffers();
        db->Close();
    }
    static void AddCompte(TFVDTable& t, int code, const std::string& lib, const std::string& rmq = "") {
        t.Insert();
        t.FieldByName("Code").SetAsInteger(code);
        t.FieldByName("Lib").SetAsString(lib);
        t.FieldByName("Devise").SetAsString("EUR");
        if (!rmq.empty()) t.FieldByName("Rmq").SetAsString(rmq);
        t.FieldByName("Dtouv").SetAsDateTime(PlatformDate(2004, 2, 29));
        t.Post();
    }
};

TEST_F(EngineComponentsTest, RowsWrittenThroughTablesSurviveClosingTheDossier) {
    std::string longMemo;
    for (int i = 0; i < 20000; ++i) longMemo += "ligne " + std::to_string(i) + " é\n";
    {
        auto t = OpenTable("Compte");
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
        CloseDossier();
    }
    auto t = OpenTable("Compte");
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

TEST_F(EngineComponentsTest, LabelIndexOrdersWithoutRegardToCase) {
    auto t = OpenTable("Compte");
    AddCompte(*t, 1, "Caisse");
    AddCompte(*t, 2, "banque");
    AddCompte(*t, 3, "Avoirs");
    ASSERT_TRUE(t->FindKey({Int(2)}));
    t->SetIndexName("I_Lib");
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 2);
    std::string order;
    for (t->First(); !t->Eof(); t->Next()) order += t->FieldByName("Lib").AsString() + ";";
    EXPECT_EQ(order, "Avoirs;banque;Caisse;");
    t->Prior();
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "banque");
    ASSERT_TRUE(t->FindKey({TFVDVariant::Ansi("Caisse")}));
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 1);
}

// Titrehist-shaped: the primary key is an auto-increment field the post fills in.
TEST_F(EngineComponentsTest, AutoIncrementKeyIsShownAfterPost) {
    std::string file = dossier.dir.File("Auto.fvd");
    {
        TFVDDiskDatabaseData data;
        data.CreateDatabase(file);
        data.CreateTable("Titrehist",
                         {TestFieldDef("Id", aftAutoInc, bftSignedInt32), TestFieldDef("Titre", aftInteger, bftSignedInt32)},
                         {TestIndex("idxPrimaryKey", {"Id"}, true), TestIndex("I_Titre", {"Titre"}, false)});
        data.CloseDatabase();
    }
    db->SetDatabaseFileName(file);
    auto t = OpenTable("Titrehist");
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

TEST_F(EngineComponentsTest, DatabaseComponentOnTheFile) {
    db->Open();
    std::vector<std::string> tables;
    db->GetTablesList(tables);
    EXPECT_EQ(tables.size(), 2u);
    EXPECT_TRUE(db->TableExists("CHANGEDV"));
    EXPECT_FALSE(db->TableExists("Ecri"));

    EXPECT_THROW(db->StartTransaction(), EFVDException);  // no transactions on a dossier yet
    EXPECT_FALSE(db->InTransaction());

    // A file that is no dossier: a clear error, the database stays closed.
    std::string foreign = dossier.dir.File("foreign.fvd");
    { std::ofstream(foreign) << std::string(8192, 'z'); }
    TFVDDatabase other("dbAutre");
    other.SetDatabaseName("dbnAutre");
    other.SetDatabaseFileName(foreign);
    EXPECT_ANY_THROW(other.Open());
    EXPECT_FALSE(other.Connected());
}

// A private build is asked for by the component that opens the file, not by the file's name:
// held exclusively while open (any other opening of the file is refused), its rows on disk
// once closed; the same file opened without it is shared and commits each post.
TEST_F(EngineComponentsTest, APrivateBuildIsAskedForByTheOpeningComponent) {
    for (const bool prive : {true, false}) {
        db->PrivateBuild = prive;
        db->Open();
        {
            auto t = OpenTable("Compte");
            AddCompte(*t, prive ? 1 : 2, prive ? "Privé" : "Partagé");
            TFVDDiskDatabaseData other;
            if (prive)
                EXPECT_THROW(other.OpenDatabase(dossier.FileName()), EFVDException);
            else
                EXPECT_NO_THROW(other.OpenDatabase(dossier.FileName())) << "a dossier opened as usual is shared";
        }
        CloseDossier();
    }
    db->PrivateBuild = false;
    db->Open();
    EXPECT_EQ(dossier.StoredRows("Compte"), 2u) << "the row of the private build reached the file";
}

// A post checks the keys through the indexes; an index page that is not one is a damaged
// dossier, never a refused key (which the stages would report as a duplicate and go on). Each
// index page in turn is damaged; whatever reads it, open or post, must say so.
TEST_F(EngineComponentsTest, ADamagedIndexIsNeverARefusedKey) {
    {
        auto t = OpenTable("Compte");
        for (int code = 1; code <= 600; ++code) AddCompte(*t, code, "Compte " + std::to_string(code));
    }
    CloseDossier();
    std::string original;
    {
        std::ifstream in(dossier.FileName(), std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t firstPage = 380, pageSize = 4096, typeOffset = 8;
    int damagedPages = 0, caughtByPost = 0;
    for (size_t at = firstPage; at + pageSize <= original.size(); at += pageSize) {
        if (uint8_t(original[at + typeOffset]) != 12) continue;  // index pages only
        ++damagedPages;
        std::string damaged = original;
        damaged[at + typeOffset] = 10;  // now claims to hold records
        std::ofstream(dossier.FileName(), std::ios::binary | std::ios::trunc) << damaged;
        auto t = Table("tCompte", "Compte");
        t->SetIndexName("");
        bool opened = false;
        try {
            t->Open();
            opened = true;
            AddCompte(*t, 601, "Compte 601");
        } catch (const EFVDEngineError& e) {
            ADD_FAILURE() << "page at " << at << ": " << e.what();
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::Corrupt) << e.what();
            if (opened) ++caughtByPost;
        }
        t.reset();
        db->Close();
    }
    EXPECT_GT(damagedPages, 2);
    EXPECT_GT(caughtByPost, 0) << "no damaged page was met by a post";
}

}  // namespace
}  // namespace fvd::test
