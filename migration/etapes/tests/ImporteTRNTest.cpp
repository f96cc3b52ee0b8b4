// The transaction stage fills Ecri and Ventil by the row rules, rejects
// duplicates, and stops cleanly on cancel or a missing rate.
#include <gtest/gtest.h>

#include <string>

#include "migration/etapes/Echeance.h"
#include "migration/etapes/EcritVentil.h"
#include "migration/contexte/VueMigration.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/tests/TransactionsFixture.h"

namespace fvd {
namespace {

using test::Contient;
using test::J;
using test::TransactionsFixture;

TEST(ImporteTRN, OrdinaryTransactionsFillEcriByTheRowRules) {
    // Amounts are ten-thousandths; 38367 is 15 January 2005.
    TransactionsFixture f(R"SQL(
INSERT INTO TRN (htrn, hacct, dt, cs, amt, hcat, grftt, szId, mMemo, lHcrncUser, lHpay, frq) VALUES
  (10, 1, 38367.6, 2, -455000, 5, 0, '0123', '  Pain  ', 1, 1, -1),
  (11, 1, 38367, 0, 1000000, NULL, 0, '1 Virement ', NULL, 1, NULL, -1),
  (12, 1, 38367, 0, 0, 6, 0, 'X', NULL, 1, 2, -1),
  (13, 2, 38367, 0, -1000000, 5, 0, NULL, NULL, 2, NULL, -1),
  (14, 1, 38367, 3, -10000, 0, 256, NULL, NULL, 1, NULL, -1),
  (15, 1, 38367, 0, -10000, 5, 262144, NULL, NULL, 1, NULL, -1),
  (16, 3, 38367, 0, 250000, NULL, 0, NULL, NULL, 4, NULL, NULL),
  (17, 20, 38367, 0, 1250000, 5, 0, NULL, NULL, 5, NULL, -1),
  (18, 21, 38367, 0, -10000, 5, 0, NULL, NULL, 6, NULL, -1);
)SQL");
    // 125 × 0.181299 is 22.662375 in decimal, a little less as doubles compute it.
    f.AjouteCompte(20, "CHF");
    // The CHF rate is dated 38000, before the transaction day 38367, and it converts 17's 125 CHF.
    f.AjouteTaux("CHF", "EUR", 38000, 0.181299);
    f.AjouteCompte(21, "GBP");
    // A zero GBP rate makes 18's Mtdvd zero, written as "0", not "-0".
    f.AjouteTaux("GBP", "EUR", 38000, 0.0);
    // Eight of the nine rows are written. Row 15 carries grftt 262144 (0x40000) and is skipped.
    EXPECT_EQ(ImporteTRN(f.ctx, f.view, *f.ctx.adocSrce), 8);

    auto ecri = f.Ecri();
    ASSERT_EQ(ecri.size(), 8u);
    EXPECT_EQ(ecri.count(15), 0u) << "flag 0x40000 leaves the row out";
    struct Case {
        int code;
        const char *sens, *mt, *mtdvd, *devise, *etat, *dtpoint, *numchq, *paimnt, *tiers, *codeTiers, *nature,
            *nrventil, *ventil;
    };
    const std::string jour = J(2005, 1, 15);
    // Mt is unsigned and Sens gives the direction, while Mtdvd is signed in the dossier currency;
    // for 10, -455000 ten-thousandths gives D, 45.5 and -45.5. For 10, szId "0123" gives cheque
    // number 123 and Chèque, and "1 Virement " gives Virement with no number. Nrventil counts the
    // split lines written and Ventil holds the split code.
    const Case cases[] = {
        {10, "D", "45.5", "-45.5", "EUR", "E", "x", "123", "Chèque", "Boulangerie Martin", "1", "Pain", "1", "1"},
        {11, "C", "100", "100", "EUR", "E", "", "", "Virement", "", "", "", "0", "0"},
        {12, "C", "0", "0", "EUR", "E", "", "", "", "   ", "2", "", "0", "0"},
        {13, "D", "100", "-80", "USD", "E", "", "", "", "", "", "", "1", "3"},
        {14, "D", "1", "-1", "EUR", "A", "", "", "", "", "", "", "0", "0"},
        {16, "C", "25", "25", "EUR", "E", "", "", "", "", "", "", "0", "0"},
        {17, "C", "125", "22.66237", "CHF", "E", "", "", "", "", "", "", "1", "5"},
        {18, "D", "1", "0", "GBP", "E", "", "", "", "", "", "", "1", "6"},   // no negative zero
    };
    for (const auto& c : cases) {
        auto& e = ecri[c.code];
        SCOPED_TRACE(c.code);
        // Nr is the Money transaction handle, and both dates drop the time of day, such as 10's
        // .6.
        EXPECT_EQ(e["Nr"], std::to_string(c.code));
        EXPECT_EQ(e["Dt"], jour);
        EXPECT_EQ(e["Dtdeb"], jour);
        EXPECT_EQ(e["Genre"], "O");
        EXPECT_EQ(e["Type"], "N");
        EXPECT_EQ(e["Sens"], c.sens);
        EXPECT_EQ(e["Mt"], c.mt);
        EXPECT_EQ(e["Mtdvd"], c.mtdvd);
        EXPECT_EQ(e["Devise"], c.devise);
        EXPECT_EQ(e["Etat"], c.etat);
        // Only cs 2 (10) gets a cleared date. cs 3 (14) gives state A without one.
        EXPECT_EQ(e["Dtpoint"], std::string(c.dtpoint) == "x" ? jour : "");
        EXPECT_EQ(e["Numchq"], c.numchq);
        EXPECT_EQ(e["Paimnt"], c.paimnt);
        EXPECT_EQ(e["Tiers"], c.tiers);
        EXPECT_EQ(e["CodeTiers"], c.codeTiers);
        EXPECT_EQ(e["Nature"], c.nature);
        EXPECT_EQ(e["Nrventil"], c.nrventil);
        EXPECT_EQ(e["Ventil"], c.ventil);
    }
    // Cpte carries the Money account handle of 16.
    EXPECT_EQ(ecri[16]["Cpte"], "3");

    // 10 takes split code 1, 12 (category, amount 0) uses code 2 up without a line, 13 takes 3,
    // 14 (category 0) uses 4 up; 11 and 16 have no category and use none; 17 and 18 take 5 and 6.
    const auto ventil = f.Lignes("Ventil");
    // Each entry reads Code/Nr/Rubrique/Sens/Mt/Mtdvd/Nature/Classe. No classification is chosen
    // here, so Classe is empty.
    const char* attendusVentil[] = {"1/1/5/D/45.5/-45.5/Pain/", "3/1/5/D/100/-80//", "5/1/5/C/125/22.66237//",
                                    "6/1/5/D/1/0//"};
    ASSERT_EQ(ventil.size(), std::size(attendusVentil));
    for (size_t i = 0; i < ventil.size(); ++i) {
        const auto& v = ventil[i];
        EXPECT_EQ(v.at("Code") + "/" + v.at("Nr") + "/" + v.at("Rubrique") + "/" + v.at("Sens") + "/" + v.at("Mt") +
                      "/" + v.at("Mtdvd") + "/" + v.at("Nature") + "/" + v.at("Classe"),
                  attendusVentil[i]);
    }
    // The split counter reached 6 with four lines written, because codes 2 and 4 were used up
    // without a line.
    EXPECT_EQ(f.ctx.iDerCodeVentil, 6);
    // The transaction counter is the highest Nr written, 18.
    EXPECT_EQ(f.ctx.iDerCodeEcri, 18);

    // The account missing from the dossier: a warning naming the Money currency handle.
    EXPECT_EQ(f.ctx.iNbWarnings, 1);
    EXPECT_EQ(f.ctx.iNbRejets, 0);
    const auto rapport = f.Rapport();
    EXPECT_TRUE(Contient(rapport, "Avertissement transaction (16) pour Code devise 4 non trouvé, EUR forcé"));
    EXPECT_EQ(rapport.back(), "8 transactions importées");
    ASSERT_EQ(f.view.statuts.size(), 9u) << "one status per row read, skipped rows included";
    // Each status shows the transactions written before the row being read: 0 before 10, and 7
    // before 18 (10 to 14, 16 and 17).
    EXPECT_EQ(f.view.statuts[0], "Récupération des opérations: 0 opérations");
    EXPECT_EQ(f.view.statuts[8], "Récupération des opérations: 7 opérations");
    // The hourglass count is back to 0.
    EXPECT_EQ(f.view.sablier, 0);
    EXPECT_EQ(f.ComposantsOuverts(), 0u) << "every table closed";
}

TEST(ImporteTRN, SplitLinesTransferLinesAndClasses) {
    // 30 is split in three lines: a category line with a class, a transfer of 300 to account 12
    // without category (loan capital) and a line of 0.
    TransactionsFixture f(R"SQL(
INSERT INTO TRN (htrn, hacct, hacctLink, dt, cs, amt, hcat, grftt, szId, mMemo, lHpay, frq, lHcls1) VALUES
  (30, 1, NULL, 38367, 2, -5000000, NULL, 0, '0777', 'Echéance prêt', 1, -1, 0),
  (31, 1, NULL, 38367, 0, -2000000, 5, 0, NULL, ' Intérêts ', NULL, -1, 9),
  (32, 1, 12, 38367, 0, -3000000, NULL, 2, NULL, 'Capital', NULL, -1, 9),
  (33, 1, NULL, 38367, 0, 0, 6, 0, NULL, 'Rien', NULL, -1, 9),
  (34, 1, NULL, 38367, 0, 120000, 8, 0, NULL, NULL, NULL, -1, 4),
  (35, 1, 7, 38367, 0, 0, NULL, 2, NULL, 'Nul', NULL, -1, 0);
INSERT INTO TRN_SPLIT (htrn, htrnParent, iSplit) VALUES (33, 30, 3), (31, 30, 1), (32, 30, 2), (35, 30, 4);
)SQL");
    // Classes come from lHcls1 values of classification 1, and category 900 takes loan capital.
    f.ctx.hctClasse = 1;
    f.ctx.sChpClasse = "lHcls1";
    f.ctx.iRubCapital = 900;
    EXPECT_EQ(ImporteTRN(f.ctx, f.view, *f.ctx.adocSrce), 4);

    auto ecri = f.Ecri();
    ASSERT_EQ(ecri.size(), 4u);
    auto& parent = ecri[30];
    EXPECT_EQ(parent["Sens"] + parent["Mt"] + "/" + parent["Mtdvd"], "D500/-500");
    EXPECT_EQ(parent["Nrventil"] + "/" + parent["Ventil"], "2/1");
    // Counterparts take the line's amount with the opposite sign; a line of 0 is a debit.
    const struct { int code; const char *cpte, *sensMtMtdvd, *nature; } contreparties[] = {
        {32, "12", "C300/300", "Capital"},
        {35, "7", "D0/0", "Nul"},
    };
    for (const auto& a : contreparties) {
        auto& c = ecri[a.code];
        SCOPED_TRACE(a.code);
        // A counterpart is booked on the linked account, hacctLink.
        EXPECT_EQ(c["Cpte"], a.cpte);
        EXPECT_EQ(c["Sens"] + c["Mt"] + "/" + c["Mtdvd"], a.sensMtMtdvd);
        EXPECT_EQ(c["Nrventil"] + "/" + c["Ventil"], "0/0");
        EXPECT_EQ(c["Nature"], a.nature);
    }
    auto& contrepartie = ecri[32];
    // Taken from the parent: payee, cheque number, cleared state.
    EXPECT_EQ(contrepartie["Tiers"] + "/" + contrepartie["Numchq"] + "/" + contrepartie["Dtpoint"],
              "Boulangerie Martin/777/" + J(2005, 1, 15));
    // Row 34 takes split code 2, right after the parent's 1.
    EXPECT_EQ(ecri[34]["Ventil"], "2");

    struct Attendu { const char *code, *nr, *rubrique, *sens, *mt, *classe, *nature; };
    const Attendu attendus[] = {
        {"1", "1", "5", "D", "200", "9", "Intérêts"},
        {"1", "2", "900", "D", "300", "", "Capital"},   // capital: no class even when the line has one
        {"2", "1", "8", "C", "12", "4", ""},
    };
    const auto ventil = f.Lignes("Ventil");
    ASSERT_EQ(ventil.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto& a = attendus[i];
        const auto& v = ventil[i];
        EXPECT_EQ(v.at("Code") + "/" + v.at("Nr") + "/" + v.at("Rubrique") + "/" + v.at("Sens") + "/" + v.at("Mt") +
                      "/" + v.at("Classe") + "/" + v.at("Nature"),
                  std::string(a.code) + "/" + a.nr + "/" + a.rubrique + "/" + a.sens + "/" + a.mt + "/" + a.classe +
                      "/" + a.nature);
    }
    // The counter is the highest handle written, the counterpart 35.
    EXPECT_EQ(f.ctx.iDerCodeEcri, 35);
    EXPECT_EQ(f.Rapport().back(), "4 transactions importées");
}

TEST(ImporteTRN, DuplicateIsRejectedAndTheRowInTheDossierStays) {
    TransactionsFixture f(R"SQL(
INSERT INTO TRN (htrn, hacct, dt, cs, amt, hcat, grftt, mMemo, lHpay, frq) VALUES
  (40, 1, 38367, 0, -100000, 5, 0, 'Second', 1, -1), (41, 1, 38367, 0, -10000, NULL, 0, NULL, NULL, -1);
)SQL");
    // Transaction 40 already sits in Ecri, so the Money row 40 is a duplicate.
    f.AjouteEcri(40, "Premier");
    EXPECT_EQ(ImporteTRN(f.ctx, f.view, *f.ctx.adocSrce), 1);
    auto ecri = f.Ecri();
    EXPECT_EQ(ecri[40]["Nature"], "Premier");
    // The existing row is left untouched: its Mt stays empty.
    EXPECT_EQ(ecri[40]["Mt"], "");
    EXPECT_TRUE(f.Lignes("Ventil").empty());
    EXPECT_EQ(f.ctx.iDerCodeVentil, 0) << "nothing of a rejected transaction is written";
    EXPECT_EQ(f.ctx.iNbRejets, 1);
    // Row 41 is still imported after the rejection.
    EXPECT_EQ(f.ctx.iDerCodeEcri, 41);
    const auto rapport = f.Rapport();
    EXPECT_TRUE(Contient(rapport, "Rejet transaction (40) pour Ecriture 40 en doublon, seule la première est "
                                  "importée, la seconde est rejetée : Transaction du 15/01/2005"));
}

TEST(ImporteTRN, CounterpartAlreadyInTheDossierIsRejectedAndItsSplitLineStays) {
    TransactionsFixture f(R"SQL(
INSERT INTO TRN (htrn, hacct, hacctLink, dt, cs, amt, hcat, grftt, frq) VALUES
  (90, 1, NULL, 38367, 0, -1000000, NULL, 0, -1), (91, 1, 7, 38367, 0, -1000000, 5, 2, -1);
INSERT INTO TRN_SPLIT (htrn, htrnParent, iSplit) VALUES (91, 90, 1);
)SQL");
    f.AjouteEcri(91, "Déjà là");
    // Counterpart 91 is a duplicate and is rejected. Parent 90 is still written.
    EXPECT_EQ(ImporteTRN(f.ctx, f.view, *f.ctx.adocSrce), 1);
    auto ecri = f.Ecri();
    EXPECT_EQ(ecri[91]["Nature"], "Déjà là");
    EXPECT_EQ(ecri[90]["Nrventil"] + "/" + ecri[90]["Ventil"], "1/1");
    EXPECT_EQ(f.ctx.iNbRejets, 1);
    EXPECT_TRUE(Contient(f.Rapport(), "Rejet transaction (91) pour Ecriture 91 en doublon"));
}

TEST(EcritVentil, RefusedLineLeavesNoPendingInsert) {
    TransactionsFixture f("");
    auto tVentil = OuvreTableDossier("Ventil");
    // A line with category 0, or one with a zero amount, is refused without writing anything.
    EXPECT_FALSE(EcritVentil(*tVentil, 1, 1, 0, "", 1.0, 10000, -1)) << "no category";
    EXPECT_FALSE(EcritVentil(*tVentil, 1, 1, 5, "", 0.0, 0, -1)) << "no amount";
    EXPECT_TRUE(EcritVentil(*tVentil, 1, 1, 5, "a", 1.0, 10000, -1));
    // A second line with the same Code and Nr throws. The table must then be back in browse state,
    // or the next insert would fail.
    EXPECT_ANY_THROW(EcritVentil(*tVentil, 1, 1, 6, "b", 2.0, 20000, -1));   // same Code and Nr
    EXPECT_EQ(tVentil->State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(EcritVentil(*tVentil, 1, 2, 6, "b", 2.0, 20000, 3));
    tVentil->Close();
    const auto lignes = f.Lignes("Ventil");
    ASSERT_EQ(lignes.size(), 2u);
    // The two lines carry categories 5 and 6, and only the second has a class, 3.
    EXPECT_EQ(lignes[0].at("Rubrique") + lignes[1].at("Rubrique") + lignes[1].at("Classe"), "563");
}

TEST(ImporteTRN, ModelTransactionsOfActiveBillsGetTheirSchedule) {
    // Bill 1: monthly from 31 January 2005, no end; its latest instance (52) is dated 31 March.
    // Bill 2: every two months, ends in 2006, no instance yet. Model 51 has no active bill.
    const std::string sql =
        "INSERT INTO TRN (htrn, hacct, dt, cs, amt, hcat, grftt, mMemo, frq, cFrqInst, hbillHead) VALUES\n"
        "  (50, 1, " + J(2005, 1, 31) + ", 0, -300000, 5, 0, 'Loyer', 3, 1, 1),\n"
        "  (51, 1, " + J(2005, 1, 31) + ", 0, -300000, 5, 0, 'Fini', 3, 1, 3),\n"
        "  (52, 1, " + J(2005, 3, 31) + ", 0, -300000, 5, 0, 'Loyer mars', -1, NULL, 1),\n"
        "  (53, 1, " + J(2005, 2, 10) + ", 0, 500000, NULL, 0, 'Prime', 3, 0.5, NULL);\n"
        "INSERT INTO BILL (hbill, hbillHead, frq, cFrqInst, dt, dtMax, iinstNextUnpaid, cInstMax, lHtrn) VALUES\n"
        "  (1, 1, 3, 1, " + J(2005, 1, 31) + ", " + J(2300, 1, 1) + ", 0, -1, 50),\n"
        "  (2, 2, 3, 0.5, " + J(2005, 2, 10) + ", " + J(2006, 12, 31) + ", 0, 10, 53),\n"
        "  (3, 3, 3, 1, " + J(2005, 1, 31) + ", " + J(2300, 1, 1) + ", 5, 5, 51);\n";
    TransactionsFixture f(sql);
    // Models 50 and 53 are written, and instance 52 is written as an ordinary transaction. Model
    // 51 is not written at all.
    EXPECT_EQ(ImporteTRN(f.ctx, f.view, *f.ctx.adocSrce), 3);

    auto ecri = f.Ecri();
    EXPECT_EQ(ecri.count(51), 0u);
    // Model 50 becomes Genre P. Its Dt is 28 April, after its latest instance of 31 March, while
    // Dtdeb keeps the bill's start of 31 January.
    EXPECT_EQ(ecri[50]["Genre"] + "/" + ecri[50]["Dt"] + "/" + ecri[50]["Dtdeb"], "P/" + J(2005, 4, 28) + "/" + J(2005, 1, 31));
    // Bill 2 has no instance yet, so its next date is its own start.
    EXPECT_EQ(ecri[53]["Genre"] + "/" + ecri[53]["Dt"], "P/" + J(2005, 2, 10));
    // Instance 52 has frq -1 and stays ordinary, Genre O.
    EXPECT_EQ(ecri[52]["Genre"] + "/" + ecri[52]["Dt"], "O/" + J(2005, 3, 31));

    const auto ech = f.Lignes("Echeanc");
    ASSERT_EQ(ech.size(), 2u);
    struct Attendu { const char *code, *lib, *ecri, *period, *dtfin, *rmq; std::string dtech; };
    const Attendu attendus[] = {
        {"1", "Echéance récupérée n°1", "50", "4", "", "Loyer", J(2005, 4, 28)},
        {"2", "Echéance récupérée n°2", "53", "5", "x", "Prime", J(2005, 2, 10)},
    };
    for (size_t i = 0; i < 2; ++i) {
        const auto& a = attendus[i];
        const auto& e = ech[i];
        SCOPED_TRACE(a.code);
        EXPECT_EQ(e.at("Code"), a.code);
        EXPECT_EQ(e.at("Lib"), a.lib);
        EXPECT_EQ(e.at("Ecri"), a.ecri);
        // frq 3 gives Period 4 with cFrqInst 1, and 5 with cFrqInst 0.5. The end date in 2300
        // gives an empty Dtfin.
        EXPECT_EQ(e.at("Period"), a.period);
        EXPECT_EQ(e.at("Dtfin"), std::string(a.dtfin) == "x" ? J(2006, 12, 31) : "");
        EXPECT_EQ(e.at("Dtech"), a.dtech);
        EXPECT_EQ(e.at("Rmq"), a.rmq);
        EXPECT_EQ(e.at("Etat") + e.at("AutoSai") + e.at("TypeEcri") + e.at("MoisValid") + e.at("Calcech") +
                      e.at("Nbech") + e.at("Emprunt"),
                  "ENN00");
    }
    // Two schedules were written, so the schedule counter is 2.
    EXPECT_EQ(f.ctx.iDerCodeEch, 2);
}

TEST(ImporteTRN, CancellationStopsBetweenRows) {
    std::string sql = "INSERT INTO TRN (htrn, hacct, dt, cs, amt, grftt, frq) VALUES ";
    for (int i = 1; i <= 80; ++i) sql += (i > 1 ? ", (" : "(") + std::to_string(100 + i) + ", 1, 38367, 0, 10000, 0, -1)";
    TransactionsFixture f(sql + ";");
    // The flag is raised at the first pump, which comes after some rows.
    f.view.aLaPompe = [&](test::ScriptedView&) { f.ctx.bAnnulation = true; };
    const int nb = ImporteTRN(f.ctx, f.view, *f.ctx.adocSrce);
    EXPECT_LT(nb, 80);
    EXPECT_EQ(static_cast<size_t>(nb), f.view.statuts.size()) << "the row being read when cancelled is finished";
    EXPECT_EQ(f.Ecri().size(), static_cast<size_t>(nb));
    // Every table is closed, and the hourglass count is balanced after a cancel too.
    EXPECT_EQ(f.ComposantsOuverts(), 0u);
    EXPECT_EQ(f.view.sablier, 0);
}

TEST(ImporteTRN, MissingRateEndsTheRunWithTablesClosed) {
    TransactionsFixture f(R"SQL(
INSERT INTO TRN (htrn, hacct, dt, cs, amt, hcat, grftt, frq) VALUES (20, 9, 38367, 0, -10000, 5, 0, -1);
)SQL");
    // Account 9 is in GBP, and no GBP to EUR rate is defined.
    f.AjouteCompte(9, "GBP");
    EXPECT_THROW(ImporteTRN(f.ctx, f.view, *f.ctx.adocSrce), AbandonSilencieux);
    ASSERT_EQ(f.view.erreursAppli.size(), 1u);
    // The error comes from the dossier's rate lookup, and it ends the run.
    EXPECT_EQ(f.view.erreursAppli[0], "DmDoss/w_TauxChange/10: Taux de change non trouvé entre GBP et EUR");
    // The failing row is not written.
    EXPECT_TRUE(f.Ecri().empty());
    EXPECT_EQ(f.ComposantsOuverts(), 0u);
    EXPECT_EQ(f.view.sablier, 0);
}

}  // namespace
}  // namespace fvd
