// The investment transaction stage on a real dossier: portfolio lines, the cash
// account's Ecri row and the security's history row for each activity, the
// rejections and the warning, the rows skipped without a word, and the run with
// investment transactions left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/SourceDatabase.h"
#include "data/tests/ExportFixture.h"
#include "engine/access/values/Cp1252.h"
#include "migration/lancement/BaseMNY.h"
#include "migration/etapes/LettreActivite.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/etapes/Etapes.h"
#include "migration/contexte/TfMigration.h"
#include "migration/etapes/tests/DossierInvFixture.h"
#include "migration/tests/ReportFile.h"
#include "migration/tests/ScriptedView.h"

namespace fvd {
namespace {

using test::DossierInv;
using test::Ent;
using test::Flt;
using test::Txt;

// Accounts: 1 cash in EUR, 2 cash in USD, 7 cash not imported into the dossier; 3 a portfolio
// whose cash account is 1, 4 a portfolio without one, 5 a portfolio related to account 0.
// Transactions (day 38367 is 2005-01-15): 100 purchase, 101 sale in USD, 102 shares in,
// 103 activity 4, 104 no cash account, 105 unknown portfolio, 106 both reasons, 107 Money's
// internal row, 108 void reconciled sale, 109 no details and no cash account of its own (the
// portfolio's related one is taken), 110 cash account without currency, 111 portfolio related
// to account 0, 112 another payment kind, no payee.
constexpr const char* kLignesTitres = R"SQL(
INSERT INTO ACCT (hacct, at, szFull, hacctRel, hcrnc) VALUES
  (1, 0, 'Compte courant', NULL, 1), (2, 0, 'Compte USD', NULL, 2), (7, 0, 'Compte oublié', NULL, 1),
  (3, 5, 'Portefeuille', 1, 1), (4, 5, 'Portefeuille seul', NULL, 1), (5, 5, 'Portefeuille zéro', 0, 1);
INSERT INTO PAY (hpay, szFull) VALUES (1, 'Courtier');
INSERT INTO TRN (htrn, hacct, hacctLink, dt, cs, hsec, amt, szId, frq, mMemo, grftt, act, lHcrncUser, lHpay) VALUES
  (100, 3, 1, 38367.75, 2, 1, -1550000, '0123', -1, '  Achat  ', 0, 1, 1, 1),
  (101, 3, 2, 38368.0, 0, 1, 1000000, NULL, -1, NULL, 0, 2, 2, 0),
  (102, 3, 1, 38369.0, 0, 2, 0, NULL, -1, NULL, 0, 12, 1, 0),
  (103, 3, 1, 38370.0, 0, 1, -10000, NULL, -1, NULL, 0, 4, 1, 0),
  (104, 4, NULL, 38370.0, 0, 1, -10000, NULL, -1, NULL, 0, 1, 1, 0),
  (105, 99, NULL, 38370.0, 0, 1, -10000, NULL, -1, NULL, 0, 1, 1, 0),
  (106, 4, 0, 38370.0, 0, 1, -10000, NULL, -1, NULL, 0, 4, 1, 0),
  (107, 4, 1, 38370.0, 0, 3, -10000, NULL, -1, NULL, 262144, 1, 1, 0),
  (108, 3, 1, 38371.0, 2, 1, 500000, NULL, -1, 'Annulée', 256, 2, 1, 0),
  (109, 3, NULL, 38372.0, 1, 2, 30000, NULL, -1, NULL, 0, 6, 1, 0),
  (110, 3, 7, 38373.0, 0, 1, -20000, NULL, -1, NULL, 0, 7, 9, 0),
  (111, 5, NULL, 38373.0, 0, 1, -20000, NULL, -1, NULL, 0, 1, 1, 0),
  (112, 3, 1, 38374.0, 0, 1, 40000, 'VVirement ', -1, NULL, 0, 3, 1, 0);
INSERT INTO TRN_INV (htrn, dPrice, qty, amtCmn) VALUES
  (100, 15, 10, 50000), (101, 12.5, 8, 0), (102, 0, 4, 50000), (103, 1, 1, 0), (104, 1, 1, 0), (105, 1, 1, 0),
  (106, 1, 1, 0), (107, 1, 1, 0), (108, 50, 1, 0), (110, 2, 1, 0), (111, 2, 1, 0), (112, 1, 4, 0);
)SQL";

class ImporteTRN_INVTest : public ::testing::Test {
protected:
    // Takes the export's SQL rows so a derived fixture can supply its own, defaulting to
    // kLignesTitres. The body fills the dossier with accounts 1 in EUR and 2 in USD, the USD
    // currency and a USD to EUR rate of 0.8, then points the context at the dossier and a new
    // report file before opening the export. Account 7 is left out of the dossier on purpose,
    // which is what sends transaction 110 to the forced-EUR warning.
    explicit ImporteTRN_INVTest(const std::string& lignes = kLignesTitres) : export_(lignes) {
        d.Ajoute("Compte", {{"Code", Ent(1)}, {"Devise", Txt("EUR")}});
        d.Ajoute("Compte", {{"Code", Ent(2)}, {"Devise", Txt("USD")}});
        d.Ajoute("Devise", {{"Code", Txt("USD")}});
        // This single rate drives every conversion below: 101's 100 USD becomes 80 EUR and its
        // price of 12.5 becomes 10.
        d.Ajoute("Changedv", {{"Devise1", Txt("USD")},
                              {"Devise2", Txt("EUR")},
                              {"Dtmaj", TFVDVariant::Date(2005, 1, 1)},
                              {"Cours", Flt(0.8)}});
        ctx.dmBase = &d.Module();
        ctx.sNomFicLog = test::CheminTemporaire("inv_log.txt");
        ctx.fLog = RapportMigration::Cree(ctx.sNomFicLog);
        OuvreBaseMNY(ctx, export_.Path());
    }
    // The report is released before its file is removed, and the export base is closed first.
    ~ImporteTRN_INVTest() override {
        FermeBaseMNY(ctx);
        ctx.fLog.reset();
        std::remove(ctx.sNomFicLog.c_str());
    }
    // Runs the stage once and also checks that it leaves no table open and the hourglass back at
    // 0. Closing the report here lets the test read its lines back through Rapport().
    int Lance() {
        const int n = ImporteTRN_INV(ctx, view, *ctx.adocSrce);
        EXPECT_EQ(d.Base().RefCount(), 0) << "every table closed";
        EXPECT_EQ(view.sablier, 0);
        ctx.fLog->Ferme();
        return n;
    }
    std::vector<std::string> Rapport() { return test::LignesRapport(ctx.sNomFicLog); }
    // The dossier Ecri row whose Code is the source htrn, or an empty map when the stage wrote
    // none; tests use empty() to mean "not imported".
    std::map<std::string, TFVDVariant> Ecri(int code) { return d.Ligne("Ecri", "Code", Ent(code)); }
    // History rows are looked up by the Ecri code they name, so each imported activity is found
    // through its transaction number.
    std::map<std::string, TFVDVariant> Hist(int ecri) { return d.Ligne("Titrehist", "Ecri", Ent(ecri)); }
    // Each Porteftitr row as "portfolio/security", in the order the dossier returns them.
    std::vector<std::string> LignesPortefeuille() {
        std::vector<std::string> out;
        for (auto& r : d.Lignes("Porteftitr")) out.push_back(r["Portef"] + "/" + r["Titre"]);
        return out;
    }

    test::ExportFixture export_;
    DossierInv d;
    TfMigration ctx;
    test::ScriptedView view;
};

// A stored text in UTF-8, "<null>" for none.
std::string Texte(const TFVDVariant& v) { return v.IsNull() ? "<null>" : Cp1252::ToUtf8(v.AsAnsiString()); }

// Only activities 1, 2, 3, 6, 7, 12 and 13 have a letter. The empty letter for 4 is what gets
// transaction 103 rejected further down.
TEST(LettreActiviteTest, EachMoneyActivityHasItsLetterOrNone) {
    const std::vector<std::pair<int, std::string>> cas = {{1, "A"},  {2, "V"}, {3, "N"}, {6, "C"}, {7, "D"}, {12, "+"},
                                                          {13, "-"}, {0, ""},  {4, ""},  {5, ""},  {8, ""},  {14, ""}};
    for (const auto& [act, lettre] : cas) EXPECT_EQ(LettreActivite(act), lettre) << act;
}

// Seven of the thirteen rows are imported: 100, 101, 102, 108, 109, 110 and 112. Amounts are
// stored in ten-thousandths, so -1550000 gives Mt 155, Sens D and the signed Mtdvd -155. The
// history splits this into 10 shares at 15 plus a commission of 50000 / 10000 = 5, and 10 × 15 + 5
// = 155. cs 2 sets Dtpoint, and the memo is trimmed.
TEST_F(ImporteTRN_INVTest, PurchaseBooksTheCashAccountAndTheSecurityHistory) {
    EXPECT_EQ(Lance(), 7);
    auto e = Ecri(100);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e["Nr"].AsInteger(), 100);
    EXPECT_EQ(e["Cpte"].AsInteger(), 1);
    EXPECT_EQ(Texte(e["Type"]), "T");
    EXPECT_EQ(Texte(e["Genre"]), "O");
    EXPECT_EQ(Texte(e["Etat"]), "E");
    EXPECT_EQ(Texte(e["Sens"]), "D");
    EXPECT_DOUBLE_EQ(e["Mt"].AsDouble(), 155);
    EXPECT_DOUBLE_EQ(e["Mtdvd"].AsDouble(), -155);
    EXPECT_EQ(Texte(e["Devise"]), "EUR");
    EXPECT_DOUBLE_EQ(e["Dt"].AsTDateTime(), 38367) << "the date without its time";
    EXPECT_DOUBLE_EQ(e["Dtdeb"].AsTDateTime(), 38367);
    EXPECT_DOUBLE_EQ(e["Dtpoint"].AsTDateTime(), 38367) << "reconciled";
    EXPECT_EQ(Texte(e["Tiers"]), "Courtier");
    EXPECT_EQ(e["CodeTiers"].AsInteger(), 1);
    EXPECT_EQ(Texte(e["Nature"]), "Achat");
    EXPECT_EQ(Texte(e["Numchq"]), "123");
    EXPECT_EQ(Texte(e["Paimnt"]), "Chèque");
    EXPECT_EQ(e["Nrventil"].AsInteger(), 0);
    EXPECT_EQ(e["Ventil"].AsInteger(), 0);

    auto h = Hist(100);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h["Portef"].AsInteger(), 3);
    EXPECT_EQ(h["Titre"].AsInteger(), 1);
    EXPECT_EQ(Texte(h["Activ"]), "A");
    EXPECT_EQ(Texte(h["Sens"]), "D");
    EXPECT_EQ(Texte(h["Etat"]), "E");
    EXPECT_EQ(Texte(h["Genre"]), "O");
    EXPECT_DOUBLE_EQ(h["Dt"].AsTDateTime(), 38367);
    EXPECT_DOUBLE_EQ(h["Nbpart"].AsDouble(), 10);
    EXPECT_DOUBLE_EQ(h["Mtpart"].AsDouble(), 15);
    EXPECT_DOUBLE_EQ(h["Mtpartdvt"].AsDouble(), 15);
    EXPECT_DOUBLE_EQ(h["Mtpartdvd"].AsDouble(), 15);
    EXPECT_DOUBLE_EQ(h["Mtfrais"].AsDouble(), 5);
    EXPECT_DOUBLE_EQ(h["Mtfraisdvt"].AsDouble(), 5);
    EXPECT_DOUBLE_EQ(h["Mtfraisdvd"].AsDouble(), -5);
    EXPECT_EQ(h["Verrnbpart"].AsInteger(), 0);
    EXPECT_EQ(Texte(h["Nature"]), "Achat");
}

// Each row shows the direction and amount for one activity. Sens follows the sign of amt, and
// Mtdvd is negative only for D. For 110 the unknown currency code 9 falls back to EUR.
TEST_F(ImporteTRN_INVTest, EachActivityGivesItsDirectionAndAmount) {
    Lance();
    struct Cas {
        int htrn;
        const char* activ;
        const char* sens;
        double mt, mtdvd;
        const char* devise;
    };
    const Cas cas[] = {
        {101, "V", "C", 100, 80, "USD"},  // sale, converted at 0.8; cash account found through ACCT
        {102, "+", "D", 5, -5, "EUR"},    // shares in: the commission is the amount
        {109, "C", "C", 3, 3, "EUR"},     // no details: price and quantity 0
        {110, "D", "D", 2, -2, "EUR"},    // cash account without currency: the dossier's
        {112, "N", "C", 4, 4, "EUR"},
    };
    for (const auto& c : cas) {
        auto e = Ecri(c.htrn);
        ASSERT_FALSE(e.empty()) << c.htrn;
        EXPECT_EQ(Texte(e["Sens"]), c.sens) << c.htrn;
        EXPECT_DOUBLE_EQ(e["Mt"].AsDouble(), c.mt) << c.htrn;
        EXPECT_DOUBLE_EQ(e["Mtdvd"].AsDouble(), c.mtdvd) << c.htrn;
        EXPECT_EQ(Texte(e["Devise"]), c.devise) << c.htrn;
        EXPECT_EQ(Texte(Hist(c.htrn)["Activ"]), c.activ) << c.htrn;
    }
    EXPECT_EQ(Ecri(101)["Cpte"].AsInteger(), 2);
    // 109 has no hacctLink, so the cash account comes from portfolio 3's hacctRel, which is 1.
    EXPECT_EQ(Ecri(109)["Cpte"].AsInteger(), 1);
    EXPECT_DOUBLE_EQ(Hist(101)["Mtpartdvd"].AsDouble(), 10) << "12.5 at 0.8";
    EXPECT_DOUBLE_EQ(Hist(101)["Mtpart"].AsDouble(), 12.5);
    EXPECT_DOUBLE_EQ(Hist(109)["Nbpart"].AsDouble(), 0);
    EXPECT_FALSE(std::signbit(Hist(101)["Mtfraisdvd"].AsDouble())) << "no commission: 0, not -0";
    EXPECT_TRUE(Ecri(101)["Tiers"].IsNull()) << "no payee";
    EXPECT_TRUE(Ecri(101)["CodeTiers"].IsNull());
    EXPECT_TRUE(Ecri(101)["Dtpoint"].IsNull()) << "not reconciled";
    // szId 'VVirement ' gives no cheque number and the payment kind "Virement", while 100's '0123'
    // gave a cheque.
    EXPECT_TRUE(Ecri(112)["Numchq"].IsNull());
    EXPECT_EQ(Texte(Ecri(112)["Paimnt"]), "Virement");
}

// On 108, grftt 256 overrides cs 2: the row is void (Etat A) on both tables and gets no Dtpoint
// even though it is reconciled.
TEST_F(ImporteTRN_INVTest, VoidTransactionIsVoidOnBothRowsAndNotReconciled) {
    Lance();
    auto e = Ecri(108);
    EXPECT_EQ(Texte(e["Etat"]), "A");
    EXPECT_TRUE(e["Dtpoint"].IsNull());
    EXPECT_EQ(Texte(Hist(108)["Etat"]), "A");
}

// There are five counted rejections: 103, 104, 105, 106 and 111. Row 107, with grftt 262144, is
// also absent but is neither counted nor reported. Row 110 is the only warning.
TEST_F(ImporteTRN_INVTest, RejectionsAndTheWarningAreReportedAndCounted) {
    const int n = Lance();
    EXPECT_EQ(ctx.iNbRejets, 5);
    EXPECT_EQ(ctx.iNbWarnings, 1);
    for (int rejete : {103, 104, 105, 106, 107, 111}) {
        EXPECT_TRUE(Ecri(rejete).empty()) << rejete;
        EXPECT_TRUE(Hist(rejete).empty()) << rejete;
    }
    const auto lignes = Rapport();
    // Each report line carries more text after " : ", so lines are matched by prefix (rfind at 0).
    auto contient = [&](const std::string& debut) {
        return std::any_of(lignes.begin(), lignes.end(), [&](const std::string& l) { return l.rfind(debut, 0) == 0; });
    };
    EXPECT_TRUE(
        contient("Rejet transaction (103) pour Activité 4 non prise en "
                 "charge par Fintrove : "));
    EXPECT_TRUE(
        contient("Rejet transaction (104) pour Compte de trésorerie non "
                 "associé au compte portefeuille 4 : "));
    EXPECT_TRUE(contient("Rejet transaction (105) pour Compte portefeuille 99 non trouvé : "));
    EXPECT_TRUE(
        contient("Rejet transaction (106) pour Activité 4 non prise en "
                 "charge par Fintrove : "))
        << "the activity wins over the missing cash account";
    EXPECT_TRUE(
        contient("Rejet transaction (111) pour Compte de trésorerie non "
                 "associé au compte portefeuille 5 : "));
    EXPECT_TRUE(
        contient("Avertissement transaction (110) pour Code devise 9 non "
                 "trouvé, EUR forcé : "));
    EXPECT_EQ(std::count_if(lignes.begin(), lignes.end(),
                            [](const std::string& l) { return l.find("(107)") != std::string::npos; }),
              0)
        << "Money's internal rows go without a word";
    ASSERT_FALSE(lignes.empty());
    EXPECT_EQ(lignes.back(), std::to_string(n) + " transactions titres importées");
    // The last Ecri code the stage wrote is 112, the highest imported transaction.
    EXPECT_EQ(ctx.iDerCodeEcri, 112);
}

// A portfolio line is written for every pair met, including those of rejected or skipped rows: 4/1
// comes from 104 and 106, 4/3 from 107, 5/1 from 111 and 99/1 from the unknown portfolio 105. 3/1
// and 3/2 gather the imported rows. Share and operation counts start at 0.
TEST_F(ImporteTRN_INVTest, EveryPortfolioAndSecurityMetGetsOneLineEvenWhenRejected) {
    Lance();
    EXPECT_EQ(LignesPortefeuille(), (std::vector<std::string>{"3/1", "3/2", "4/1", "4/3", "5/1", "99/1"}));
    auto p = d.Ligne("Porteftitr", "Portef", Ent(3));
    EXPECT_DOUBLE_EQ(p["Nbparts"].AsDouble(), 0);
    EXPECT_EQ(p["Nboper"].AsInteger(), 0);
    EXPECT_FALSE(p["Dtcreat"].IsNull());
    EXPECT_FALSE(p["Id"].IsNull());
}

// With investment transactions turned off, the six portfolio lines are still written, but no Ecri
// or history rows are, nothing is rejected and the count line reads 0.
TEST_F(ImporteTRN_INVTest, WithoutInvestmentTransactionsOnlyPortfolioLinesAreWritten) {
    ctx.bImportOperTitres = false;
    EXPECT_EQ(Lance(), 0);
    EXPECT_EQ(d.NbLignes("Ecri"), 0);
    EXPECT_EQ(d.NbLignes("Titrehist"), 0);
    EXPECT_EQ(LignesPortefeuille().size(), 6u);
    EXPECT_EQ(ctx.iNbRejets, 0);
    EXPECT_EQ(Rapport().back(), "0 transactions titres importées");
    EXPECT_EQ(view.DernierStatut(), "Association des titres aux portefeuilles: 0 associations");
}

TEST_F(ImporteTRN_INVTest, CancellationStopsBetweenRowsAndStillWritesTheCount) {
    // The flag is raised before the run and again each time the scripted view's hook runs. As a
    // result not even portfolio lines are written, yet the final count line is still reported.
    view.aLaPompe = [&](test::ScriptedView&) { ctx.bAnnulation = true; };
    ctx.bAnnulation = true;
    EXPECT_EQ(Lance(), 0);
    EXPECT_EQ(d.NbLignes("Porteftitr"), 0);
    EXPECT_EQ(Rapport().back(), "0 transactions titres importées");
}

// A dossier row with Code 100 turns 100 into a sixth rejection: no history row is added and the
// existing Ecri row keeps its null Mt.
TEST_F(ImporteTRN_INVTest, TransactionAlreadyInTheDossierIsRejectedNotFatal) {
    d.Ajoute("Ecri", {{"Code", Ent(100)}, {"Cpte", Ent(1)}, {"Nr", Ent(100)}});
    Lance();
    EXPECT_EQ(ctx.iNbRejets, 6);
    EXPECT_TRUE(Hist(100).empty());
    EXPECT_TRUE(Ecri(100)["Mt"].IsNull()) << "the row already there is left as it was";
}

// Account 1 counts 100, 102, 108, 109 and 112, void 108 included, and its last code is 112. Row
// 110 goes to account 7, which is not in this dossier. Account 2 only has 101.
TEST_F(ImporteTRN_INVTest, AccountTotalsCountTheInvestmentRowsOfTheCashAccounts) {
    Lance();
    MajTotauxComptes(ctx, view);
    EXPECT_EQ(d.Valeur("Compte", {Ent(1)}, "Nboper").AsInteger(), 5);  // 100, 102, 108, 109, 112
    EXPECT_EQ(d.Valeur("Compte", {Ent(1)}, "Dernecr").AsInteger(), 112);
    EXPECT_EQ(d.Valeur("Compte", {Ent(2)}, "Nboper").AsInteger(), 1);
    EXPECT_EQ(d.Valeur("Compte", {Ent(2)}, "Dernecr").AsInteger(), 101);
}

// Giving account 7 the currency CHF, with no CHF to EUR rate, makes 110's conversion fail. The run
// ends with AbandonSilencieux after exactly one application error, with tables closed, the
// hourglass reset and 110 not written.
TEST_F(ImporteTRN_INVTest, MissingRateEndsTheRunWithEverythingClosed) {
    d.Ajoute("Compte", {{"Code", Ent(7)}, {"Devise", Txt("CHF")}});  // no rate to EUR
    EXPECT_THROW(ImporteTRN_INV(ctx, view, *ctx.adocSrce), AbandonSilencieux);
    ASSERT_EQ(view.erreursAppli.size(), 1u);
    EXPECT_EQ(view.erreursAppli[0], "DmDoss/w_TauxChange/10: Taux de change non trouvé entre CHF et EUR");
    EXPECT_EQ(d.Base().RefCount(), 0) << "tables closed on the way out";
    EXPECT_EQ(view.sablier, 0);
    EXPECT_TRUE(Ecri(110).empty());
}

// The clash surfaces as an exception rather than a rejection. Ecri 100 is posted before its
// history row, so it survives while Titrehist keeps only the pre-existing row.
TEST_F(ImporteTRN_INVTest, FailedPostGoesOnToTheDriverAndLeavesNothingPending) {
    // A history row already naming transaction 100 makes the stage's own one break the unique key.
    d.Ajoute("Titrehist", {{"Ecri", Ent(100)}, {"Portef", Ent(3)}, {"Titre", Ent(1)}});
    EXPECT_ANY_THROW(ImporteTRN_INV(ctx, view, *ctx.adocSrce));
    EXPECT_EQ(d.Base().RefCount(), 0);
    EXPECT_EQ(d.NbLignes("Titrehist"), 1);
    EXPECT_FALSE(Ecri(100).empty()) << "rows posted before the error stay";
}

// One status per source row: 13 rows, from 100 to 112, counting the rejected and skipped ones. The
// first status is shown before any row is counted.
TEST_F(ImporteTRN_INVTest, StatusShowsTheRunningCount) {
    Lance();
    ASSERT_FALSE(view.statuts.empty());
    EXPECT_EQ(view.statuts.front(), "Récupération des opérations sur titres: 0 opérations");
    EXPECT_EQ(view.statuts.size(), 13u) << "one per row";
}

// 120 is the model of an active monthly bill through its cash side 121, void; 122's cash side
// 123 models a bill that is no longer active; 124's cash side 125 is an ordinary transaction.
constexpr const char* kLignesEcheances = R"SQL(
INSERT INTO TRN (htrn, hacct, hacctLink, dt, cs, hsec, amt, frq, cFrqInst, mMemo, grftt, act, lHcrncUser, lHpay,
                 hbillHead) VALUES
  (120, 3, 1, 38367.0, 0, 1, -10000, -1, NULL, 'Plan mensuel', 256, 1, 1, 0, NULL),
  (121, 1, 3, 38367.0, 0, NULL, 10000, 3, 1, NULL, 0, NULL, 1, 0, 1),
  (122, 3, 1, 38367.0, 0, 1, -10000, -1, NULL, NULL, 0, 1, 1, 0, NULL),
  (123, 1, 3, 38367.0, 0, NULL, 10000, 3, 1, NULL, 0, NULL, 1, 0, NULL),
  (124, 3, 1, 38367.0, 0, 1, -10000, -1, NULL, NULL, 0, 1, 1, 0, NULL),
  (125, 1, 3, 38367.0, 0, NULL, 10000, -1, NULL, NULL, 0, NULL, 1, 0, NULL);
INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES (120, 121), (122, 123), (124, 125);
INSERT INTO BILL (hbill, hbillHead, lHtrn, frq, cFrqInst, dt, dtMax, iinstNextUnpaid, cInstMax) VALUES
  (1, 1, 121, 3, 1, 38367.0, 40000.0, 0, -1);
)SQL";

// The derived constructor body runs after the base one has opened the export, so the active bills
// are opened on an already open base.
class EcheancesTitresTest : public ImporteTRN_INVTest {
protected:
    EcheancesTitresTest() : ImporteTRN_INVTest(kLignesEcheances) { OuvreEcheancesActives(ctx); }
};

// Two rows are imported, 120 and 124. Cash sides 121, 123 and 125 sit in account 1, and 122 is
// dropped along with its inactive bill. The model's Dt moves from 38367 to 38367 + 31 = 38398. The
// schedule takes Etat A from grftt 256 on 120, frequency 3 gives Period 4, and Dtfin is the bill's
// dtMax of 40000.
TEST_F(EcheancesTitresTest, ModelOfAnActiveBillGetsItsScheduleAndMovesToTheNextDueDate) {
    EXPECT_EQ(Lance(), 2);
    auto e = Ecri(120);
    ASSERT_FALSE(e.empty());
    const double fevrier15 = 38398;  // one month after the series' latest transaction
    EXPECT_DOUBLE_EQ(e["Dt"].AsTDateTime(), fevrier15);
    EXPECT_DOUBLE_EQ(e["Dtdeb"].AsTDateTime(), 38367) << "the value date stays the transaction's";
    EXPECT_DOUBLE_EQ(Hist(120)["Dt"].AsTDateTime(), fevrier15);

    auto ech = d.Ligne("Echeanc", "Ecri", Ent(120));
    ASSERT_FALSE(ech.empty());
    EXPECT_EQ(ech["Code"].AsInteger(), 1);
    EXPECT_EQ(Texte(ech["Lib"]), "Echéance récupérée n°1");
    EXPECT_EQ(Texte(ech["Etat"]), "A") << "the state of the transaction, not always E";
    EXPECT_EQ(ech["Period"].AsInteger(), 4);
    EXPECT_DOUBLE_EQ(ech["Dtech"].AsTDateTime(), fevrier15);
    EXPECT_DOUBLE_EQ(ech["Dtfin"].AsTDateTime(), 40000);
    EXPECT_EQ(Texte(ech["TypeEcri"]), "T");
    EXPECT_EQ(Texte(ech["Rmq"]), "Plan mensuel");
    EXPECT_EQ(d.NbLignes("Echeanc"), 1);
    EXPECT_EQ(ctx.iDerCodeEch, 1);

    EXPECT_TRUE(Ecri(122).empty()) << "a bill no longer active takes its transaction with it, silently";
    EXPECT_EQ(ctx.iNbRejets, 0);
    EXPECT_DOUBLE_EQ(Ecri(124)["Dt"].AsTDateTime(), 38367) << "an ordinary cash side changes nothing";
}

}  // namespace
}  // namespace fvd
