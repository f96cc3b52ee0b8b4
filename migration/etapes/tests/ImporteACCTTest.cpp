// Banks, accounts and portfolios on a template dossier: free names, favourites numbered across
// both kinds, the portfolio switch, amounts, bank names, related accounts, the Param counters
// and the run stopped by an account whose currency is unknown.
#include <gtest/gtest.h>

#include "migration/etapes/Etapes.h"
#include "migration/etapes/tests/StageRefFixture.h"

namespace fvd::test {
namespace {

// Portfolios are the rows with at 5. Currency 7 has no ISO code. Institutions 1 and 2 have blank
// names, and 3 and 8 share a name once trimmed. Bank 42 does not exist. Amounts are in
// ten-thousandths, so 1250000 is 125, -25000 is -2.5 and 50000000 is 5000.
const char* kComptes = R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode) VALUES (1, 'Euro', 'EUR'), (2, 'Dollar', 'USD'), (7, 'Sans code', NULL);
INSERT INTO FI (hfi, szFull, mComment, mActiveStmtURL) VALUES
  (1, '', NULL, NULL), (2, '   ', NULL, NULL),
  (3, 'Banque Populaire', ' agence ', ' https://bp.example/releves '), (8, ' Banque Populaire ', NULL, NULL),
  (9, 'Crédit du Nord', NULL, NULL);
INSERT INTO ACCT (hacct, at, szFull, hacctRel, amtLimit, amtOpen, fFavorite, fClosed, mComment, hcrnc, hfi) VALUES
  (1, 0, '', NULL, NULL, 0, 0, 0, NULL, 1, 1), (3, 0, ' ', NULL, NULL, 0, 0, 0, NULL, 1, 2),
  (2, 0, 'Courant', NULL, NULL, 1250000, 1, 1, ' à noter ', 1, 3),
  (5, 5, 'Bourse', 2, NULL, 0, 1, 1, NULL, 2, 8),
  (9, 0, ' Courant ', NULL, 0, 0, 1, 0, NULL, 7, NULL),
  (11, 0, 'Epargne', NULL, 50000000, -25000, 0, 0, NULL, 1, 42),
  (12, 5, 'PEA', 0, NULL, 0, 0, 0, NULL, 1, NULL),
  (13, 5, 'PEA', -3, NULL, 0, 0, 0, NULL, 1, NULL),
  (14, 5, 'PEA bis', NULL, NULL, 0, 0, 0, NULL, 1, NULL);
)SQL";

// A duplicate name gets a space and its code, so the second blank becomes " 2" and the second
// "Banque Populaire" becomes "Banque Populaire 8". Memo and URL are trimmed too. The step returns
// the number of rows written, while DER_CODE_BQE holds the highest code.
TEST(ImporteFI, FreeNamesTrimmedMemosAndLastCode) {
    StageRef s(kComptes);
    EXPECT_EQ(ImporteFI(s.ctx, s.view, s.Src()), 5);
    const auto banques = s.Lignes("Banque");
    // A blank name is stored as null, and a second null is taken like any other name.
    const struct { const char* code; const char* nom; } attendus[] = {
        {"1", ""}, {"2", " 2"}, {"3", "Banque Populaire"}, {"8", "Banque Populaire 8"}, {"9", "Crédit du Nord"}};
    ASSERT_EQ(banques.size(), std::size(attendus));
    for (size_t i = 0; i < banques.size(); ++i) {
        EXPECT_EQ(banques[i].at("Code"), attendus[i].code);
        EXPECT_EQ(banques[i].at("Nom"), attendus[i].nom) << attendus[i].code;
    }
    EXPECT_EQ(banques[2].at("Rmq"), "agence");
    EXPECT_EQ(banques[2].at("URL"), "https://bp.example/releves");
    EXPECT_EQ(banques[2].at("WebIdCpte"), "0");
    EXPECT_EQ(s.Param("DER_CODE_BQE"), 9);
    EXPECT_EQ(s.Rapport().back(), "5 banques importées");
}

// With no institution the counter is still written, as 0, and the report still gets its line.
TEST(ImporteFI, NoInstitutionStillWritesTheCounter) {
    StageRef s("");
    EXPECT_EQ(ImporteFI(s.ctx, s.view, s.Src()), 0);
    EXPECT_EQ(s.Param("DER_CODE_BQE"), 0);
    EXPECT_EQ(s.Rapport().back(), "0 banques importées");
}

// The nine rows are 5 accounts and 4 portfolios. Favourites are numbered in handle order across
// both kinds: account 2 is 1, portfolio 5 is 2, account 9 is 3. Trimmed " Courant " duplicates
// account 2 and becomes "Courant 9". A currency without an ISO code is stored as its handle, "7".
TEST(ImporteACCT, AccountsAndPortfoliosWithTheirFields) {
    StageRef s(kComptes);
    ImporteFI(s.ctx, s.view, s.Src());
    EXPECT_EQ(ImporteACCT(s.ctx, s.view, s.Src()), 9);

    auto compte = s.Table("Compte");
    struct Attendu {
        int code; const char* lib; int verrouille; const char* devise; double soldeinit;
        bool soldemaxNull; double soldemax; int nrfavori; const char* nomBqe; const char* rmq;
    };
    const Attendu comptes[] = {
        {1, "", 0, "EUR", 0.0, true, 0, 0, "", ""},            // a blank name is stored as null...
        {3, " 3", 0, "EUR", 0.0, true, 0, 0, " 2", ""},        // ...and a second null is taken
        {2, "Courant", 1, "EUR", 125.0, true, 0, 1, "Banque Populaire", "à noter"},
        {9, "Courant 9", 0, "7", 0.0, false, 0.0, 3, "", ""},   // a limit of 0 is written
        {11, "Epargne", 0, "EUR", -2.5, false, 5000.0, 0, "", ""},   // bank 42 is absent
    };
    // std::ssize gives a signed count, the same kind of value as RecordCount.
    EXPECT_EQ(compte->RecordCount(), std::ssize(comptes));
    for (const auto& a : comptes) {
        ASSERT_TRUE(compte->FindKey({TFVDVariant::Int32(a.code)})) << a.code;
        EXPECT_EQ(compte->FieldByName("Lib").AsString(), a.lib) << a.code;
        EXPECT_EQ(compte->FieldByName("Type").AsString(), "B") << a.code;
        EXPECT_EQ(compte->FieldByName("Verrouille").AsInteger(), a.verrouille) << a.code;
        EXPECT_EQ(compte->FieldByName("Devise").AsString(), a.devise) << a.code;
        EXPECT_DOUBLE_EQ(compte->FieldByName("Soldeinit").AsFloat(), a.soldeinit) << a.code;
        // A null limit stays null, while a limit of 0 is written as 0.
        EXPECT_EQ(compte->FieldByName("Soldemax").IsNull(), a.soldemaxNull) << a.code;
        if (!a.soldemaxNull) {
            EXPECT_DOUBLE_EQ(compte->FieldByName("Soldemax").AsFloat(), a.soldemax) << a.code;
        }
        EXPECT_EQ(compte->FieldByName("Nrfavori").AsInteger(), a.nrfavori) << a.code;
        // NomBqe is the stored bank name (" 2" for account 3), and empty when the institution is
        // missing or null.
        EXPECT_EQ(compte->FieldByName("NomBqe").AsString(), a.nomBqe) << a.code;
        EXPECT_EQ(compte->FieldByName("Rmq").AsString(), a.rmq) << a.code;
        EXPECT_EQ(compte->FieldByName("Aff").AsInteger(), 1) << a.code;
        EXPECT_EQ(compte->FieldByName("Nboper").AsInteger(), 0) << a.code;
        EXPECT_DOUBLE_EQ(compte->FieldByName("Soldereel").AsFloat(), 0.0) << a.code;
        // Dtcreat is set at run time, so only its being recent is checked.
        EXPECT_GT(compte->FieldByName("Dtcreat").AsDateTime(), DateOle(2020, 1, 1)) << a.code;
    }

    auto portef = s.Table("Portef");
    struct AttenduPortef { int code; const char* lib; bool cpteNull; int cpte; int nrfavori; const char* devise; };
    // Only a related handle greater than 0 becomes Cpte. The closed flag locks accounts but not
    // portfolios.
    const AttenduPortef portefs[] = {
        {5, "Bourse", false, 2, 2, "USD"},   // closed in Money, still unlocked here
        {12, "PEA", true, 0, 0, "EUR"},      // related account 0, -3 or null: no Cpte
        {13, "PEA 13", true, 0, 0, "EUR"},
        {14, "PEA bis", true, 0, 0, "EUR"},
    };
    EXPECT_EQ(portef->RecordCount(), 4);
    for (const auto& a : portefs) {
        ASSERT_TRUE(portef->FindKey({TFVDVariant::Int32(a.code)})) << a.code;
        EXPECT_EQ(portef->FieldByName("Lib").AsString(), a.lib) << a.code;
        EXPECT_EQ(portef->FieldByName("Cpte").IsNull(), a.cpteNull) << a.code;
        if (!a.cpteNull) {
            EXPECT_EQ(portef->FieldByName("Cpte").AsInteger(), a.cpte) << a.code;
        }
        EXPECT_EQ(portef->FieldByName("Verrouille").AsInteger(), 0) << a.code;
        EXPECT_EQ(portef->FieldByName("Nrfavori").AsInteger(), a.nrfavori) << a.code;
        EXPECT_EQ(portef->FieldByName("Devise").AsString(), a.devise) << a.code;
    }
    EXPECT_EQ(s.Param("DER_CODE_CPTE"), 11);   // the highest handle, not the number of accounts
    EXPECT_EQ(s.Param("DER_CODE_PORTEF"), 14);
    EXPECT_EQ(s.Rapport().back(), "9 comptes/portefeuilles importés");
}

// With portfolio 5 left out, favourite numbers close up and account 9 becomes 2. No portfolio
// written leaves DER_CODE_PORTEF at 0, while DER_CODE_CPTE is unchanged.
TEST(ImporteACCT, WithoutSecuritiesPortfoliosAreLeftOutAndFavouritesCloseUp) {
    StageRef s(kComptes);
    s.ctx.bImportTitres = false;
    ImporteFI(s.ctx, s.view, s.Src());
    EXPECT_EQ(ImporteACCT(s.ctx, s.view, s.Src()), 5);
    EXPECT_TRUE(s.Lignes("Portef").empty());
    auto compte = s.Table("Compte");
    ASSERT_TRUE(compte->FindKey({TFVDVariant::Int32(9)}));
    EXPECT_EQ(compte->FieldByName("Nrfavori").AsInteger(), 2);
    EXPECT_EQ(s.Param("DER_CODE_PORTEF"), 0);
    EXPECT_EQ(s.Param("DER_CODE_CPTE"), 11);
}

// Row 2 is a portfolio, yet its unknown currency 99 still stops the run although bImportTitres is
// off. The error quotes the untrimmed name. Account 1 was already written and account 3 was never
// reached, which leaves one Compte row.
TEST(ImporteACCT, UnknownCurrencyStopsTheRunEvenForALeftOutPortfolio) {
    StageRef s(R"SQL(
INSERT INTO CRNC (hcrnc, szName, szIsoCode) VALUES (1, 'Euro', 'EUR');
INSERT INTO ACCT (hacct, at, szFull, hcrnc) VALUES (1, 0, 'Courant', 1), (2, 5, ' Titres ', 99), (3, 0, 'Livret', 1);
)SQL");
    s.ctx.bImportTitres = false;
    EXPECT_THROW(ImporteACCT(s.ctx, s.view, s.Src()), AbandonSilencieux);
    ASSERT_EQ(s.view.erreursAppli.size(), 1u);
    EXPECT_EQ(s.view.erreursAppli[0], "Migr/ImporteACCT/50: Erreur handle devise 99 non trouvé pour le compte ' Titres '");
    EXPECT_EQ(s.Lignes("Compte").size(), 1u);
    // The tables were given back: the dossier can be read and written again.
    auto compte = s.Table("Compte");
    compte->Insert();
    compte->FieldByName("Code").SetAsInteger(50);
    compte->FieldByName("Lib").SetAsString("Après");
    compte->Post();
    // Two rows: account 1 from the stopped run plus the one just posted.
    EXPECT_EQ(compte->RecordCount(), 2);
}

}  // namespace
}  // namespace fvd::test
