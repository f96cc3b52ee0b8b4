// The table and database components behave alike on the in-memory fake and on a dossier file:
// each case here runs on both, so the fake the other component tests rely on cannot drift.
#include <gtest/gtest.h>
#include <stdexcept>

#include "engine/access/components/DatasetScope.h"
#include "engine/access/components/TableIndexSwitch.h"
#include "engine/access/tests/ComponentDossiers.h"
#include "engine/access/values/DatabaseError.h"
#include "engine/access/values/EngineError.h"

namespace fvd::test {
namespace {

// The fixture template is aliased so that the typed suite runs each test once on FakeDossier and
// once on EngineDossier.
template <typename Dossier>
using FakeAndEngineComponentsTest = ComponentsFixture<Dossier>;

using Dossiers = ::testing::Types<FakeDossier, EngineDossier>;
// Gives the two runs readable suffixes, "Fake" and "Engine", in place of type indices.
struct DossierName {
    template <typename T>
    static std::string GetName(int) {
        return std::is_same_v<T, FakeDossier> ? "Fake" : "Engine";
    }
};
TYPED_TEST_SUITE(FakeAndEngineComponentsTest, Dossiers, DossierName);

TYPED_TEST(FakeAndEngineComponentsTest, InsertEditPostAndCancel) {
    auto t = this->Table("tCompte", "Compte");
    t->Open();
    EXPECT_TRUE(t->IsEmpty());
    // On an open empty table, Eof and Bof are both true.
    EXPECT_TRUE(t->Eof() && t->Bof());
    this->AddCompte(*t, 10, "Courant");
    this->AddCompte(*t, 20, "Épargne");
    EXPECT_EQ(t->RecordCount(), 2);
    // The record added last is the current one.
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 20);

    ASSERT_TRUE(t->FindKey({Int(10)}));
    t->Edit();
    t->FieldByName("Solde").SetAsFloat(12.5);
    t->Post();
    ASSERT_TRUE(t->FindKey({Int(10)}));
    EXPECT_DOUBLE_EQ(t->FieldByName("Solde").AsFloat(), 12.5);

    t->Edit();
    t->FieldByName("Lib").SetAsString("Changé");
    // Cancel drops the edit and returns to browsing, so the stored label shows again.
    t->Cancel();
    EXPECT_EQ(t->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Courant");

    t->Insert();
    t->FieldByName("Code").SetAsInteger(30);
    t->Cancel();
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 10);  // back on the record shown before
    EXPECT_EQ(t->RecordCount(), 2);

    // Writing a field while the table is only browsing throws; NativeCodeOf captures the native
    // code.
    EXPECT_EQ(NativeCodeOf([&] { t->FieldByName("Lib").SetAsString("hors édition"); }), 10007);
    // Moving posts a pending edit.
    t->Edit();
    t->FieldByName("Solde").SetAsFloat(3);
    // Next posts the pending Solde of 3 before moving, so FindKey reads it back afterwards.
    t->Next();
    ASSERT_TRUE(t->FindKey({Int(10)}));
    EXPECT_DOUBLE_EQ(t->FieldByName("Solde").AsFloat(), 3);
}

// Labels chosen so that the order is the same with and without regard to case.
TYPED_TEST(FakeAndEngineComponentsTest, FindKeyAndIndexSwitching) {
    auto t = this->Table("tCompte", "Compte");
    t->Open();
    this->AddCompte(*t, 3, "Caisse");
    this->AddCompte(*t, 1, "Livret");
    this->AddCompte(*t, 2, "Banque");

    ASSERT_TRUE(t->FindKey({Int(2)}));
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Banque");
    EXPECT_FALSE(t->FindKey({Int(9)}));
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Banque");  // stays where it was

    t->SetIndexName("I_Lib");
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 2);  // the current record stays current
    std::string order;
    // The walk follows I_Lib, which sorts by label, not by Code.
    for (t->First(); !t->Eof(); t->Next()) order += t->FieldByName("Lib").AsString() + ";";
    EXPECT_EQ(order, "Banque;Caisse;Livret;");
    // At Eof the cursor is still on the last record, Livret, so one Prior lands on Caisse.
    t->Prior();  // from the end of the walk, one step back
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Caisse");
    ASSERT_TRUE(t->FindKey({Text("Livret")}));
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 1);

    // Back on the primary key, the current record is still Code 1, and Next follows key order.
    t->SetIndexName("idxPrimaryKey");
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 1);
    t->Next();
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 2);
    order.clear();
    for (t->Last(); !t->Bof(); t->Prior()) order += std::to_string(t->FieldByName("Code").AsInteger());
    EXPECT_EQ(order, "321");

    t->SetIndexFieldNames("Lib");
    EXPECT_EQ(t->IndexFieldCount(), 1);
    EXPECT_EQ(t->IndexFields(0).FieldName(), "Lib");
    try {
        // The index has one field, so a two-value key is rejected, with the component's name
        // leading the message.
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
TYPED_TEST(FakeAndEngineComponentsTest, ScopesRestoreTheIndexAndCloseTheTable) {
    auto t = this->Table("tCompte", "Compte");
    {
        // DatasetScope keeps the table open for this block. TableIndexSwitch puts the earlier
        // index back when its scope ends, here through the exception.
        DatasetScope open(*t);
        this->AddCompte(*t, 1, "Courant");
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
    // Closing the table at the end of the scope cancelled the pending insert of Code 3, so only
    // Code 1 is stored.
    EXPECT_FALSE(t->Active());
    EXPECT_EQ(this->dossier.StoredRows("Compte"), 1u);
}

TYPED_TEST(FakeAndEngineComponentsTest, OperationsOnAClosedTable) {
    auto t = this->Table("tCompte", "Compte");
    // On a closed table, Locate fails with a native code, while the other calls throw
    // EDatabaseError.
    EXPECT_EQ(NativeCodeOf([&] { t->Locate("Code", {Int(1)}); }), 10271);
    EXPECT_THROW(t->Insert(), EDatabaseError);
    EXPECT_THROW(t->FindKey({Int(1)}), EDatabaseError);
    EXPECT_THROW(t->FieldByName("Code"), EDatabaseError);
    auto noDatabase = std::make_unique<TFVDTable>("tSansBase");
    noDatabase->SetTableName("Compte");
    try {
        noDatabase->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        // A table with no database fails to open, and the message starts with the component's
        // name.
        EXPECT_STREQ(e.what(), "tSansBase: DatabaseName property is blank");
    }
}

TYPED_TEST(FakeAndEngineComponentsTest, OpeningWithAnIndexOrTableTheDossierLacksFails) {
    auto t = this->Table("tCompte", "Compte");
    t->SetIndexName("I_Inconnu");
    std::string message;
    // The open fails, the table stays closed and the database's reference count goes back to zero.
    EXPECT_EQ(NativeCodeOf([&] { t->Open(); }, &message), 10325);
    EXPECT_EQ(message, "Cannot find index I_Inconnu");
    EXPECT_FALSE(t->Active());
    EXPECT_EQ(this->db->RefCount(), 0);

    auto missing = this->Table("tAbsente", "Absente");
    EXPECT_THROW(missing->Open(), EFVDException);
    EXPECT_FALSE(missing->Active());
    // A table name of a single space counts as missing.
    auto blank = this->Table("tVide", " ");
    try {
        blank->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "tVide: Missing TableName property");
    }
}

TYPED_TEST(FakeAndEngineComponentsTest, DuplicatePrimaryKeyKeepsTheInsertForCorrection) {
    auto t = this->Table("tCompte", "Compte");
    t->Open();
    this->AddCompte(*t, 7, "Premier");
    t->Insert();
    t->FieldByName("Code").SetAsInteger(7);
    t->FieldByName("Lib").SetAsString("Doublon");
    try {
        t->Post();
        FAIL() << "a duplicate key was stored";
    } catch (const EFVDEngineError& e) {
        // The engine error carries both its own code, -8, and the native code.
        EXPECT_EQ(e.ErrorCode(), -8);
        EXPECT_STREQ(e.what(),
                     "Dossier Engine Error # -8 Primary Key constraint 'idxPrimaryKey' violated. Duplicate found. - "
                     "Native error: 30319");
    }
    // The rejected insert stays pending with its values, so Code can be corrected and posted.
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
    // Cancel after a second rejected post discards it; the count stays at two.
    t->Cancel();
    EXPECT_EQ(t->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(t->RecordCount(), 2);
}

TYPED_TEST(FakeAndEngineComponentsTest, RequiredFieldsAreCheckedBeforeTheCursor) {
    auto t = this->Table("tCompte", "Compte");
    t->Open();
    EXPECT_TRUE(t->FieldByName("Lib").Required());
    t->Insert();
    t->FieldByName("Code").SetAsInteger(1);
    t->FieldByName("Lib").SetAsString("");  // an empty text is null
    try {
        t->Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'Lib' must have a value");
    }
    // The required-field check happens before anything reaches storage: the insert stays pending
    // and no row is stored.
    EXPECT_EQ(t->State(), TDataSetState::dsInsert);
    EXPECT_EQ(this->dossier.StoredRows("Compte"), 0u);
    t->Cancel();
}

// The exchange-rate lookup: filter on the pair, Last gives the latest date of the pair.
TYPED_TEST(FakeAndEngineComponentsTest, FilterOnChangedvAsTheRateLookupUsesIt) {
    auto t = this->Table("tChangedv", "Changedv");
    t->Open();
    this->AddRate(*t, "USD", "EUR", 2003, 0.8);
    this->AddRate(*t, "GBP", "EUR", 2004, 1.4);
    this->AddRate(*t, "USD", "EUR", 2001, 0.9);
    this->AddRate(*t, "EUR", "USD", 2002, 1.25);
    this->AddRate(*t, "USD", "JPY", 2005, 110);

    struct Case { const char* d1; const char* d2; bool found; double cours; };
    // USD/EUR has rows dated 2001 and 2003. Last gives the 2003 rate, 0.8, even though that row
    // was added first. The lowercase "usd" finds nothing under the default case-sensitive compare.
    const Case cases[] = {{"USD", "EUR", true, 0.8}, {"EUR", "USD", true, 1.25}, {"GBP", "EUR", true, 1.4},
                          {"usd", "EUR", false, 0},  {"CHF", "EUR", false, 0},   {"EUR", "GBP", false, 0}};
    for (const auto& c : cases) {
        // The filter text is changed while filtering is off and takes effect when filtering is
        // switched on again.
        t->SetFiltered(false);
        t->SetFilter(std::string("Devise1 = '") + c.d1 + "' and Devise2 = '" + c.d2 + "'");
        t->SetFiltered(true);
        t->Last();
        EXPECT_EQ(!t->IsEmpty(), c.found) << c.d1 << c.d2;
        if (c.found) {
            EXPECT_DOUBLE_EQ(t->FieldByName("Cours").AsFloat(), c.cours) << c.d1;
        } else {
            // An empty filtered view sets both Eof and Bof, after Last and after First alike.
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
    // Matches the two USD/EUR rows.
    EXPECT_EQ(t->RecordCount(), 2);

    t->SetFiltered(false);
    t->SetFilter("");
    EXPECT_EQ(t->RecordCount(), 5);
    // A filter naming an unknown field fails when switched on, leaving filtering off and all five
    // rows visible.
    t->SetFilter("Inconnu = 1");
    EXPECT_THROW(t->SetFiltered(true), EFVDException);
    EXPECT_FALSE(t->Filtered());
    EXPECT_EQ(t->RecordCount(), 5);
}

TYPED_TEST(FakeAndEngineComponentsTest, DeleteShowsTheNextRecordAndEmptyTableNeedsAClosedTable) {
    auto t = this->Table("tCompte", "Compte");
    t->Open();
    for (int code : {1, 2, 3}) this->AddCompte(*t, code, "X");
    ASSERT_TRUE(t->FindKey({Int(2)}));
    // Delete moves to the next record in index order. When the last record is deleted, it moves to
    // the prior one.
    t->Delete();
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 3);
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_FALSE(t->FindKey({Int(2)}));
    ASSERT_TRUE(t->FindKey({Int(3)}));
    t->Delete();
    EXPECT_EQ(t->FieldByName("Code").AsInteger(), 1);  // no next: the prior one
    ASSERT_TRUE(t->Locate("Code", {Int(1)}));
    EXPECT_FALSE(t->Locate("Code", {Int(5)}));

    try {
        // EmptyTable needs a closed table. On a table the dossier lacks, it fails with a native
        // code.
        t->EmptyTable();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "tCompte: Cannot perform this operation on an open dataset");
    }
    t->Close();
    t->EmptyTable();
    EXPECT_EQ(this->dossier.StoredRows("Compte"), 0u);
    auto missing = this->Table("tAbsente", "Absente");
    EXPECT_EQ(NativeCodeOf([&] { missing->EmptyTable(); }), 20133);
    EXPECT_TRUE(t->Exists());
    EXPECT_FALSE(missing->Exists());
}

TYPED_TEST(FakeAndEngineComponentsTest, DatabaseOpensOnlyExistingFilesAndClosesItsTables) {
    const std::string fileName = this->dossier.FileName();
    // A path that does not exist makes Open fail, with the component's name and the path in the
    // message, and leaves the database disconnected.
    this->db->SetDatabaseFileName("/nonexistent/dir/Dossier.fvd");
    try {
        this->db->Open();
        FAIL() << "a missing file opened";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "dbCible: Database file '/nonexistent/dir/Dossier.fvd' does not exist");
    }
    EXPECT_FALSE(this->db->Connected());
    this->db->SetDatabaseFileName(fileName);

    auto t = this->Table("tCompte", "Compte");
    // Opening a table connects its database and adds one to the reference count.
    t->Open();  // opens the database on its own
    EXPECT_TRUE(this->db->Connected());
    EXPECT_EQ(this->db->RefCount(), 1);
    this->db->Open();  // opening twice changes nothing
    // The database name cannot change while connected. Setting the same file name again leaves
    // everything open.
    EXPECT_THROW(this->db->SetDatabaseName("autre"), EDatabaseError);
    this->db->SetDatabaseFileName(fileName);  // same path: stays open
    EXPECT_TRUE(t->Active());

    // Closing the database closes its tables first, and the reference count drops to zero.
    this->db->Close();  // closes the tables first
    EXPECT_FALSE(t->Active());
    EXPECT_EQ(this->db->RefCount(), 0);
    t->Open();
    EXPECT_TRUE(this->db->Connected());
    // Switching to another path closes the database and its tables.
    this->db->SetDatabaseFileName(fileName + ".autre");  // another path: closed first
    EXPECT_FALSE(this->db->Connected());
    EXPECT_FALSE(t->Active());
}

}  // namespace
}  // namespace fvd::test
