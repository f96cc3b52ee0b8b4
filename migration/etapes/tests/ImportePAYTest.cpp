// Payees on a template dossier: only those a transaction names, blank names left out, free
// names, trimmed bank details and the last-code counter.
#include <gtest/gtest.h>

#include "migration/etapes/Etapes.h"
#include "migration/etapes/tests/StageRefFixture.h"

namespace fvd::test {
namespace {

// Transactions name payees 40, 41, 42 and 44, and 41 is named twice. lHpay 0 names no row of PAY.
// Of the named payees, 42 trims to an empty name, so three rows are written, and the returned
// count is the number written.
TEST(ImportePAY, UsedPayeesWithFreeNamesAndBankDetails) {
    StageRef s(R"SQL(
INSERT INTO PAY (hpay, szFull, mComment, mBankId, mBranchId, mAcctNum) VALUES
  (40, 'Dupont', ' voisin ', ' 30004 ', '00123', ' 0001234567 '), (41, ' Dupont ', NULL, NULL, NULL, NULL),
  (42, '   ', NULL, NULL, NULL, NULL), (43, 'Jamais payé', NULL, NULL, NULL, NULL),
  (44, 'Durand', NULL, NULL, NULL, NULL);
INSERT INTO TRN (htrn, hacct, lHpay) VALUES (1, 1, 40), (2, 1, 41), (3, 1, 42), (4, 1, 41), (5, 1, 44), (6, 1, 0);
)SQL");
    EXPECT_EQ(ImportePAY(s.ctx, s.view, s.Src()), 3);
    const auto tiers = s.Lignes("Tiers");
    ASSERT_EQ(tiers.size(), 3u);   // 42 has a blank name, 43 is named by no transaction
    EXPECT_EQ(tiers[0].at("Code"), "40");
    EXPECT_EQ(tiers[0].at("Lib"), "Dupont");
    EXPECT_EQ(tiers[0].at("Rmq"), "voisin");
    EXPECT_EQ(tiers[0].at("Codebqe"), "30004");
    EXPECT_EQ(tiers[0].at("Guichetbqe"), "00123");
    EXPECT_EQ(tiers[0].at("NumCpte"), "0001234567");
    // " Dupont " trims to the name 40 already holds, so the handle goes behind it after a space.
    EXPECT_EQ(tiers[1].at("Lib"), "Dupont 41");
    EXPECT_EQ(tiers[1].at("Codebqe"), "");
    EXPECT_EQ(tiers[2].at("Lib"), "Durand");
    // The counter holds the highest code written, 44.
    EXPECT_EQ(s.Param("DER_CODE_TIERS"), 44);
    EXPECT_EQ(s.Rapport().back(), "3 tiers importés");
}

TEST(ImportePAY, NoPayeeWrittenLeavesTheCounterAtZero) {
    StageRef s(R"SQL(
INSERT INTO PAY (hpay, szFull) VALUES (7, ''), (8, 'Personne');
INSERT INTO TRN (htrn, hacct, lHpay) VALUES (1, 1, 7);
)SQL");
    // Payee 7 is named but its name is empty, and 8 is named by no transaction, so nothing is
    // written and the counter is still set, to 0.
    EXPECT_EQ(ImportePAY(s.ctx, s.view, s.Src()), 0);
    EXPECT_TRUE(s.Lignes("Tiers").empty());
    EXPECT_EQ(s.Param("DER_CODE_TIERS"), 0);
    EXPECT_EQ(s.Rapport().back(), "0 tiers importés");
}

TEST(ImportePAY, CancelledBetweenRowsKeepsWhatWasWrittenAndItsCounter) {
    std::string sql = "INSERT INTO PAY (hpay, szFull) VALUES (1000, 'Tiers 0')";
    // Two hundred payees, 1000 to 1199. The INSERT … SELECT gives each one a transaction of the
    // same handle, so every payee is in use.
    for (int i = 1; i < 200; ++i) sql += ", (" + std::to_string(1000 + i) + ", 'Tiers " + std::to_string(i) + "')";
    sql += "; INSERT INTO TRN (htrn, hacct, lHpay) SELECT hpay, 1, hpay FROM PAY;";
    StageRef s(sql);
    // "Annuler" pressed at the first pump (about two rows in ten pump).
    s.view.aLaPompe = [&](ScriptedView&) { s.ctx.bAnnulation = true; };
    // The flag is raised from inside the loop. The row in progress is finished and the loop stops
    // before the next one, so some rows are written but not all.
    const int nb = ImportePAY(s.ctx, s.view, s.Src());
    ASSERT_GT(nb, 0);
    ASSERT_LT(nb, 200);
    const auto tiers = s.Lignes("Tiers");
    ASSERT_EQ(tiers.size(), size_t(nb));
    // After a cancel, the counter still follows the last code actually written.
    EXPECT_EQ(s.Param("DER_CODE_TIERS"), std::stoi(tiers.back().at("Code")));
    EXPECT_EQ(s.Rapport().back(), std::to_string(nb) + " tiers importés");
}

}  // namespace
}  // namespace fvd::test
