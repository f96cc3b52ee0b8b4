// The reference stages inside a whole run: the dossier the preparation made and opened gets the
// currencies, rates, categories, classes, banks, accounts, portfolios, payees, securities and
// prices of a small household export, with their count lines in run order and their Param rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "data/TdmBase.h"
#include "data/tests/ExportFixture.h"
#include "migration/contexte/TfMigration.h"
#include "migration/tests/DossierLu.h"
#include "migration/tests/ReportFile.h"
#include "migration/tests/ScriptedView.h"

namespace fvd::test {
namespace {

// The inner block ends the data module and the migration context before DossierLu opens the
// dossier again on its own database component.
TEST(ReferenceStagesRun, HouseholdExportIntoTheNewDossier) {
    ExportFixture fx(kLignesMenage);
    const std::string dossier = CheminTemporaire("menage.fvd");
    // The log path drops the last four characters, the ".fvd", and adds "_log.txt", so
    // ".../menage.fvd" gives ".../menage_log.txt".
    const std::string log = dossier.substr(0, dossier.size() - 4) + "_log.txt";
    {
        TdmBase dm;
        TfMigration ctx;
        ctx.dmBase = &dm;
        ctx.sNomFicMNY = "menage.mny";
        ctx.sNomFicFVD = dossier;
        ctx.sNomFicLog = log;
        ctx.sNomFicExportExistant = fx.Path();
        ScriptedView view;
        // With no aLaClassification set, ScriptedView answers every classification question with
        // this value, so the run takes the first classification it proposes.
        view.choixClassification = 0;
        LanceMigration(ctx, view);
        // On failure the message shows the first application error the view recorded, or nothing
        // when there was none.
        ASSERT_TRUE(ctx.bTrtOK) << (view.erreursAppli.empty() ? "" : view.erreursAppli[0]);
        // Capital is the fifth Rubrique in key order below, and DER_CODE_RUB is 5 as well.
        EXPECT_EQ(ctx.iRubCapital, 5);
    }

    const auto lignes = LignesRapport(log);
    // Each search starts at the previous match, so the expected lines must come in this order;
    // other report lines may sit between them.
    auto suivante = lignes.begin();
    for (const char* attendu : {"6 catégories importées", "2 devises importées", "6 taux de change de devise importés",
                                "1 banques importées", "3 comptes/portefeuilles importés", "2 tiers importés",
                                "1 titres importés", "1 cours de titre importés"}) {
        suivante = std::find(suivante, lignes.end(), attendu);
        ASSERT_NE(suivante, lignes.end()) << "missing or out of order: " << attendu;
    }
    {
        DossierLu d(dossier);
        // Colonne walks the table in primary-key order and puts ';' after every value, the last
        // one included.
        EXPECT_EQ(d.Colonne("Rubrique", "Lib"), "REVENUS;DÉPENSES;Salaire;Alimentation;Capital (Import MS Money);");
        EXPECT_EQ(d.Colonne("Rubrique", "Categ"), "R;D;R;D;D;");
        EXPECT_EQ(d.Colonne("Classe", "Lib"), "Maison;");
        EXPECT_EQ(d.Colonne("Banque", "Nom"), "Banque du Port;");
        EXPECT_EQ(d.Colonne("Compte", "NomBqe"), "Banque du Port;Banque du Port;");
        EXPECT_EQ(d.Colonne("Compte", "Devise"), "EUR;USD;");
        EXPECT_EQ(d.Colonne("Portef", "Cpte"), "1;");
        EXPECT_EQ(d.Colonne("Tiers", "Lib"), "Boulangerie Martin;Employeur SA;");
        EXPECT_EQ(d.Colonne("Titre", "Lib"), "Fonds Europe;");
        EXPECT_EQ(d.Colonne("Cours", "Titre"), "1;");
        // Every currency has a rate to and from the dossier currency.
        const std::string paires = d.Colonne("Changedv", "Devise1") + "|" + d.Colonne("Changedv", "Devise2");
        for (const char* code : {"GBP", "USD", "EUR"}) EXPECT_NE(paires.find(code), std::string::npos) << code;

        const std::pair<const char*, double> params[] = {
            {"DER_CODE_RUB", 5},  {"DER_CODE_CLASSE", 5}, {"DER_CODE_BQE", 1},   {"DER_CODE_CPTE", 2},
            {"DER_CODE_PORTEF", 3}, {"DER_CODE_TIERS", 2}, {"DER_CODE_TITRE", 1}};
        // Param(code) gives NaN for a missing row, and NaN never compares equal, so a missing row
        // fails here too.
        for (const auto& [code, valeur] : params) EXPECT_EQ(d.Param(code), valeur) << code;
    }
    // The error_code overload keeps a file that is already gone from throwing.
    std::error_code ignored;
    std::filesystem::remove(dossier, ignored);
    std::filesystem::remove(log, ignored);
}

}  // namespace
}  // namespace fvd::test
