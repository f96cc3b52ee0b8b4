// Currencies, exchange rates and their completion, on a template dossier: codes, names and
// symbols; rates kept only when they involve the dossier currency, with their inverse, once
// per key; far-future dates; zero rates; and the run stopped by an unknown currency handle.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "migration/etapes/CodeDevise.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/etapes/tests/StageRefFixture.h"

namespace fvd::test {
namespace {

struct Taux {
    std::string d1, d2;
    double dtmaj;
    double cours;
};

std::vector<Taux> TousLesTaux(StageRef& s) {
    std::vector<Taux> out;
    auto t = s.Table("Changedv");
    for (t->First(); !t->Eof(); t->Next()) {
        out.push_back({t->FieldByName("Devise1").AsString(), t->FieldByName("Devise2").AsString(),
                       t->FieldByName("Dtmaj").AsDateTime(), t->FieldByName("Cours").AsFloat()});
    }
    return out;
}

const char* kDevises = R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode, fHidden) VALUES
  (1, 'Euro', 'EUR', 0), (2, ' Dollar US ', 'USD', 0), (3, 'Livre sterling', 'GBP', 0),
  (12, '  ', NULL, 0), (5, 'Yen', 'JPY', 1), (6, 'Inutilisée', 'CAD', 0), (7, 'Dollar bis', 'USD ', 0);
INSERT INTO ACCT (hacct, at, szFull, hcrnc) VALUES (1, 0, 'A', 1), (2, 0, 'B', 2), (3, 0, 'C', 12), (4, 0, 'D', 7);
INSERT INTO CRNC_EXCHG (hcrncFrom, hcrncTo, rate, dt, fHist) VALUES (3, 5, 150.0, 38000, 0);
)SQL";

TEST(ImporteCRNC, CodesNamesAndSymbolsOfTheCurrenciesUsed) {
    StageRef s(kDevises);
    EXPECT_EQ(ImporteCRNC(s.ctx, s.view, s.Src()), 4);

    struct Attendu { const char* code; const char* lib; const char* symb; const char* zoneuro; };
    const Attendu attendus[] = {
        {"12", "Devise 12", "", "O"},       // no ISO code: the handle is the code
        {"EUR", nullptr, nullptr, nullptr}, // kept from the template, not written again
        {"GBP", "Livre sterling", "G", "O"},
        {"JPY", "Yen", "J", "I"},            // hidden in Money
        {"USD", "Dollar US", "$", "O"},
    };
    const auto lignes = s.Lignes("Devise");
    ASSERT_EQ(lignes.size(), std::size(attendus));   // CAD is used by nothing; "USD " is USD again
    for (size_t i = 0; i < lignes.size(); ++i) {
        const auto& a = attendus[i];
        const auto& l = lignes[i];
        EXPECT_EQ(l.at("Code"), a.code);
        if (!a.lib) continue;
        EXPECT_EQ(l.at("Lib"), a.lib) << a.code;
        EXPECT_EQ(l.at("Symb"), a.symb) << a.code;
        EXPECT_EQ(l.at("Zoneuro"), a.zoneuro) << a.code;
        EXPECT_EQ(l.at("Nbdec"), "2") << a.code;
        EXPECT_EQ(l.at("CodeISO"), a.code) << a.code;
        EXPECT_EQ(l.at("Abrev"), "") << a.code;
    }
    EXPECT_EQ(s.Rapport().back(), "4 devises importées");
}

TEST(ImporteCRNC, OnlyTheDossierCurrencyCountsNothing) {
    StageRef s("INSERT INTO CRNC (hcrnc, szName, szIsoCode) VALUES (1, 'Euro', 'EUR');"
               "INSERT INTO ACCT (hacct, at, szFull, hcrnc) VALUES (1, 0, 'A', 1);");
    EXPECT_EQ(ImporteCRNC(s.ctx, s.view, s.Src()), 0);
    EXPECT_EQ(s.Lignes("Devise").size(), 1u);
    EXPECT_EQ(s.Rapport().back(), "0 devises importées");
}

TEST(CodeDevise, IsoCodeHandleTextOrNothing) {
    StageRef s(kDevises);
    const std::pair<int, const char*> cas[] = {{2, "USD"}, {12, "12"}, {7, "USD "}, {99, ""}};
    for (const auto& [hcrnc, code] : cas) EXPECT_EQ(CodeDevise(s.Src(), hcrnc), code) << hcrnc;
}

const char* kTaux = R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode) VALUES
  (10, 'Euro', 'EUR'), (2, 'Dollar US', 'USD'), (3, 'Livre', 'GBP'), (4, 'Franc suisse', 'CHF'),
  (8, 'Couronne', NULL);
INSERT INTO CRNC_EXCHG (hcrncFrom, hcrncTo, rate, dt, fHist) VALUES
  (10, 2, 1.3, 38049.0, 0),
  (2, 10, 0.7, 38049.0, 1),
  (2, 10, 0.8, 38049.5, 0),
  (3, 2, 1.8, 38049.0, 0),
  (3, 10, 1.5, 150000.0, 0),
  (3, 10, 1.6, 1e15, 1),
  (4, 10, 0.0, 38049.0, 0),
  (10, 8, 7.5, 38000.0, 0);
)SQL";

TEST(ImporteCRNC_EXCHG, BothDirectionsOncePerKeyOnlyWithTheDossierCurrency) {
    StageRef s(kTaux);
    // Read in (from, to, fHist) order: USD to EUR twice on 3 March 2004 (the time of day goes),
    // then EUR to USD that day: only the first writes. GBP to USD is between two foreign
    // currencies; GBP to EUR is dated after 2200 (again far beyond: nothing); CHF to EUR is zero.
    EXPECT_EQ(ImporteCRNC_EXCHG(s.ctx, s.view, s.Src()), 7);
    const double mars2004 = DateOle(2004, 3, 3);
    const double an2000 = DateOle(2000, 1, 1);
    const double j38000 = 38000.0;
    const std::vector<std::tuple<std::string, std::string, double, double>> attendus = {
        {"8", "EUR", j38000, 1 / 7.5},
        {"CHF", "EUR", mars2004, 0.0},
        {"EUR", "8", j38000, 7.5},
        {"EUR", "GBP", an2000, 1 / 1.5},
        {"EUR", "USD", mars2004, 1.25},
        {"GBP", "EUR", an2000, 1.5},
        {"USD", "EUR", mars2004, 0.8},
    };
    const auto taux = TousLesTaux(s);
    ASSERT_EQ(taux.size(), attendus.size());
    for (size_t i = 0; i < taux.size(); ++i) {
        const auto& [d1, d2, dt, cours] = attendus[i];
        EXPECT_EQ(taux[i].d1, d1) << i;
        EXPECT_EQ(taux[i].d2, d2) << i;
        EXPECT_DOUBLE_EQ(taux[i].dtmaj, dt) << d1 << d2;
        EXPECT_DOUBLE_EQ(taux[i].cours, cours) << d1 << d2;
    }
    EXPECT_EQ(s.Rapport().back(), "7 taux de change de devise importés");
}

TEST(ImporteCRNC_EXCHG, UnknownHandleStopsTheRunAndKeepsWhatWasWritten) {
    struct Cas { const char* taux; const char* message; size_t restants; };
    // Rows are read by (from, to): the USD rate comes first and stays.
    const Cas cas[] = {
        {"(2, 10, 0.8, 38049.0, 0), (5, 10, 2.0, 38049.0, 0)", "Erreur handle devise \"from\" 5 non trouvé", 2},
        {"(2, 10, 0.8, 38049.0, 0), (10, 41, 2.0, 38049.0, 0)", "Erreur handle devise \"to\" 41 non trouvé", 2},
    };
    for (const auto& c : cas) {
        StageRef s(std::string("INSERT INTO CRNC (hcrnc, szName, szIsoCode) VALUES (10, 'Euro', 'EUR'), (2, 'Dollar', 'USD');"
                               "INSERT INTO CRNC_EXCHG (hcrncFrom, hcrncTo, rate, dt, fHist) VALUES ") + c.taux + ";");
        EXPECT_THROW(ImporteCRNC_EXCHG(s.ctx, s.view, s.Src()), AbandonSilencieux) << c.message;
        ASSERT_EQ(s.view.erreursAppli.size(), 1u) << c.message;
        EXPECT_EQ(s.view.erreursAppli[0], std::string("Migr/ImporteCRNC_EXCHG/50: ") + c.message);
        EXPECT_EQ(TousLesTaux(s).size(), c.restants) << c.message;
    }
}

TEST(CompleteTauxDossier, EveryCurrencyGetsARateBothWays) {
    StageRef s(R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode) VALUES (1, 'Euro', 'EUR'), (2, 'Franc suisse', 'CHF'),
  (3, 'Zloty', 'PLN'), (4, 'Rand', 'ZAR'), (5, 'Apostrophe', 'Q''Z');
INSERT INTO ACCT (hacct, at, szFull, hcrnc) VALUES (1, 0, 'A', 3), (2, 0, 'B', 5);
INSERT INTO CRNC_EXCHG (hcrncFrom, hcrncTo, rate, dt, fHist) VALUES
  (1, 2, 1.60, 38000.0, 0), (1, 2, 1.50, 38100.0, 0), (1, 2, 1.55, 38050.0, 0), (4, 1, 0.0, 38000.0, 0);
)SQL");
    ImporteCRNC(s.ctx, s.view, s.Src());
    ImporteCRNC_EXCHG(s.ctx, s.view, s.Src());
    // Only (EUR, CHF) rates and their inverses were read: drop the inverses to see the
    // completion derive (CHF, EUR) from the latest (EUR, CHF) rate alone.
    {
        auto t = s.Table("Changedv");
        for (t->First(); !t->Eof();) {
            if (t->FieldByName("Devise1").AsString() == "CHF") t->Delete(); else t->Next();
        }
    }
    CompleteTauxDossier(s.ctx, s.view, s.Src());

    const double aujourdhui = AujourdHuiLocal();
    std::map<std::pair<std::string, std::string>, Taux> derniers;
    for (const auto& t : TousLesTaux(s)) derniers[{t.d1, t.d2}] = t;   // key order: the latest wins
    const struct { const char* d1; const char* d2; double cours; double dtmaj; } attendus[] = {
        {"CHF", "EUR", 1 / 1.50, 38100.0},
        {"EUR", "CHF", 1.50, 38100.0},
        {"EUR", "EUR", 1.0, aujourdhui},
        {"PLN", "EUR", 1.0, aujourdhui},
        {"EUR", "PLN", 1.0, aujourdhui},
        {"ZAR", "EUR", 0.0, 38000.0},     // the zero rate stays as read
        {"EUR", "ZAR", 1.0, 38000.0},     // its inverse counts it as 1
        {"Q'Z", "EUR", 1.0, aujourdhui},  // a code from the Money file is a value, never query text
        {"EUR", "Q'Z", 1.0, aujourdhui},
    };
    for (const auto& a : attendus) {
        auto it = derniers.find({a.d1, a.d2});
        ASSERT_NE(it, derniers.end()) << a.d1 << a.d2;
        EXPECT_DOUBLE_EQ(it->second.cours, a.cours) << a.d1 << a.d2;
        EXPECT_DOUBLE_EQ(it->second.dtmaj, a.dtmaj) << a.d1 << a.d2;
    }
    // Run again: nothing is missing any more, nothing is added.
    const size_t avant = TousLesTaux(s).size();
    CompleteTauxDossier(s.ctx, s.view, s.Src());
    EXPECT_EQ(TousLesTaux(s).size(), avant);
}

}  // namespace
}  // namespace fvd::test
