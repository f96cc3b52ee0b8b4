// Securities and prices on a template dossier: the cash pseudo-security, free names, currency
// codes, the counter; prices without value, prices of absent securities, and the run stopped by
// an unknown currency or by a second price at the same moment.
#include <gtest/gtest.h>

#include "migration/contexte/FormatsRapport.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/tests/StageRefFixture.h"

namespace fvd::test {
namespace {

// Securities 1 and 2 have blank names. Security 3 is the cash pseudo-security, with currency 99,
// which CRNC lacks. Security 9 trims to the name 5 holds. Security 11 uses currency 6, whose ISO
// code is a single space.
const char* kTitres = R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode) VALUES (1, 'Euro', 'EUR'), (2, 'Dollar', 'USD'), (6, 'Sans code', ' ');
INSERT INTO SEC (hsec, szFull, mComment, hcrnc) VALUES
  (1, '', NULL, 1), (2, ' ', NULL, 1),
  (3, '  *cash* ', NULL, 99), (5, 'Total', ' pétrole ', 1), (9, ' Total ', NULL, 2), (11, 'Obligation', NULL, 6);
)SQL";

TEST(ImporteSEC, CashLeftOutFreeNamesAndCurrencies) {
    StageRef s(kTitres);
    // Five of the six securities are written: every one but cash.
    EXPECT_EQ(ImporteSEC(s.ctx, s.view, s.Src()), 5);
    const auto titres = s.Lignes("Titre");
    ASSERT_EQ(titres.size(), 5u);   // "*cash*" goes without its currency being looked at
    const struct { const char* code; const char* lib; const char* devise; const char* rmq; } attendus[] = {
        {"1", "", "EUR", ""}, {"2", " 2", "EUR", ""},   // a second blank name, stored as null, is taken
        {"5", "Total", "EUR", "pétrole"}, {"9", "Total 9", "USD", ""}, {"11", "Obligation", "6", ""}};
    for (size_t i = 0; i < titres.size(); ++i) {
        const auto& a = attendus[i];
        EXPECT_EQ(titres[i].at("Code"), a.code);
        EXPECT_EQ(titres[i].at("Lib"), a.lib) << a.code;
        // Currency 6 has a blank ISO code, so its handle "6" is the code. Devise and Devisemaj
        // carry the same code.
        EXPECT_EQ(titres[i].at("Devise"), a.devise) << a.code;
        EXPECT_EQ(titres[i].at("Devisemaj"), a.devise) << a.code;
        EXPECT_EQ(titres[i].at("Rmq"), a.rmq) << a.code;
        // These four fields are "0" on every written security.
        for (const char* zero : {"Type", "Modemaj", "Typerechmaj", "Forcurlmaj"}) {
            EXPECT_EQ(titres[i].at(zero), "0") << a.code << zero;
        }
    }
    // The counter is the highest code written, 11.
    EXPECT_EQ(s.Param("DER_CODE_TITRE"), 11);
    EXPECT_EQ(s.Rapport().back(), "5 titres importés");
}

// Security 1 is written first. Security 2 then names currency 77, which is unknown, so one
// application error is logged and AbandonSilencieux is thrown.
TEST(ImporteSEC, UnknownCurrencyStopsTheRun) {
    StageRef s(R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode) VALUES (1, 'Euro', 'EUR');
INSERT INTO SEC (hsec, szFull, hcrnc) VALUES (1, 'Air', 1), (2, ' Eau ', 77);
)SQL");
    EXPECT_THROW(ImporteSEC(s.ctx, s.view, s.Src()), AbandonSilencieux);
    ASSERT_EQ(s.view.erreursAppli.size(), 1u);
    // The message quotes the Money name as read, spaces included.
    EXPECT_EQ(s.view.erreursAppli[0], "Migr/ImporteSEC/50: Erreur handle devise 77 non trouvé pour le titre ' Eau '");
    EXPECT_EQ(s.Lignes("Titre").size(), 1u);
}

TEST(ImporteSEC, NoSecurityLeavesTheCounterAtZero) {
    // Upper-case "*CASH*" is still the cash pseudo-security, and its null currency is never looked
    // at. Nothing is written and the counter is 0.
    StageRef s("INSERT INTO SEC (hsec, szFull, hcrnc) VALUES (3, '*CASH*', NULL);");
    EXPECT_EQ(ImporteSEC(s.ctx, s.view, s.Src()), 0);
    EXPECT_EQ(s.Param("DER_CODE_TITRE"), 0);
}

TEST(ImporteSP, PricesWithValueEvenOfAbsentSecurities) {
    StageRef s(R"SQL(
INSERT INTO SP (hsp, hsec, dt, dPrice) VALUES
  (1, 5, 38049.75, 41.5), (2, 5, 38050.0, NULL), (3, 404, 38050.0, 12.25), (4, 5, 38050.0, 42.0);
)SQL");
    // Price 2 has a null dPrice and is skipped. Price 3 is kept although security 404 is in no SEC
    // row.
    EXPECT_EQ(ImporteSP(s.ctx, s.view, s.Src()), 3);
    auto cours = s.Table("Cours");
    const struct { int titre; double dt; double mtclo; } attendus[] = {
        {5, 38049.75, 41.5}, {5, 38050.0, 42.0}, {404, 38050.0, 12.25}};
    EXPECT_EQ(cours->RecordCount(), 3);
    // Rows read back by security, then by moment, so price 4 (security 5) comes before price 3
    // (security 404).
    cours->First();
    for (const auto& a : attendus) {
        ASSERT_FALSE(cours->Eof());
        EXPECT_EQ(cours->FieldByName("Titre").AsInteger(), a.titre);
        EXPECT_DOUBLE_EQ(cours->FieldByName("Dtmaj").AsDateTime(), a.dt) << a.titre;   // time of day kept
        EXPECT_DOUBLE_EQ(cours->FieldByName("Mtclo").AsFloat(), a.mtclo) << a.titre;
        // Only the closing price is filled; the opening price stays null.
        EXPECT_TRUE(cours->FieldByName("Mtouv").IsNull());
        cours->Next();
    }
    EXPECT_EQ(s.Rapport().back(), "3 cours de titre importés");
}

TEST(ImporteSP, SecondPriceAtTheSameMomentStopsTheRun) {
    StageRef s(R"SQL(
INSERT INTO SP (hsp, hsec, dt, dPrice) VALUES (1, 5, 38049.5, 41.5), (2, 5, 38049.5, 41.6), (3, 6, 38049.5, 1.0);
)SQL");
    // Prices 1 and 2 share security 5 and moment 38049.5. The second one raises the error, so
    // price 3 is never reached.
    EXPECT_THROW(ImporteSP(s.ctx, s.view, s.Src()), AbandonSilencieux);
    ASSERT_EQ(s.view.erreursAppli.size(), 1u);
    EXPECT_EQ(s.view.erreursAppli[0],
              "Migr/ImporteSP/50: Doublon d'historique de cours de titre 5 au " + DateCourte(38049.5) + " ");
    auto cours = s.Table("Cours");
    // Only the first price of the pair stays in Cours.
    EXPECT_EQ(cours->RecordCount(), 1);
    cours->First();
    EXPECT_DOUBLE_EQ(cours->FieldByName("Mtclo").AsFloat(), 41.5);
}

}  // namespace
}  // namespace fvd::test
