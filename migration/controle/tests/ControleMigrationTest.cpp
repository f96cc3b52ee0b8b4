// The balance check at the end of a run: each account's difference with Money is explained by
// what the run rejected, what an option left out or what a rule of the run booked, and anything
// else (a dossier changed behind the run's back) stays unexplained; every kind of row adds up;
// made-up rates are listed; the csv has its fixed header, a byte-order mark and decimal commas.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>

#include "data/ExportScript.h"
#include "engine/access/components/Table.h"
#include "engine/access/values/Variant.h"
#include "migration/contexte/BilanMigration.h"
#include "migration/controle/CsvControle.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/lancement/ExporteConvertisseur.h"
#include "migration/controle/MontantControle.h"
#include "migration/controle/tests/ControleFixture.h"

namespace fvd::test {
namespace {

// A euro account (opening 1 000,00) holding the cash of a portfolio, a security, a payee nobody
// uses, a price without value and a bill series whose first occurrence is past.
const char* const kBase = R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode, fHidden) VALUES (1, 'Euro', 'EUR', 0), (2, 'Dollar US', 'USD', 0);
INSERT INTO ACCT (hacct, at, szFull, hacctRel, amtOpen, hcrnc) VALUES
  (1, 0, 'Compte titres espèces', NULL, 10000000, 1), (5, 5, 'Portefeuille', 1, 0, 1);
INSERT INTO SEC (hsec, szFull, sct, hcrnc) VALUES (1, 'Fonds Europe', 1, 1), (2, '*Cash*', 1, 1);
INSERT INTO SP (hsp, hsec, dt, dPrice) VALUES (1, 1, 38367.0, 101.5), (2, 1, 38384.0, NULL);
INSERT INTO PAY (hpay, szFull) VALUES (1, 'Jamais utilisé');
INSERT INTO TRN (htrn, hacct, dt, amt, hcat, frq, grftt, cFrqInst, hbillHead) VALUES
  (30, 1, 38384.0, -800000, NULL, 3, 0, 1.0, 1);
INSERT INTO BILL (hbill, st, frq, cFrqInst, dt, iinstNextUnpaid, dtMax, cInstMax, hbillHead, lHtrn) VALUES
  (1, 0, 3, 1.0, 38384.0, 1, 40179.0, -1, 1, 30), (2, 0, 3, 1.0, 38412.0, 2, 40179.0, -1, 1, 30);
)SQL";

// An investment transaction (act) of amt in the portfolio, with its cash side in account 1.
std::string AvecEspeces(int act, const char* amt) {
    // Row 10 is the investment transaction in portfolio 5, and row 11 is its cash side in account
    // 1; TRN_XFER links them. Both carry the same amt, and TRN_INV gives 2.0 shares at 100.0. With
    // amt -2000000, Money's cash account goes from 1000,00 to 800,00.
    return std::string("INSERT INTO TRN (htrn, hacct, hacctLink, dt, hsec, amt, frq, grftt, act) VALUES "
                       "(10, 5, 1, 38400.0, 1, ") + amt + ", -1, 0, " + std::to_string(act) + "), "
                       "(11, 1, NULL, 38400.0, NULL, " + amt + ", -1, 0, NULL);"
                       "INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES (10, 11);"
                       "INSERT INTO TRN_INV (htrn, dPrice, qty, amtCmn) VALUES (10, 100.0, 2.0, 0);";
}

// The same buy of 2 shares but with no linked cash row, so nothing moves account 1 in Money. The
// first test still expects 800,00 in the dossier, with an explanation naming the missing cash
// side.
const std::string kAchatSansEspeces =
    "INSERT INTO TRN (htrn, hacct, hacctLink, dt, hsec, amt, frq, grftt, act) VALUES "
    "(10, 5, 1, 38400.0, 1, -2000000, -1, 0, 1);"
    "INSERT INTO TRN_INV (htrn, dPrice, qty, amtCmn) VALUES (10, 100.0, 2.0, 0);";
// A scheduled transfer of 100,00 from account 1 to a savings account, due once (frq 0): Money
// counts neither template side, nor does the dossier.
const std::string kVirementModele =
    "INSERT INTO ACCT (hacct, at, szFull, amtOpen, hcrnc) VALUES (7, 0, 'Livret', 0, 1);"
    "INSERT INTO TRN (htrn, hacct, hacctLink, dt, amt, frq, grftt, cFrqInst, hbillHead) VALUES "
    "(40, 1, 7, 38384.0, -1000000, 0, 2, 1.0, 2), (41, 7, 1, 38384.0, 1000000, 0, 2, 1.0, 2);"
    "INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES (40, 41);"
    "INSERT INTO BILL (hbill, st, frq, cFrqInst, dt, iinstNextUnpaid, dtMax, cInstMax, hbillHead, lHtrn) VALUES "
    "(3, 0, 0, 1.0, 38384.0, 0, 40179.0, -1, 2, 40);";
// A plain expense of 30,00 (amounts are in ten-thousandths) from account 1, used wherever a test
// needs one ordinary transaction.
const std::string kDepense =
    "INSERT INTO TRN (htrn, hacct, dt, amt, hcat, frq, grftt) VALUES (20, 1, 38390.0, -300000, NULL, -1, 0);";

// Checks the counts section (index 2): a header plus fourteen kinds of eight fields each. For
// every kind, field 5 must be "0", field 1 must equal fields 2 + 3 + 4, and field 7 must not be
// empty. quoi only labels failures.
void ExpectComptagesEquilibres(RunControle& run, const std::string& quoi) {
    const auto sections = run.Csv();
    ASSERT_GE(sections.size(), 3u) << quoi;
    ASSERT_EQ(sections[2].size(), 15u) << quoi << ": a header and fourteen kinds";
    for (size_t i = 1; i < sections[2].size(); ++i) {
        const LigneCsv& g = sections[2][i];
        ASSERT_EQ(g.size(), 8u) << quoi;
        EXPECT_FALSE(g[7].empty()) << quoi << ": " << g[0] << " says what it counts";
        EXPECT_EQ(g[5], "0") << quoi << ": " << g[0] << " " << g[6];
        EXPECT_EQ(std::stoi(g[1]), std::stoi(g[2]) + std::stoi(g[3]) + std::stoi(g[4])) << quoi << ": " << g[0];
    }
}

// Each case runs a whole migration and reads one account's balance line. Fields 3 and 4 are the
// Money and dossier balances, 5 and 6 the difference and its explained part, and 7 the
// explanation. Even when the two sides disagree, the whole difference must be explained. Only the
// case where the option left operations out ends with reservations.
TEST(ControleMigration, EachDifferenceIsExplainedByWhatTheRunDid) {
    struct Cas {
        const char* quoi;
        std::string lignes;
        const char* compte;
        bool bOperTitres;
        const char* soldeMoney;
        const char* soldeFintrove;
        const char* explication;   // part of the explanation, empty for an identical account
        bool bReserve;             // the command line exits 1
    };
    // Worked case: the interest of +50,00 raises Money to 1050,00 while its rejection leaves the
    // dossier at 1000,00. The 50,00 gap must be explained by one rejected transaction.
    const Cas cas[] = {
        {"a buy and its cash side", AvecEspeces(1, "-2000000"), "Compte titres espèces", true, "800,00", "800,00", "", false},
        {"interest rejected (activity 4)", AvecEspeces(4, "500000"), "Compte titres espèces", true, "1050,00", "1000,00",
         "1 transaction(s) rejetée(s)", false},
        {"investment transactions left out by the option", AvecEspeces(1, "-2000000"), "Compte titres espèces", false, "800,00", "1000,00",
         "mouvement(s) de titres non repris à la demande", true},
        {"a buy Money books on no cash account", kAchatSansEspeces, "Compte titres espèces", true, "1000,00", "800,00",
         "sans mouvement d'espèces dans Money", false},
        {"a scheduled transfer due once", kVirementModele, "Livret", true, "0,00", "0,00", "", false},
    };
    for (const Cas& c : cas) {
        // Each case gets its own export and run; both fixtures delete their files at the end of
        // the iteration.
        ExportFixture fx(std::string(kBase) + c.lignes);
        RunControle run(fx.Path());
        // Set before Lance so the run sees it. With false, investment transactions are left out,
        // which must make ControleAReserves true.
        run.ctx.bImportOperTitres = c.bOperTitres;
        run.Lance();
        ASSERT_TRUE(run.ctx.bTrtOK) << c.quoi;
        const LigneCsv l = run.Solde(c.compte);
        // Kind and currency are "Banque" and "EUR" for every case here, since each account checked
        // is a euro bank account.
        ASSERT_EQ(l.size(), 8u) << c.quoi;
        EXPECT_EQ(l[1], "Banque");
        EXPECT_EQ(l[2], "EUR");
        EXPECT_EQ(l[3], c.soldeMoney) << c.quoi;
        EXPECT_EQ(l[4], c.soldeFintrove) << c.quoi;
        EXPECT_EQ(l[5], l[6]) << c.quoi << ": the whole difference is explained";
        EXPECT_NE(l[7].find(c.explication), std::string::npos) << c.quoi << ": " << l[7];
        EXPECT_EQ(l[7].find("inexpliqué"), std::string::npos) << c.quoi << ": " << l[7];
        EXPECT_EQ(ControleAReserves(run.ctx), c.bReserve) << c.quoi;
        EXPECT_EQ(run.ctx.controle.iNbEcartsInexpliques, 0) << c.quoi;
        // rfind with position 0 returning 0 means the summary starts with that prefix.
        EXPECT_EQ(run.ctx.sResumeControle.rfind("Contrôle des soldes : ", 0), 0u) << run.ctx.sResumeControle;
        ExpectComptagesEquilibres(run, c.quoi);
    }
}

// A Money loan keeps the template of its next payment as a split transaction without an
// account, whose lines are linked to rows of the loan and of an escrow account.
const std::string kModelePret =
    "INSERT INTO ACCT (hacct, at, szFull, amtOpen, hcrnc) VALUES (18, 6, 'Prêt maison', -1500000000, 1), "
    "(69, 3, 'Séquestre', 25000000, 1);"
    "INSERT INTO TRN (htrn, hacct, dt, amt, frq, grftt) VALUES (4, NULL, 38400.0, -19281100, -1, 16416), "
    "(5, NULL, 38400.0, -5682900, -1, 16450), (7, NULL, 38400.0, -11098200, -1, 16448), "
    "(1973, NULL, 38400.0, -2500000, -1, 16450), (6, 18, 38400.0, 5682900, -1, 16518), "
    "(1974, 69, 38400.0, 2500000, -1, 16390);"
    "INSERT INTO TRN_SPLIT (htrn, htrnParent, iSplit) VALUES (5, 4, 0), (7, 4, 1), (1973, 4, 2);"
    "INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES (6, 5), (1974, 1973);";
// A transfer of 100,00 to a savings account whose link Money lists twice.
const std::string kVirementDouble =
    "INSERT INTO ACCT (hacct, at, szFull, amtOpen, hcrnc) VALUES (7, 0, 'Livret', 0, 1);"
    "INSERT INTO TRN (htrn, hacct, hacctLink, dt, amt, frq, grftt) VALUES "
    "(40, 1, 7, 38384.0, -1000000, -1, 2), (41, 7, 1, 38384.0, 1000000, -1, 2);"
    "INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES (40, 41), (40, 41);";

// The fields of the row of kind genre in the counts section.
LigneCsv Comptage(const std::vector<SectionCsv>& sections, const std::string& genre) {
    // Returns an empty line when the kind is absent, so callers check the size before indexing
    // into it.
    for (const LigneCsv& l : sections.at(2))
        if (!l.empty() && l[0] == genre) return l;
    return {};
}

// Two ways rows could be counted twice: a loan's payment template that Money never posts, and a
// transfer link that TRN_XFER lists twice. In both cases the balances must be equal on the two
// sides with no explanation. The counts must place the extra rows under a rule or among the
// rejected, so every kind still adds up.
TEST(ControleMigration, RowsMoneyNeverPostedOrListsTwiceAreCountedOnce) {
    const std::string regle = "modèles d'échéances de prêt (transaction sans compte, que Money ne compte pas)";
    struct Attendu {
        const char* genre;
        const char* dansMoney;
        const char* reprises;
        const char* rejetees;
        std::string regles;   // the whole Règles field, or empty for no check
    };
    struct Cas {
        const char* quoi;
        std::string lignes;
        std::vector<std::pair<const char*, const char*>> soldes;   // account, its balance on both sides
        std::vector<Attendu> comptages;
    };
    // For the doubled link, Virements counts 2 in Money, 1 carried over and 1 rejected. That keeps
    // 2 = 1 + 1 + 0, as ExpectComptagesEquilibres requires.
    const Cas cas[] = {
        {"a loan payment template", kModelePret, {{"Prêt maison", "-150000,00"}, {"Séquestre", "2500,00"}},
         {{"Lignes de ventilation", "3", "0", "0", regle + " : 3"}, {"Virements", "2", "0", "0", regle + " : 2"},
          {"Transactions", "4", "1", "0", ""}}},
        {"a transfer link listed twice", kVirementDouble, {{"Livret", "100,00"}, {"Compte titres espèces", "900,00"}},
         {{"Virements", "2", "1", "1", ""}, {"Transactions", "3", "3", "0", ""}}},
    };
    for (const Cas& c : cas) {
        ExportFixture fx(std::string(kBase) + c.lignes);
        RunControle run(fx.Path());
        run.Lance();
        ASSERT_TRUE(run.ctx.bTrtOK) << c.quoi;
        for (const auto& [compte, solde] : c.soldes) {
            const LigneCsv l = run.Solde(compte);
            ASSERT_EQ(l.size(), 8u) << c.quoi << ": " << compte;
            EXPECT_EQ(l[3], solde) << c.quoi << ": " << compte;
            EXPECT_EQ(l[4], solde) << c.quoi << ": " << compte;
            EXPECT_EQ(l[7], "") << c.quoi << ": " << compte;
        }
        const auto sections = run.Csv();
        for (const Attendu& a : c.comptages) {
            const LigneCsv g = Comptage(sections, a.genre);
            ASSERT_EQ(g.size(), 8u) << c.quoi << ": " << a.genre;
            EXPECT_EQ(g[1], a.dansMoney) << c.quoi << ": " << a.genre;
            EXPECT_EQ(g[2], a.reprises) << c.quoi << ": " << a.genre;
            EXPECT_EQ(g[3], a.rejetees) << c.quoi << ": " << a.genre;
            // An empty regles skips the comparison of field 6 for that kind.
            if (!a.regles.empty()) {
                EXPECT_EQ(g[6], a.regles) << c.quoi << ": " << a.genre;
            }
        }
        EXPECT_EQ(run.ctx.controle.iNbEcartsInexpliques, 0) << c.quoi << "\n" << run.ctx.sResumeControle;
        EXPECT_FALSE(ControleAReserves(run.ctx)) << c.quoi << "\n" << run.ctx.sResumeControle;
        ExpectComptagesEquilibres(run, c.quoi);
    }
    // The template's own three rows (the transaction without an account and the two rows its
    // lines are linked to) are under the same rule as its lines and links.
    ExportFixture fx(std::string(kBase) + kModelePret);
    RunControle run(fx.Path());
    run.Lance();
    EXPECT_NE(Comptage(run.Csv(), "Transactions")[6].find(regle + " : 3"), std::string::npos);
}

// Holdings set against Money operation by operation, with the part the run explains, under the
// names of the portfolio and the security whatever the import options.
TEST(ControleMigration, HoldingsDifferencesAreExplained) {
    // Each case runs the same buy, or a reinvestment, under a pair of option values. The holdings
    // section (index 1) must hold exactly one line of seven fields: Money's 2 shares in field 2,
    // the dossier's count in field 3, and fields 4 and 5 (difference and explained part) equal.
    struct Cas {
        const char* quoi;
        std::string lignes;
        bool bTitres;
        bool bOperTitres;
        const char* fintrove;
        const char* explique;
        const char* explication;
    };
    // Worked case: a rejected reinvestment leaves Money at 2 and the dossier at 0. The gap 0 - 2 =
    // -2 is then explained entirely by one rejected operation, with the sign QuantitesTitres
    // computes.
    const Cas cas[] = {
        {"a buy carried over", AvecEspeces(1, "-2000000"), true, true, "2", "0", ""},
        {"a reinvestment (activity 15) rejected", AvecEspeces(15, "500000"), true, true, "0", "-2",
         "1 opération(s) rejetée(s), voir le compte rendu : -2"},
        {"--no-oper-titres", AvecEspeces(1, "-2000000"), true, false, "0", "-2", "1 opération(s) non reprise(s) à la demande"},
        {"--no-titres", AvecEspeces(1, "-2000000"), false, false, "0", "-2", "1 opération(s) non reprise(s) à la demande"},
    };
    for (const Cas& c : cas) {
        ExportFixture fx(std::string(kBase) + c.lignes);
        RunControle run(fx.Path());
        run.ctx.bImportTitres = c.bTitres;
        run.ctx.bImportOperTitres = c.bOperTitres;
        run.Lance();
        ASSERT_TRUE(run.ctx.bTrtOK) << c.quoi;
        const auto sections = run.Csv();
        // The header of the holdings section has seven fields, like each of its lines.
        ASSERT_EQ(sections.at(1).at(0).size(), 7u) << c.quoi;
        ASSERT_EQ(sections[1].size(), 2u) << c.quoi;
        const LigneCsv& q = sections[1][1];
        ASSERT_EQ(q.size(), 7u) << c.quoi;
        EXPECT_EQ(q[0], "Portefeuille") << c.quoi;
        EXPECT_EQ(q[1], "Fonds Europe") << c.quoi;
        EXPECT_EQ(q[2], "2") << c.quoi;
        EXPECT_EQ(q[3], c.fintrove) << c.quoi;
        EXPECT_EQ(q[5], c.explique) << c.quoi;
        EXPECT_EQ(q[4], q[5]) << c.quoi << ": the whole difference is explained";
        // Only the start of the explanation is compared; in the option cases the text goes on with
        // the summed share gap.
        EXPECT_EQ(q[6].rfind(c.explication, 0), 0u) << c.quoi << ": " << q[6];
        EXPECT_EQ(run.ctx.controle.iNbQuantitesInexpliquees, 0) << c.quoi;
        // The cash side goes with its operation: never "carried with it" when it was not.
        const LigneCsv t = Comptage(sections, "Transactions");
        // The cash side is described as carried with its operation only when both options are on
        // and the buy reached the dossier with its 2 shares.
        EXPECT_EQ(t[6].find("reprises avec l'opération") != std::string::npos, c.bOperTitres && c.bTitres &&
                                                                                 std::string(c.fintrove) == "2")
            << c.quoi << ": " << t[6];
        ExpectComptagesEquilibres(run, c.quoi);
    }
}

// The aLaPompe hook is called while the run goes on. It acts once, at the status "Préparation pour
// une première utilisation...": it edits the dossier's Ecri row 20 and then sets change so later
// calls do nothing.
TEST(ControleMigration, ADossierChangedBehindTheRunsBackLeavesAnUnexplainedDifference) {
    ExportFixture fx(std::string(kBase) + kDepense);
    RunControle run(fx.Path());
    bool change = false;
    // Once the account totals are written, someone turns the 30,00 expense into 40,00.
    run.view.aLaPompe = [&](ScriptedView& v) {
        if (change || v.DernierStatut() != "Préparation pour une première utilisation...")
            return;
        auto ecri = OuvreTableDossier("Ecri");
        // If the row is not found, the hook returns without setting change, and the
        // ASSERT_TRUE(change) below fails the test.
        if (!ecri->FindKey({TFVDVariant::Int32(20)})) return;
        ModifieLigne(*ecri, [&] { ecri->FieldByName("Mt").SetAsFloat(40.0); });
        change = true;
    };
    run.Lance();
    ASSERT_TRUE(run.ctx.bTrtOK);
    ASSERT_TRUE(change);
    const LigneCsv l = run.Solde("Compte titres espèces");
    ASSERT_EQ(l.size(), 8u);
    // Money: 1000,00 - 30,00 = 970,00. Dossier after the edit: 1000,00 - 40,00 = 960,00. The
    // difference is 960 - 970 = -10,00, and none of it is explained.
    EXPECT_EQ(l[3], "970,00");
    EXPECT_EQ(l[4], "960,00");
    EXPECT_EQ(l[5], "-10,00");
    EXPECT_EQ(l[6], "0,00");
    EXPECT_NE(l[7].find("écart inexpliqué : -10,00"), std::string::npos) << l[7];
    EXPECT_EQ(run.ctx.controle.iNbEcartsInexpliques, 1);
    EXPECT_TRUE(ControleAReserves(run.ctx));
    EXPECT_NE(run.ctx.sResumeControle.find("0 compte identique, 0 écart expliqué, 1 écart inexpliqué"),
              std::string::npos)
        << run.ctx.sResumeControle;
    // The balance the summary lists is the one the closing state shows as a table row.
    ASSERT_EQ(run.ctx.controle.vSoldesResume.size(), 1u);
    EXPECT_EQ(run.ctx.controle.vSoldesResume[0].sCompte, "Compte titres espèces");
    // -100000 is -10,00 in the ten-thousandths unit, in which 10000000 reads 1000,00.
    EXPECT_EQ(run.ctx.controle.vSoldesResume[0].Inexplique(), -100000);
    EXPECT_NE(run.ctx.sResumeControle.find("\n  Compte titres espèces (EUR) : écart -10,00, dont inexpliqué -10,00\n"),
              std::string::npos)
        << run.ctx.sResumeControle;
}

// Puts the security in dollars with no USD rate in the export. The test then checks the csv's
// byte-order mark, its header line ending in CRLF, the four sections, and the made-up rate listed
// at 1.
TEST(ControleMigration, RulesAndMadeUpRatesAreNamedAndTheCsvReadsInASpreadsheet) {
    // A security in dollars while nothing else is: the run adds USD at 1 to the euro.
    ExportFixture fx(std::string(kBase) + kDepense + "UPDATE SEC SET hcrnc = 2 WHERE hsec = 1;");
    RunControle run(fx.Path());
    run.Lance();
    ASSERT_TRUE(run.ctx.bTrtOK);
    bool bom = false;
    const auto sections = LitCsv(run.ctx.sNomFicControle, &bom);
    EXPECT_TRUE(bom);
    EXPECT_EQ(run.ctx.sNomFicControle, NomFicControlePour(run.sDossier));
    // substr(3, ...) skips the three-byte mark and takes the header plus its two line-end bytes.
    EXPECT_EQ(LitFichier(run.ctx.sNomFicControle).substr(3, std::string(kEnTeteSoldes).size() + 2),
              std::string(kEnTeteSoldes) + "\r\n");
    ASSERT_EQ(sections.size(), 4u);
    // The header plus two rate lines, one in each direction.
    ASSERT_EQ(sections[3].size(), 3u) << "USD to EUR and back";
    EXPECT_EQ(sections[3][1][0], "USD");
    EXPECT_EQ(sections[3][1][1], "EUR");
    EXPECT_EQ(sections[3][1][2], "1");
    EXPECT_NE(sections[3][1][4].find("corrigez-le dans Fintrove"), std::string::npos);
    EXPECT_NE(run.ctx.sResumeControle.find("Taux de change inventés faute de taux dans Money : 2 ; 2 pour des "
                                           "devises utilisées, à corriger dans Fintrove : USD\n"),
              std::string::npos)
        << run.ctx.sResumeControle;
    EXPECT_TRUE(ControleAReserves(run.ctx)) << "a made-up rate in use is for the user to set";

    // Rows left out by a rule are counted under the rule's name.
    std::map<std::string, LigneCsv> genres;
    // Keyed by the kind's name; if a kind appeared twice, its last line would win.
    for (const auto& g : sections[2]) genres[g[0]] = g;
    const std::pair<const char*, const char*> regles[] = {
        {"Tiers", "tiers qu'aucune transaction n'utilise : 1"},
        {"Cours", "cours sans valeur : 1"},
        {"Titres", "*CASH*"},
        {"Échéances", "occurrences passées d'une série d'échéances (seule la dernière est reprise) : 1"},
    };
    for (const auto& [genre, regle] : regles) {
        ASSERT_EQ(genres.count(genre), 1u) << genre;
        EXPECT_NE(genres[genre][6].find(regle), std::string::npos) << genre << ": " << genres[genre][6];
    }
    // Two transactions in Money, and both are carried over.
    EXPECT_EQ(genres["Transactions"][1], "2");
    EXPECT_EQ(genres["Transactions"][2], "2");
    ExpectComptagesEquilibres(run, "rules");
    const LigneCsv l = run.Solde("Compte titres espèces");
    EXPECT_EQ(l[3], "970,00");
    EXPECT_EQ(l[5], "0,00");
}

// The only rate is between GBP and JPY, so their rates to the euro are made up. The summary gives
// the number of made-up rates in a single line without naming the currencies, and no reservation
// follows.
TEST(ControleMigration, RatesMadeUpForCurrenciesNobodyUsesAreOneLineAndNoWarning) {
    // Pounds and yens, used only by a rate between them: the run makes up their rates to the
    // euro, which no account, security or transaction needs.
    ExportFixture fx(std::string(kBase) + kDepense +
                     "INSERT INTO CRNC (hcrnc, szName, szIsoCode, fHidden) VALUES (3, 'Livre', 'GBP', 0), "
                     "(4, 'Yen', 'JPY', 0);"
                     "INSERT INTO CRNC_EXCHG (hcrncFrom, hcrncTo, rate, dt, fHist) VALUES (3, 4, 150.0, 38367.5, 0);");
    RunControle run(fx.Path());
    run.Lance();
    ASSERT_TRUE(run.ctx.bTrtOK);
    const auto sections = run.Csv();
    ASSERT_EQ(sections.size(), 4u);
    // Rows of section 3 minus its header; the summary line must quote this same count.
    const size_t nbTaux = sections[3].size() - 1;
    EXPECT_GE(nbTaux, 4u) << "GBP and JPY to the euro and back, all listed in the csv";
    EXPECT_NE(run.ctx.sResumeControle.find("Taux de change inventés faute de taux dans Money : " + std::to_string(nbTaux) +
                                           " pour des devises qu'aucun compte, titre ni transaction n'utilise\n"),
              std::string::npos)
        << run.ctx.sResumeControle;
    EXPECT_EQ(run.ctx.sResumeControle.find("GBP"), std::string::npos) << "one line, no list";
    EXPECT_FALSE(ControleAReserves(run.ctx));
}

// A directory created under the csv's name makes the write fail. The run must still succeed, leave
// sNomFicControle empty, report the failure in the summary and leave no .part file.
TEST(ControleMigration, ACsvThatCannotBeWrittenIsToldAndTheRunStillSucceeds) {
    ExportFixture fx(std::string(kBase) + kDepense);
    RunControle run(fx.Path());
    const std::string csv = NomFicControlePour(run.sDossier);
    std::filesystem::create_directories(csv + "/occupé");   // a folder holds the name
    run.Lance();
    EXPECT_TRUE(run.ctx.bTrtOK);
    EXPECT_TRUE(run.ctx.sNomFicControle.empty());
    EXPECT_NE(run.ctx.sResumeControle.find("Impossible d'écrire le fichier de contrôle " + csv), std::string::npos)
        << run.ctx.sResumeControle;
    EXPECT_FALSE(std::filesystem::exists(csv + ".part")) << "no half-written file is left";
    EXPECT_TRUE(std::filesystem::is_directory(csv + "/occupé")) << "what held the name is untouched";
    // The fixture's destructor uses std::filesystem::remove, which does not delete a non-empty
    // directory, so the test removes it here.
    std::filesystem::remove_all(csv);
}

// The C library's numeric locale for one test, put back afterwards.
class LocaleNumerique {
public:
    // Saves the current LC_NUMERIC name into a std::string before switching, because setlocale's
    // returned buffer can change on the next call. A null return means the named locale is
    // missing, and Active reports that.
    explicit LocaleNumerique(const char* name) : FAvant(std::setlocale(LC_NUMERIC, nullptr)) {
        FActive = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    // Restores the saved locale even when the switch failed.
    ~LocaleNumerique() { std::setlocale(LC_NUMERIC, FAvant.c_str()); }
    bool Active() const { return FActive; }

private:
    std::string FAvant;
    bool FActive = false;
};

// A number as a French spreadsheet reads it: digits, a minus sign and one decimal comma, and
// nothing else.
std::optional<double> LitNombreFrancais(std::string texte) {
    // A dot anywhere rejects the text, so a number written with a decimal point fails. The one
    // comma then becomes a dot for from_chars, which ignores the locale.
    if (texte.find('.') != std::string::npos) return std::nullopt;
    std::replace(texte.begin(), texte.end(), ',', '.');
    double v = 0;
    const auto r = std::from_chars(texte.data(), texte.data() + texte.size(), v);
    // Rejects a partial parse, empty text, and a trailing separator such as "12,".
    if (r.ec != std::errc() || r.ptr != texte.data() + texte.size() || texte.empty() || texte.back() == '.')
        return std::nullopt;
    return v;
}

// Switches the C library to French number formatting, which this test proves by printing 1.5 as
// "1,5". Every numeric field of the four sections must still read as a French number. The summary
// must contain no digit followed by a comma that is not followed by a digit.
TEST(ControleMigration, NumbersAreTheSameUnderFrenchSettings) {
#ifdef _WIN32
    GTEST_SKIP() << "sets the C library's locale by its POSIX name (fr_FR.UTF-8)";
#endif
    LocaleNumerique fr("fr_FR.UTF-8");
    ASSERT_TRUE(fr.Active()) << "the locale fr_FR.UTF-8 is missing (scripts/deps.sh generates it)";
    char virgule[8];
    std::snprintf(virgule, sizeof virgule, "%.1f", 1.5);
    ASSERT_STREQ(virgule, "1,5") << "the C library formats with a comma now";
    // A buy of 2 shares of a security in dollars (a made-up rate of 1), an expense of 12,3456.
    ExportFixture fx(std::string(kBase) + AvecEspeces(1, "-2000000") + "UPDATE SEC SET hcrnc = 2 WHERE hsec = 1;" +
                     "INSERT INTO TRN (htrn, hacct, dt, amt, frq, grftt) VALUES (20, 1, 38390.0, -123456, -1, 0);");
    RunControle run(fx.Path());
    run.Lance();
    ASSERT_TRUE(run.ctx.bTrtOK);
    const auto sections = run.Csv();
    ASSERT_EQ(sections.size(), 4u);
    struct Colonnes {
        size_t section;
        size_t premiere, derniere;
    };
    int nombres = 0;
    // Numeric column ranges by section: balances 3 to 6, holdings 2 to 5, counts 1 to 5, rates
    // field 2 only.
    for (const Colonnes& c : {Colonnes{0, 3, 6}, Colonnes{1, 2, 5}, Colonnes{2, 1, 5}, Colonnes{3, 2, 2}}) {
        for (size_t i = 1; i < sections[c.section].size(); ++i) {
            for (size_t k = c.premiere; k <= c.derniere; ++k) {
                const std::string& champ = sections[c.section][i].at(k);
                EXPECT_TRUE(LitNombreFrancais(champ).has_value()) << "section " << c.section << ": " << champ;
                ++nombres;
            }
        }
    }
    // Guards against the loops passing only because the sections are nearly empty.
    EXPECT_GT(nombres, 50);
    const LigneCsv l = run.Solde("Compte titres espèces");
    EXPECT_EQ(LitNombreFrancais(l.at(3)), 787.65) << l[3];   // 1000 - 200 - 12,3456, two decimals
    EXPECT_EQ(LitNombreFrancais(l.at(4)), 787.65) << l[4];
    EXPECT_EQ(LitNombreFrancais(sections[1].at(1).at(2)), 2.0);
    EXPECT_EQ(LitNombreFrancais(sections[3].at(1).at(2)), 1.0);
    EXPECT_FALSE(std::regex_search(run.ctx.sResumeControle, std::regex("[0-9],([^0-9]|$)"))) << run.ctx.sResumeControle;
}

// Amounts are in ten-thousandths and are rounded to cents, half away from zero. For example,
// -455050 is -45,505 and reads -45,51, and 50 reads 0,01. Both 49 and -49 read 0,00, with no minus
// sign. NombreControle drops trailing zeros and shows 1e-7 as 0.
TEST(ControleMigration, FieldsAndAmountsAsASpreadsheetReadsThem) {
    const std::pair<int64_t, const char*> montants[] = {
        {-455000, "-45,50"}, {-455050, "-45,51"}, {-41744453993, "-4174445,40"}, {49, "0,00"}, {-49, "0,00"},
        {50, "0,01"}, {0, "0,00"}, {10000000, "1000,00"}};
    for (const auto& [v, texte] : montants) EXPECT_EQ(MontantControle(v), texte) << v;
    const std::pair<double, const char*> nombres[] = {
        {45.0, "45"}, {1.0, "1"}, {0.8412, "0,8412"}, {-110.25, "-110,25"}, {1e-7, "0"}, {-1e-9, "0"}, {0.0, "0"}};
    for (const auto& [v, texte] : nombres) EXPECT_EQ(NombreControle(v), texte) << v;

    // A field is quoted when it contains ';' or '"', with inner quotes doubled; plain text stays
    // bare.
    EXPECT_EQ(ChampCsv("Compte; joint"), "\"Compte; joint\"");
    EXPECT_EQ(ChampCsv("Le \"bon\""), "\"Le \"\"bon\"\"\"");
    EXPECT_EQ(ChampCsv("Livret A"), "Livret A");
    EXPECT_EQ(DateControle(38717.75), "31/12/2005");
    // Compared as paths: Windows may join with its own separator.
    EXPECT_EQ(std::filesystem::path(NomFicControlePour("/d/Mes comptes.fvd")), std::filesystem::path("/d/Mes comptes_controle.csv"));
}

// Whole runs of the demo and of the household export: nothing unexplained.
TEST(ControleMigration, DemoAndHouseholdAreIdenticalOrExplained) {
    // Builds a demo database from the repository's SQL files. Both it and the household export are
    // then run with both investment options on and off. With the options off, at least one account
    // must be marked as changed by the option, and nothing may stay unexplained either way.
    const std::string demo = std::string(FVD_SOURCE_DIR) + "/data/demo/";
    const std::string demoDb = CheminTemporaire("demo.db");
    ConstruitBaseExportee({demo + "schema.sql", demo + "demo.sql"}, demoDb);
    ExportFixture menage(kLignesMenage);
    for (const std::string& exportPath : {demoDb, menage.Path()}) {
        for (bool titres : {true, false}) {
            RunControle run(exportPath);
            // The chained assignment sets both options to the same value.
            run.ctx.bImportTitres = run.ctx.bImportOperTitres = titres;
            run.Lance();
            ASSERT_TRUE(run.ctx.bTrtOK) << exportPath;
            EXPECT_EQ(run.ctx.controle.iNbEcartsInexpliques, 0) << run.ctx.sResumeControle;
            EXPECT_GT(run.ctx.controle.iNbComptesIdentiques, 0) << run.ctx.sResumeControle;
            EXPECT_EQ(run.ctx.controle.iNbComptesModifiesParOption > 0, !titres) << run.ctx.sResumeControle;
            ExpectComptagesEquilibres(run, exportPath + (titres ? "" : " --no-titres"));
            // The closing state's counts are the csv's, kind by kind.
            const auto comptages = run.Csv().at(2);
            const BilanMigration bilan = BilanDuRun(run.ctx);
            // The closing state has one entry per count line of the csv, header excluded, in the
            // same order. Each entry's iNombre must equal field 2, and its description must
            // contain field 7.
            ASSERT_EQ(bilan.vComptes.size() + 1, comptages.size());
            for (size_t i = 0; i < bilan.vComptes.size(); ++i) {
                EXPECT_EQ(bilan.vComptes[i].iNombre, std::stoi(comptages[i + 1][2])) << comptages[i + 1][0];
                EXPECT_NE(bilan.vComptes[i].sCeQuiEstCompte.find(comptages[i + 1][7]), std::string::npos);
            }
        }
    }
    std::filesystem::remove(demoDb);
}

// The three Money samples through the converter: nothing unexplained either.
TEST(ControleMigration, MoneySamplesAreIdenticalOrExplained) {
    // The test is skipped, not failed, when the converter or the sample files are absent. The
    // second sample is opened with its password.
    const std::string dir = std::string(FVD_SHARED_DIR) + "/fixtures/";
    if (!std::filesystem::exists(CheminConvertisseur())) GTEST_SKIP() << "mnyexport not built beside the tests";
    if (!std::filesystem::exists(dir + "sunset01.mny")) GTEST_SKIP() << "Money sample files not found; test skipped";
    const std::pair<const char*, const char*> fichiers[] = {
        {"money2002.mny", ""}, {"money2004-pwd.mny", "123@abc!"}, {"sunset01.mny", ""}};
    for (const auto& [fichier, mdp] : fichiers) {
        RunControle run("");
        run.ctx.sNomFicMNY = dir + fichier;
        run.ctx.sMdpMoney = mdp;
        run.Lance();
        ASSERT_TRUE(run.ctx.bTrtOK) << fichier;
        EXPECT_EQ(run.ctx.controle.iNbEcartsInexpliques, 0) << fichier << "\n" << run.ctx.sResumeControle;
        ExpectComptagesEquilibres(run, fichier);
        // Each summary is printed to the test output so it can be read.
        std::cout << "[ " << fichier << " ]\n" << run.ctx.sResumeControle;
    }
}

}  // namespace
}  // namespace fvd::test
