// The transfer stage makes transfers or ordinary transactions from pairs,
// with duplicate sides, currencies and schedules.
#include <gtest/gtest.h>

#include <string>

#include "migration/etapes/Echeance.h"
#include "migration/contexte/VueMigration.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/tests/TransactionsFixture.h"

namespace fvd {
namespace {

using test::Contient;
using test::J;
using test::TransactionsFixture;

// Amounts are in ten-thousandths, and equal opposite amounts in one currency make a transfer (V).
// 62/63 is listed as 63>62 because EcriD is the debit side, whatever TRN_XFER's order. 64/65 (200
// against 150) and 66/67 (EUR against USD, even at an equal 100) become ordinary rows (N). 68/69
// at zero are still a transfer. 76 (grftt 262144) is skipped, leaving 77 ordinary, so 13 of the 14
// rows are written.
TEST(ImporteTRN_XFER, PairsBecomeTransfersOrOrdinaryTransactions) {
    // Accounts 1, 7 and 12 are in euros, 2 in dollars (0.8). 38367 is 15 January 2005.
    TransactionsFixture f(R"SQL(
INSERT INTO TRN (htrn, hacct, dt, cs, amt, grftt, szId, mMemo, lHpay, frq, lHcrncUser) VALUES
  (60, 1, 38367, 2, -2000000, 0, '0042', ' Epargne ', 1, -1, 1), (61, 7, 38368, 0, 2000000, 0, NULL, 'Epargne', NULL, -1, 1),
  (62, 7, 38367, 0, 500000, 0, NULL, NULL, NULL, -1, 1),      (63, 1, 38367, 0, -500000, 0, NULL, NULL, NULL, -1, 1),
  (64, 1, 38367, 0, -2000000, 0, NULL, NULL, NULL, -1, 1),    (65, 7, 38367, 0, 1500000, 0, NULL, NULL, NULL, -1, 1),
  (66, 1, 38367, 0, -1000000, 0, NULL, NULL, NULL, -1, 1),    (67, 2, 38367, 0, 1250000, 0, NULL, NULL, NULL, -1, 2),
  (68, 1, 38367, 0, 0, 0, NULL, NULL, NULL, -1, 1),           (69, 7, 38367, 0, 0, 0, NULL, NULL, NULL, -1, 1),
  (72, 1, 38367, 2, -10000, 256, NULL, NULL, NULL, -1, 1),    (73, 7, 38367, 2, 10000, 0, NULL, NULL, NULL, -1, 1),
  (76, 1, 38367, 0, -10000, 262144, NULL, NULL, NULL, -1, 1), (77, 7, 38367, 0, 10000, 0, NULL, NULL, NULL, -1, 1);
INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES
  (60, 61), (62, 63), (64, 65), (66, 67), (68, 69), (72, 73), (76, 77);
)SQL");
    EXPECT_EQ(ImporteTRN_XFER(f.ctx, f.view, *f.ctx.adocSrce), 13);

    auto ecri = f.Ecri();
    struct Case { int code; const char *cpte, *type, *sens, *mt, *mtdvd, *devise, *etat; };
    const Case cases[] = {
        {60, "1", "V", "D", "200", "-200", "EUR", "E"}, {61, "7", "V", "C", "200", "200", "EUR", "E"},
        {63, "1", "V", "D", "50", "-50", "EUR", "E"},   {62, "7", "V", "C", "50", "50", "EUR", "E"},
        {64, "1", "N", "D", "200", "-200", "EUR", "E"}, {65, "7", "N", "C", "150", "150", "EUR", "E"},
        {66, "1", "N", "D", "100", "-100", "EUR", "E"}, {67, "2", "N", "C", "125", "100", "USD", "E"},
        {68, "1", "V", "D", "0", "0", "EUR", "E"},      {69, "7", "V", "C", "0", "0", "EUR", "E"},
        {72, "1", "V", "D", "1", "-1", "EUR", "A"},     {73, "7", "V", "C", "1", "1", "EUR", "A"},
        {77, "7", "N", "C", "1", "1", "EUR", "E"},
    };
    ASSERT_EQ(ecri.size(), std::size(cases));
    for (const auto& c : cases) {
        auto& e = ecri[c.code];
        SCOPED_TRACE(c.code);
        EXPECT_EQ(e["Cpte"], c.cpte);
        EXPECT_EQ(e["Type"], c.type);
        EXPECT_EQ(e["Sens"], c.sens);
        EXPECT_EQ(e["Mt"], c.mt);
        EXPECT_EQ(e["Mtdvd"], c.mtdvd);
        EXPECT_EQ(e["Devise"], c.devise);
        EXPECT_EQ(e["Etat"], c.etat);
        // Every row written here is of Genre O with no split, Nrventil and Ventil both 0.
        EXPECT_EQ(e["Genre"] + e["Nrventil"] + e["Ventil"], "O00");
    }
    // Each side keeps its own date, memo, payee and cleared state.
    EXPECT_EQ(ecri[60]["Dt"] + "/" + ecri[60]["Nature"] + "/" + ecri[60]["Tiers"] + "/" + ecri[60]["Numchq"] + "/" +
                  ecri[60]["Dtpoint"],
              J(2005, 1, 15) + "/Epargne/Boulangerie Martin/042/" + J(2005, 1, 15));
    EXPECT_EQ(ecri[61]["Dt"] + "/" + ecri[61]["Tiers"] + "/" + ecri[61]["Dtpoint"], J(2005, 1, 16) + "//");
    EXPECT_EQ(ecri[72]["Dtpoint"] + ecri[73]["Dtpoint"], "") << "a void transfer is void on both sides";

    const auto vir = f.Lignes("Viremnt");
    std::vector<std::string> liens;
    for (const auto& v : vir) liens.push_back(v.at("EcriD") + ">" + v.at("EcriC"));
    // Only the four pairs kept as transfers get a Viremnt link.
    EXPECT_EQ(liens, (std::vector<std::string>{"60>61", "63>62", "68>69", "72>73"}));
    EXPECT_EQ(f.ctx.iDerCodeEcri, 77) << "raised by the side left out too";
    EXPECT_EQ(f.ctx.iNbRejets + f.ctx.iNbWarnings, 0);
    EXPECT_EQ(f.Rapport().back(), "13 transactions virements importées");
    EXPECT_EQ(f.view.statuts.back(), "Récupération des virements: 12 opérations");
    EXPECT_EQ(f.ComposantsOuverts(), 0u);
}

// Duplicate 71 is rejected, so 70 is written alone as an ordinary row and the existing 71 keeps
// its memo. Currency 6 is forced to EUR on 81 and 83: 80/81 then share EUR and stay a transfer,
// while 82/83 (USD against EUR) become ordinary. That gives five rows, one rejection and two
// warnings.
TEST(ImporteTRN_XFER, DuplicateSidesAndForcedCurrencies) {
    // 71 is already in the dossier; account 3 of 81 is not, so its currency is forced to EUR
    // and the pair, both in euros then, stays a transfer.
    TransactionsFixture f(R"SQL(
INSERT INTO TRN (htrn, hacct, dt, cs, amt, grftt, frq, lHcrncUser) VALUES
  (70, 1, 38367, 0, -10000, 0, -1, 1), (71, 7, 38367, 0, 10000, 0, -1, 1),
  (80, 1, 38367, 0, -10000, 0, -1, 1), (81, 3, 38367, 0, 10000, 0, -1, 6),
  (82, 2, 38367, 0, -10000, 0, -1, 2), (83, 3, 38367, 0, 10000, 0, -1, 6);
INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES (70, 71), (80, 81), (82, 83);
)SQL");
    f.AjouteEcri(71, "Déjà là");
    EXPECT_EQ(ImporteTRN_XFER(f.ctx, f.view, *f.ctx.adocSrce), 5);
    auto ecri = f.Ecri();
    EXPECT_EQ(ecri[70]["Type"], "N");
    EXPECT_EQ(ecri[71]["Nature"], "Déjà là");
    EXPECT_EQ(ecri[80]["Type"] + ecri[81]["Type"] + ecri[81]["Devise"], "VVEUR");
    EXPECT_EQ(ecri[82]["Type"] + ecri[82]["Devise"] + ecri[83]["Type"] + ecri[83]["Devise"], "NUSDNEUR");
    const auto vir = f.Lignes("Viremnt");
    ASSERT_EQ(vir.size(), 1u);
    EXPECT_EQ(vir[0].at("EcriD") + ">" + vir[0].at("EcriC"), "80>81");
    EXPECT_EQ(f.ctx.iNbRejets, 1);
    EXPECT_EQ(f.ctx.iNbWarnings, 2);
    const auto rapport = f.Rapport();
    EXPECT_TRUE(Contient(rapport, "Rejet transaction (71) pour Ecriture virement au crédit 71 en doublon"));
    EXPECT_TRUE(Contient(rapport, "Avertissement transaction (81) pour Code devise 6 non trouvé, EUR forcé"));
    EXPECT_TRUE(Contient(rapport, "Avertissement transaction (83) pour Code devise 6 non trouvé, EUR forcé"));
}

// The bill names 74, the debit side, although TRN_XFER lists 75 first. 78 is a later instance of
// bill 1 dated 10 February, so the model's Dt moves one month past it to 10 March while Dtdeb
// keeps 10 January. Only 74 and 75 are written, and both are marked P.
TEST(ImporteTRN_XFER, ScheduledTransferTakesItsBillFromTheDebitSide) {
    // Monthly from 10 January 2005; its latest instance is dated 10 February.
    const std::string sql =
        "INSERT INTO TRN (htrn, hacct, dt, cs, amt, grftt, mMemo, frq, cFrqInst, hbillHead) VALUES\n"
        "  (74, 1, " + J(2005, 1, 10) + ", 0, -800000, 0, 'Epargne', 3, 1, NULL),\n"
        "  (75, 7, " + J(2005, 1, 10) + ", 0, 800000, 0, 'Epargne', 3, 1, NULL),\n"
        "  (78, 1, " + J(2005, 2, 10) + ", 0, -800000, 0, NULL, -1, NULL, 1),\n"
        "  (84, 1, " + J(2005, 1, 10) + ", 0, -10000, 0, NULL, 3, 1, NULL),\n"
        "  (85, 7, " + J(2005, 1, 10) + ", 0, 10000, 0, NULL, 3, 1, NULL);\n"
        "INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES (75, 74), (84, 85);\n"
        "INSERT INTO BILL (hbill, hbillHead, frq, cFrqInst, dt, dtMax, iinstNextUnpaid, cInstMax, lHtrn) VALUES\n"
        "  (1, 1, 3, 1, " + J(2005, 1, 10) + ", " + J(2300, 1, 1) + ", 0, -1, 74);\n";
    TransactionsFixture f(sql);
    EXPECT_EQ(ImporteTRN_XFER(f.ctx, f.view, *f.ctx.adocSrce), 2) << "84/85 have no active bill";
    auto ecri = f.Ecri();
    EXPECT_EQ(ecri[74]["Type"] + ecri[74]["Genre"] + "/" + ecri[74]["Dt"] + "/" + ecri[74]["Dtdeb"],
              "VP/" + J(2005, 3, 10) + "/" + J(2005, 1, 10));
    EXPECT_EQ(ecri[75]["Type"] + ecri[75]["Genre"] + "/" + ecri[75]["Dt"], "VP/" + J(2005, 1, 10));
    const auto ech = f.Lignes("Echeanc");
    ASSERT_EQ(ech.size(), 1u);
    EXPECT_EQ(ech[0].at("Ecri") + "/" + ech[0].at("TypeEcri") + "/" + ech[0].at("Dtech") + "/" + ech[0].at("Rmq"),
              "74/V/" + J(2005, 3, 10) + "/Epargne");
    EXPECT_EQ(f.Lignes("Viremnt").size(), 1u);
    EXPECT_EQ(f.ctx.iDerCodeEch, 1);
}

// The SQL is built for three pairs, each with a bill keyed by its debit id. 94/95 (-1 against 0.5)
// do not balance, so both become ordinary models.
TEST(ImporteTRN_XFER, BothSidesOfABillModelAreModelsWhateverItsFrequency) {
    // Every pair is the model of an active bill on its debit side; a frequency of 0 (a bill due
    // once) is a model like any other, so neither side counts in its account's total.
    struct Case { int d, c, frq; long long amtC; const char* attendu; };
    const Case cases[] = {
        {90, 91, 0, 10000, "VP/VP"},   // once
        {92, 93, 3, 10000, "VP/VP"},   // monthly
        {94, 95, 0, 5000, "NP/NP"},    // once, amounts that do not balance: two ordinary models
    };
    std::string trn = "INSERT INTO TRN (htrn, hacct, dt, cs, amt, grftt, frq, cFrqInst) VALUES\n";
    std::string xfer = "INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES\n";
    std::string bill = "INSERT INTO BILL (hbill, hbillHead, frq, cFrqInst, dt, dtMax, iinstNextUnpaid, cInstMax, "
                       "lHtrn) VALUES\n";
    for (const auto& c : cases) {
        // Comparing the element's address with the array's start tells the first tuple, which
        // takes no leading comma.
        const std::string sep = &c == cases ? "  " : ", ";
        const std::string f = std::to_string(c.frq);
        trn += sep + "(" + std::to_string(c.d) + ", 1, " + J(2005, 1, 10) + ", 0, -10000, 0, " + f + ", 1), (" +
               std::to_string(c.c) + ", 7, " + J(2005, 1, 10) + ", 0, " + std::to_string(c.amtC) + ", 0, " + f +
               ", 1)";
        xfer += sep + "(" + std::to_string(c.d) + ", " + std::to_string(c.c) + ")";
        bill += sep + "(" + std::to_string(c.d) + ", " + std::to_string(c.d) + ", " + f + ", 1, " + J(2005, 1, 10) +
                ", " + J(2300, 1, 1) + ", 0, -1, " + std::to_string(c.d) + ")";
    }
    TransactionsFixture f(trn + ";\n" + xfer + ";\n" + bill + ";\n");
    EXPECT_EQ(ImporteTRN_XFER(f.ctx, f.view, *f.ctx.adocSrce), 6);
    auto ecri = f.Ecri();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(ecri[c.d]["Type"] + ecri[c.d]["Genre"] + "/" + ecri[c.c]["Type"] + ecri[c.c]["Genre"], c.attendu);
    }
}

}  // namespace
}  // namespace fvd
