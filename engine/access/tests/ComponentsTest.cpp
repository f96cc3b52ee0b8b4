// The components on the in-memory fake: what they hand the database below them (open settings,
// flushes, statements with their parameters, cursors closed) and what only the fake can show.
// The cases that also hold on a dossier file run on both in FakeAndEngineComponentsTest.
#include <gtest/gtest.h>

#include "engine/access/components/Query.h"
#include "engine/access/components/Session.h"
#include "engine/access/tests/ComponentDossiers.h"
#include "engine/access/values/DatabaseError.h"

namespace fvd::test {
namespace {

using memdb::MemTable;

class ComponentsTest : public ComponentsFixture<FakeDossier> {
protected:
    memdb::MemDatabase& mem = dossier.mem;
};

// Opening hands the opener the database's settings, and the fake keeps the last set it received in
// lastParams: ten connections, neither exclusive nor multi-user, and the dossier's own file name.
TEST_F(ComponentsTest, TheOpenerGetsTheDataModuleSettings) {
    db->Open();
    ASSERT_TRUE(db->Connected());
    EXPECT_EQ(dossier.lastParams.MaxConnections, 10);
    EXPECT_FALSE(dossier.lastParams.Exclusive);
    EXPECT_FALSE(dossier.lastParams.MultiUser);
    EXPECT_EQ(dossier.lastParams.DatabaseFileName, dossier.FileName());
}

// On a closed database FlushBuffers throws, and its message starts with the component name
// "dbCible:". Once the database is open, a flush reaches the fake, which counts it.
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
    // Commit with no transaction started fails with native code 20229, and a second
    // StartTransaction inside a running one is refused.
    try {
        db->Commit();
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 20229);
    }
    db->StartTransaction();
    EXPECT_THROW(db->StartTransaction(), EDatabaseError);
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());

    // "DBNCIBLE" clashes with the fixture's "dbnCible" whatever the case. A second database may
    // take that name only once it is marked HandleShared.
    TFVDDatabase other("dbAutre");
    other.SetDatabaseName("dbnAutre");
    EXPECT_THROW(other.SetDatabaseName("DBNCIBLE"), EDatabaseError);  // not both shared
    other.HandleShared = true;
    other.SetDatabaseName("DBNCIBLE");
}

TEST_F(ComponentsTest, ClosingTheDatabaseClosesItsTablesAndQueries) {
    // The SELECT below reads its Devise column from the fake's RESULT table, so that table is set
    // up before the query opens.
    MemTable& result = mem.Create("RESULT");
    result.fields = {{"Devise", bftChar, 3, false}};
    auto t = Table("tCompte", "Compte");
    t->Open();
    TFVDQuery q("qDeviseUtil");
    q.SetDatabaseName("dbnCible");
    q.SetSQLText("SELECT DISTINCT Devise FROM Compte");
    q.Open();
    EXPECT_TRUE(db->Connected());
    // Each open dataset holds one reference on the database and one cursor in the fake, so the
    // table and the query give two of each.
    EXPECT_EQ(db->RefCount(), 2);
    EXPECT_EQ(mem.openCursors, 2);

    // Closing the database closes every dataset on it, which releases every reference and every
    // cursor.
    db->Close();
    EXPECT_FALSE(t->Active());
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(db->RefCount(), 0);
    EXPECT_EQ(mem.openCursors, 0);
    // The tables open the database again on their own.
    t->Open();
    EXPECT_TRUE(db->Connected());
}

// AddCompte leaves Devise unset. The "EUR" then comes from the table's stored default, both in the
// field and in column 2 of the stored row.
TEST_F(ComponentsTest, InsertStartsFromTheStoredDefaults) {
    auto t = Table("tCompte", "Compte");
    t->Open();
    AddCompte(*t, 10, "Courant");
    EXPECT_EQ(t->FieldByName("Devise").AsString(), "EUR");
    EXPECT_EQ(mem.Find("Compte")->rows.begin()->second[2].AsAnsiString(), "EUR");
}

TEST_F(ComponentsTest, SessionsByName) {
    // Both the empty name and "DEFAULT" give the default session. Any other name that no session
    // has taken fails with native code 20002 and the name quoted.
    EXPECT_EQ(&TFVDSession::Named(""), &TFVDSession::Default());
    EXPECT_EQ(&TFVDSession::Named("DEFAULT"), &TFVDSession::Default());
    try {
        TFVDSession::Named("Autre");
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 20002);
        EXPECT_EQ(e.Message(), "Invalid session name 'Autre'");
    }
    // A table naming an unknown session fails to open and stays closed.
    auto t = Table("tCompte", "Compte");
    t->SetSessionName("Autre");
    EXPECT_THROW(t->Open(), EFVDException);
    EXPECT_FALSE(t->Active());

    // Session names must be unique regardless of case, so "LOT" clashes with "Lot". With
    // AutoSessionName on, the name is the component name followed by "_", and an explicit name is
    // then refused.
    TFVDSession a("Session1"), b("Session2");
    a.SetSessionName("Lot");
    EXPECT_THROW(b.SetSessionName("LOT"), EDatabaseError);
    b.SetAutoSessionName(true);
    // rfind at position 0 tests only whether the name starts with "Session2_".
    EXPECT_EQ(b.SessionName().rfind("Session2_", 0), 0u);
    EXPECT_THROW(b.SetSessionName("X"), EDatabaseError);
    // Lookup by name ignores case, so "lot" finds the session named "Lot".
    EXPECT_EQ(&TFVDSession::Named("lot"), &a);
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
    // Freeing the database while the table is in insert mode and the query is prepared closes the
    // table and unprepares the query.
    db.reset();
    EXPECT_FALSE(t->Active());
    EXPECT_FALSE(q->Prepared());
    t.reset();
    q.reset();
    // The pending insert was never posted, so freeing the table stores no row, and no cursor is
    // left in the fake.
    EXPECT_TRUE(mem.Find("Compte")->rows.empty());
    EXPECT_EQ(mem.openCursors, 0);

    // A new database under the same names picks up the next table. Freeing that table in insert
    // mode also stores nothing and gives back its reference.
    db = std::make_unique<TFVDDatabase>("dbCible");
    db->SetDatabaseName("dbnCible");
    db->SetDatabaseFileName(dossier.FileName());
    auto t2 = Table("tCompte", "Compte");
    t2->Open();
    t2->Insert();
    t2->FieldByName("Code").SetAsInteger(2);
    t2.reset();
    EXPECT_TRUE(mem.Find("Compte")->rows.empty());
    EXPECT_EQ(db->RefCount(), 0);
}

TEST_F(ComponentsTest, AFailedOpenLeavesNoCursorBehind) {
    auto t = Table("tCompte", "Compte");
    t->SetIndexName("I_Inconnu");
    // An unknown index name fails the open with 10325. The cursor and the database reference taken
    // on the way are released again.
    EXPECT_EQ(NativeCodeOf([&] { t->Open(); }), 10325);
    EXPECT_EQ(mem.openCursors, 0);
    EXPECT_EQ(db->RefCount(), 0);
}

// Whether a field must have a value is the field object's setting: made optional, a null posts.
TEST_F(ComponentsTest, AFieldMadeOptionalPostsANull) {
    auto t = Table("tCompte", "Compte");
    t->Open();
    t->Insert();
    t->FieldByName("Code").SetAsInteger(1);
    // Lib is required, so a record with only Code set is refused. Clearing Required on the field
    // object lets the null post.
    EXPECT_THROW(t->Post(), EDatabaseError);
    t->FieldByName("Lib").SetRequired(false);
    t->Post();
    EXPECT_TRUE(t->FieldByName("Lib").IsNull());
    EXPECT_EQ(mem.Find("Compte")->rows.size(), 1u);
}

TEST_F(ComponentsTest, ExecSQLPassesParametersByNameAndPreparesEachRun) {
    TFVDQuery q("qMajDerCodeEcri");
    q.SetDatabaseName("dbnCible");
    // The ":pas_un_parametre" inside the quoted literal is not a parameter, so only Valeur counts.
    // ParamByName matches names in any case.
    q.SetSQL({"UPDATE Param SET Vn1 = :Valeur", "WHERE Code = 'DER_CODE_ECRI' AND Lib <> ':pas_un_parametre'"});
    ASSERT_EQ(q.Params().Count(), 1);
    q.ParamByName("VALEUR").SetAsInteger(57);
    // The fake reports rowsToReport as the affected count. Before any run, RowsAffected answers
    // -1.
    mem.rowsToReport = 1;
    EXPECT_EQ(q.RowsAffected(), -1);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);
    ASSERT_EQ(mem.executed.size(), 1u);
    ASSERT_NE(mem.executed[0].GetParamByName("valeur"), nullptr);
    EXPECT_EQ(mem.executed[0].GetParamByName("valeur")->Value.AsInteger(), 57);
    // After ExecSQL the query is no longer prepared and holds no reference on the database.
    EXPECT_FALSE(q.Prepared());
    EXPECT_EQ(db->RefCount(), 0);

    mem.rowsToReport = 0;
    q.ExecSQL();
    // The statement is prepared on every run, so two runs leave two prepared entries in the fake.
    EXPECT_EQ(mem.prepared.size(), 2u);  // parsed again for the second run
    EXPECT_EQ(q.RowsAffected(), 0);

    try {
        q.ParamByName("Inconnu");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Parameter 'Inconnu' not found");
    }

    // ExecSQL with no SQL text fails with 20034. Text the fake cannot parse throws and leaves the
    // query unprepared and the database unreferenced.
    TFVDQuery empty("qVide");
    empty.SetDatabaseName("dbnCible");
    try {
        empty.ExecSQL();
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 20034);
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
    // An opened query is read-only: Edit is refused, and so is ExecSQL while it is active.
    EXPECT_TRUE(q.ReadOnly());
    EXPECT_THROW(q.Edit(), EDatabaseError);
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    q.SetSQLText("SELECT Devise FROM Ecri");  // a new text closes the query
    EXPECT_FALSE(q.Active());
}

}  // namespace
}  // namespace fvd::test
