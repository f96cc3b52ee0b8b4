// The report: reject lines for every shape of transaction, the three summaries, the file's code page and line ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "data/SourceDatabase.h"
#include "data/tests/ExportFixture.h"
#include "migration/contexte/FormatsRapport.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/TfMigration.h"
#include "migration/tests/ReportFile.h"

namespace fvd {
namespace {

// Sets the locale variables for one test and puts the previous values back.
class LocaleScope {
public:
    // Every one of the four variables is saved and unset first, so an LC_TIME or LANG inherited
    // from the shell cannot decide the formats; a null name leaves the environment with no locale
    // at all.
    explicit LocaleScope(const char* name) {
        for (const char* var : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG"}) {
            const char* old = std::getenv(var);
            FSaved.emplace_back(var, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(var);
        }
        if (name) setenv("LC_ALL", name, 1);
    }
    // A variable that was unset before the scope is unset again rather than set to an empty value.
    ~LocaleScope() {
        for (const auto& [var, value] : FSaved) {
            if (value) setenv(var.c_str(), value->c_str(), 1);
            else unsetenv(var.c_str());
        }
    }

private:
    // Each variable's name with its earlier value, nullopt when it was not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// An open report on a temporary file, with the exported database of the test household.
struct ReportFixture {
    test::ExportFixture fx;
    std::string sLog = test::CheminTemporaire("rapport_log.txt");
    TfMigration ctx;
    // Members are built in declaration order, so the exported database and the log path exist
    // before the body opens the report and the source.
    explicit ReportFixture(const std::string& rows = test::kLignesMenage) : fx(rows) {
        ctx.fLog = RapportMigration::Cree(sLog);
        ctx.adocSrce = SourceDatabase::Open(fx.Path());
    }
    // Removes the log file, ignoring any error such as the file not existing.
    ~ReportFixture() {
        std::error_code ignored;
        std::filesystem::remove(sLog, ignored);
    }
    // Closes the report before reading it back, so that the read starts only once writing is
    // finished.
    std::vector<std::string> Lignes() {
        ctx.fLog->Ferme();
        return test::LignesRapport(sLog);
    }
};

TEST(EcritRejet, LinesForEveryShapeOfTransaction) {
    LocaleScope fr("fr_FR.UTF-8");
    // Transaction 20 names an account and a payee that do not exist.
    ReportFixture r(std::string(test::kLignesMenage) +
                    "INSERT INTO TRN (htrn, hacct, dt, amt, mMemo, lHpay) VALUES (20, 99, 38717.0, 5, 'x', 42);");
    struct Case {
        int htrn;
        const char* szRaison;
        bool bRejet;
        const char* szLigne;
    };
    // The third field picks the prefix: true gives Rejet, false Avertissement. Handle 777 is
    // absent from the data, so only a not-found note follows the reason. For handle 20, the
    // missing account and payee each print their handle with a not-found note, while the date,
    // amount and memo are still written.
    const Case cases[] = {
        {10, "Compte inconnu", true,
         "Rejet transaction (10) pour Compte inconnu : Transaction du 15/01/2005 sur le compte (1) Compte courant "
         "pour un montant de -45,50 pour le tiers (1) Boulangerie Martin, mémo = Pain et croissants"},
        {12, "Ventilation incomplète", false,
         "Avertissement transaction (12) pour Ventilation incomplète : Transaction du 10/03/2005 sur le compte (1) "
         "Compte courant pour un montant de -100,00, mémo = Courses"},
        {777, "Doublon", false, "Rejet transaction (777) pour Doublon : Transaction non trouvée !"},
        {20, "Devise", true,
         "Rejet transaction (20) pour Devise : Transaction du 31/12/2005 sur le compte (99) Compte non trouvé ! pour "
         "un montant de 0,00 pour le tiers (42) Tiers non trouvé !, mémo = x"},
    };
    for (const Case& c : cases) EcritRejet(r.ctx, c.htrn, c.szRaison, c.bRejet);
    const auto lines = r.Lignes();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].szLigne);
    EXPECT_EQ(r.ctx.iNbRejets + r.ctx.iNbWarnings, 0) << "the caller counts, not EcritRejet";
}

TEST(EcritResume, TheThreeSummaries) {
    struct Case {
        bool bAnnulation;
        int iRejets, iWarnings;
        std::vector<std::string> lignes;
    };
    // Cancellation wins over the counts: with 3 rejects and 1 warning, only the blank line and the
    // cancellation line are written. Zero of both gives the short line, and either count alone
    // being nonzero gives the full warning block with both numbers.
    const Case cases[] = {
        {true, 3, 1, {"", "Traitement annulé par l'utilisateur"}},
        {false, 0, 0, {"", "Aucune transaction rejetée"}},
        {false, 2, 0,
         {"", "ATTENTION", "2 transaction(s) rejetées", "0 avertissement(s) sur les transaction(s)",
          "Un travail de correction et/ou de saisie manuelle des données importées est nécessaire."}},
        {false, 0, 5,
         {"", "ATTENTION", "0 transaction(s) rejetées", "5 avertissement(s) sur les transaction(s)",
          "Un travail de correction et/ou de saisie manuelle des données importées est nécessaire."}},
    };
    for (const Case& c : cases) {
        // A fresh report over an empty household for each case, so each case reads back only its
        // own summary.
        ReportFixture r("");
        r.ctx.bAnnulation = c.bAnnulation;
        r.ctx.iNbRejets = c.iRejets;
        r.ctx.iNbWarnings = c.iWarnings;
        EcritResume(r.ctx);
        EXPECT_EQ(r.Lignes(), c.lignes) << c.bAnnulation << c.iRejets << c.iWarnings;
    }
}

TEST(RapportMigration, WindowsCodePageWithCrLfAndNoByteOrderMark) {
    const std::string path = test::CheminTemporaire("cp_log.txt");
    {
        // The block ends the report's lifetime before the file is read back.
        auto report = RapportMigration::Cree(path);
        report->EcritLigne("Créé à 10 €");
        report->EcritLigne("");
        report->EcritLigne("日本");   // outside the code page
    }
    // Each accented letter and the euro sign become one byte, each character outside the code page
    // becomes one question mark, and every line, the empty one included, ends in CR LF. The file
    // starts directly with the text, with no byte order mark.
    EXPECT_EQ(test::LitFichier(path), "Cr\xE9\xE9 \xE0 10 \x80\r\n\r\n??\r\n");
    std::filesystem::remove(path);

    // Creating a report in a missing folder throws at once; the error's dynamic type is
    // ErreurRapport and its kind Io.
    try {
        RapportMigration::Cree("/nonexistent-dir/x_log.txt");
        ADD_FAILURE() << "a report in a missing folder";
    } catch (const Error& e) {
        EXPECT_NE(dynamic_cast<const ErreurRapport*>(&e), nullptr);
        EXPECT_EQ(e.Kind(), ErrorKind::Io);
    }
}

TEST(LocaleFormats, ShortDateAndDecimalSeparatorFollowTheLocale) {
    struct Case {
        const char* szLocale;   // nullptr: no locale in the environment
        const char* szDate;
        const char* szMontant;
    };
    // C and no locale both fall back to French formats. de_DE keeps the day-month order with dots,
    // and en_US drops leading zeros and uses a point.
    const Case cases[] = {
        {"fr_FR.UTF-8", "15/01/2005", "-45,50"},
        {"de_DE.UTF-8", "15.01.2005", "-45,50"},
        {"en_US.UTF-8", "1/15/2005", "-45.50"},
        {"C", "15/01/2005", "-45,50"},     // French when the locale says nothing
        {nullptr, "15/01/2005", "-45,50"},
    };
    for (const Case& c : cases) {
        LocaleScope scope(c.szLocale);
        // 38367.99 is late in the day printed as 15/01/2005: the fraction of the day never moves
        // the date forward.
        EXPECT_EQ(DateCourte(38367.99), c.szDate) << (c.szLocale ? c.szLocale : "none");
        // Amounts are in ten-thousandths, so -455000 is -45.50.
        EXPECT_EQ(MontantDeuxDecimales(-455000), c.szMontant) << (c.szLocale ? c.szLocale : "none");
    }
    LocaleScope fr("fr_FR.UTF-8");
    struct Amount {
        int64_t v;
        const char* s;
    };
    // Rounding is half away from zero at the fourth decimal: 49 gives 0,00 and 50 gives 0,01. A
    // negative amount that rounds to zero prints without a sign, and INT64_MIN, which is
    // -922337203685477.5808, gives ,58 without overflowing.
    for (const Amount& a : std::initializer_list<Amount>{{0, "0,00"}, {49, "0,00"}, {50, "0,01"}, {-50, "-0,01"},
                                                        {-49, "0,00"}, {12345678901234, "1234567890,12"},
                                                        {INT64_MIN, "-922337203685477,58"}}) {
        EXPECT_EQ(MontantDeuxDecimales(a.v), a.s) << a.v;
    }
}

}  // namespace
}  // namespace fvd
