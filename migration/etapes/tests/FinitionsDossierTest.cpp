// The two finishing steps on a real dossier: the per-account totals taken from
// Ecri, and the currencies that dossier rows name completed in Devise with unit
// rates to and from EUR.
#include <gtest/gtest.h>

#include <cstdio>

#include "migration/etapes/Maintenant.h"
#include "migration/etapes/Etapes.h"
#include "migration/contexte/TfMigration.h"
#include "migration/etapes/tests/DossierInvFixture.h"
#include "migration/tests/ScriptedView.h"

namespace fvd {
namespace {

using test::DossierInv;
using test::Ent;
using test::Flt;
using test::Txt;

// Nboper and Dernecr start at 0, so any change to them comes from the totals step.
void AjouteCompte(DossierInv& d, int code, const char* devise) {
    d.Ajoute("Compte", {{"Code", Ent(code)},
                        {"Lib", Txt("Compte")},
                        {"Devise", Txt(devise)},
                        {"Nboper", Ent(0)},
                        {"Dernecr", Ent(0)}});
}

// Each entry is a debit of 1, with Nr equal to its code.
void AjouteEcri(DossierInv& d, int code, int cpte, const char* devise) {
    d.Ajoute("Ecri", {{"Code", Ent(code)},
                      {"Cpte", Ent(cpte)},
                      {"Nr", Ent(code)},
                      {"Devise", Txt(devise)},
                      {"Sens", Txt("D")},
                      {"Mt", Flt(1)}});
}

// The defaulted == lets one EXPECT_EQ compare the count and the latest number together.
struct Totaux {
    int nboper, dernecr;
    bool operator==(const Totaux&) const = default;
};

Totaux TotauxDe(DossierInv& d, int cpte) {
    return {d.Valeur("Compte", {Ent(cpte)}, "Nboper").AsInteger(),
            d.Valeur("Compte", {Ent(cpte)}, "Dernecr").AsInteger()};
}

// Account 10 gets entries 12, 40 and 17: count 3 and latest 40, the highest number rather than the
// last one added. Account 20 has no entry and stays at 0/0. The row count shows that no Compte row
// is created for code 99.
TEST(MajTotauxComptesTest, EachBankAccountGetsItsCountAndLatestNumber) {
    DossierInv d;
    AjouteCompte(d, 10, "EUR");
    AjouteCompte(d, 20, "EUR");
    AjouteCompte(d, 30, "USD");
    for (int code : {12, 40, 17}) AjouteEcri(d, code, 10, "EUR");
    AjouteEcri(d, 5, 30, "USD");
    AjouteEcri(d, 7, 99,
               "EUR");  // booked on a portfolio code: no account row to change
    AjouteEcri(d, 8, 99, "EUR");

    TfMigration ctx;
    ctx.dmBase = &d.Module();
    test::ScriptedView view;
    MajTotauxComptes(ctx, view);

    EXPECT_EQ(TotauxDe(d, 10), (Totaux{3, 40}));
    EXPECT_EQ(TotauxDe(d, 20), (Totaux{0, 0}));
    EXPECT_EQ(TotauxDe(d, 30), (Totaux{1, 5}));
    EXPECT_EQ(d.NbLignes("Compte"), 3);
    // A reference count of 0 on the dossier connection shows that the step released every table
    // and query it opened.
    EXPECT_EQ(d.Base().RefCount(), 0) << "table and query closed";
}

// With bAnnulation set before the call, the step leaves the totals untouched.
TEST(MajTotauxComptesTest, CancelledRunLeavesTheAccountsAsTheyWere) {
    DossierInv d;
    AjouteCompte(d, 10, "EUR");
    AjouteEcri(d, 12, 10, "EUR");
    TfMigration ctx;
    ctx.dmBase = &d.Module();
    ctx.bAnnulation = true;
    test::ScriptedView view;
    MajTotauxComptes(ctx, view);
    EXPECT_EQ(TotauxDe(d, 10), (Totaux{0, 0}));
}

// With no Ecri rows at all, the account keeps its zero totals.
TEST(MajTotauxComptesTest, EmptyDossierChangesNothing) {
    DossierInv d;
    AjouteCompte(d, 10, "EUR");
    TfMigration ctx;
    ctx.dmBase = &d.Module();
    test::ScriptedView view;
    MajTotauxComptes(ctx, view);
    EXPECT_EQ(TotauxDe(d, 10), (Totaux{0, 0}));
}

// d is declared before ctx, so the dossier exists when SetUp points ctx at its data module.
class CompleteDevisesTest : public ::testing::Test {
protected:
    // Each run gets a fresh view, and afterwards the test checks that nothing was left open.
    void Lance() {
        test::ScriptedView view;
        CompleteDevisesUtilisees(ctx, view);
        EXPECT_EQ(d.Base().RefCount(), 0) << "tables and query closed";
    }
    // "code lib symb zone nbdec iso" for every currency row, in key order.
    std::vector<std::string> Devises() {
        std::vector<std::string> out;
        for (auto& r : d.Lignes("Devise"))
            out.push_back(r["Code"] + "|" + r["Lib"] + "|" + r["Symb"] + "|" + r["Zoneuro"] + "|" + r["Nbdec"] + "|" +
                          r["CodeISO"]);
        return out;
    }
    // "from>to cours" for every rate, with whether its date is today.
    std::vector<std::string> Taux() {
        std::vector<std::string> out;
        TFVDTable t;
        t.SetDatabaseName("dbnCible");
        t.SetTableName("Changedv");
        t.SetIndexName("idxPrimaryKey");
        t.Open();
        for (t.First(); !t.Eof(); t.Next()) {
            char cours[32];
            std::snprintf(cours, sizeof cours, "%g", t.FieldByName("Cours").AsFloat());
            out.push_back(t.FieldByName("Devise1").AsString() + ">" + t.FieldByName("Devise2").AsString() + " " +
                          cours + (t.FieldByName("Dtmaj").AsDateTime() == DateDuJour() ? " today" : " other"));
        }
        return out;
    }

    DossierInv d;
    TfMigration ctx;
    void SetUp() override { ctx.dmBase = &d.Module(); }
};

// EUR is already in the template's Devise table, so a dossier that names only EUR gains no row and
// no rate.
TEST_F(CompleteDevisesTest, OnlyTheDossierCurrencyAddsNothing) {
    AjouteCompte(d, 10, "EUR");
    AjouteEcri(d, 1, 10, "EUR");
    const auto avant = Devises();
    Lance();
    EXPECT_EQ(Devises(), avant);
    EXPECT_TRUE(Taux().empty());
}

// A blank Devise on account 11 and a missing one on account 12 add nothing, and CHF, named by an
// account and by an entry, gets one row. Codes come from accounts, portfolios, securities and
// entries. The rows added are labelled "Devise " plus the code, use the code as ISO code and keep
// the EUR row as it was. Each new code gets a rate of 1 dated today, to EUR and from EUR.
TEST_F(CompleteDevisesTest, EveryUsedCodeGetsItsRowAndUnitRatesBothWays) {
    AjouteCompte(d, 10, "CHF");
    AjouteCompte(d, 11, " ");                 // blank values are no currency
    d.Ajoute("Compte", {{"Code", Ent(12)}});  // nor is a missing one
    d.Ajoute("Portef", {{"Code", Ent(20)}, {"Devise", Txt("USD")}});
    d.Ajoute("Titre", {{"Code", Ent(30)}, {"Devise", Txt("GBP")}});
    AjouteEcri(d, 1, 10, "CHF");  // named twice: one row only
    AjouteEcri(d, 2, 10, "EUR");
    Lance();
    EXPECT_EQ(Devises(), (std::vector<std::string>{"CHF|Devise CHF|C|O|2|CHF", "EUR|Euro|€|O|2|EUR",
                                                   "GBP|Devise GBP|G|O|2|GBP", "USD|Devise USD|$|O|2|USD"}));
    EXPECT_EQ(Taux(), (std::vector<std::string>{"CHF>EUR 1 today", "EUR>CHF 1 today", "EUR>GBP 1 today",
                                                "EUR>USD 1 today", "GBP>EUR 1 today", "USD>EUR 1 today"}));
}

// The scope gives the inserted CHF>EUR rate today's date and closes its table before the run. That
// rate keeps its 0.93, and only the missing EUR>CHF is added at 1.
TEST_F(CompleteDevisesTest, RateAlreadyStoredForTodayIsKept) {
    AjouteCompte(d, 10, "CHF");
    d.Ajoute("Changedv", {{"Devise1", Txt("CHF")}, {"Devise2", Txt("EUR")}, {"Cours", Flt(0.93)}});
    {
        TFVDTable t;
        t.SetDatabaseName("dbnCible");
        t.SetTableName("Changedv");
        t.SetIndexName("idxPrimaryKey");
        t.Open();
        t.First();
        t.Edit();
        t.FieldByName("Dtmaj").SetAsDateTime(DateDuJour());
        t.Post();
    }
    Lance();
    EXPECT_EQ(Taux(), (std::vector<std::string>{"CHF>EUR 0.93 today", "EUR>CHF 1 today"}));
}

}  // namespace
}  // namespace fvd
