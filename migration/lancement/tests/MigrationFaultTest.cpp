// A whole small migration over an existing dossier with the disk full from one operation on
// (a write, a growth, a sync, the final rename, and everything after it refused): the
// destination then holds the earlier dossier byte for byte, with its report and balance check,
// or the complete new one, a failed run reports no success and names the full disk first, and
// the next run sweeps whatever the failed one could not remove.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "data/TdmBase.h"
#include "data/tests/DossierComplet.h"
#include "data/tests/ExportFixture.h"
#include "migration/lancement/CauseFrancaise.h"
#include "migration/contexte/TfMigration.h"
#include "migration/tests/ScriptedView.h"
#include "platform/FaultInjectionEnv.h"
#include "platform/SystemEnv.h"

namespace fvd {
namespace {

namespace fs = std::filesystem;
using platform::FaultInjectionEnv;

struct Repertoire {
    std::string sDir = test::CheminTemporaire("pannes");
    Repertoire() { fs::create_directories(sDir); }
    ~Repertoire() { fs::remove_all(sDir); }
    std::string operator/(const std::string& name) const { return sDir + "/" + name; }
    size_t NbEntrees() const { return static_cast<size_t>(std::distance(fs::directory_iterator(sDir), {})); }
};

// One migration of the export into `dossier`; the failure point 0 lets everything through.
bool Migre(const std::string& exportPath, const std::string& dossier, int64_t point, bool& declenche,
           int64_t& operations, std::vector<TexteDialogue>& erreurs) {
    FaultInjectionEnv env(platform::SystemEnv());
    env.FailAt(point, FaultInjectionEnv::kAll, ENOSPC, true);
    platform::ScopedEnv scoped(env);
    TdmBase dm;
    TfMigration ctx;
    ctx.dmBase = &dm;
    ctx.sNomFicMNY = "/home/marie/Comptes.mny";
    ctx.sNomFicFVD = dossier;
    ctx.sNomFicLog = dossier.substr(0, dossier.size() - 4) + "_log.txt";
    ctx.sNom = "Dupont";
    ctx.sNomFicExportExistant = exportPath;
    test::ScriptedView view;
    LanceMigration(ctx, view);
    declenche = env.Fired();
    operations = env.Count();
    erreurs = view.erreurs;
    return ctx.bTrtOK;
}

TEST(MigrationFault, AFailingDiskLeavesTheEarlierDossierOrTheNewOne) {
    Repertoire d;
    test::ExportFixture fx(test::kLignesMenage);
    const std::string dossier = d / "Comptes.fvd";
    bool declenche = false;
    int64_t total = 0;
    std::vector<TexteDialogue> erreurs;
    ASSERT_TRUE(Migre(fx.Path(), dossier, 0, declenche, total, erreurs));
    const std::string ancien = test::LitFichier(dossier);
    const std::string controle = d / "Comptes_controle.csv";
    const std::string ancienControle = test::LitFichier(controle);
    // The earlier report, told apart from any new one however alike the runs are.
    const std::string rapport = d / "Comptes_log.txt";
    const std::string ancienRapport = test::LitFichier(rapport) + "rapport de l'ancien dossier\r\n";
    ASSERT_FALSE(ancienControle.empty());
    ASSERT_GT(total, 10);

    // Every point would take a minute: the first and last five, and twenty spread between.
    std::vector<int64_t> points;
    for (int64_t p = 1; p <= total; ++p)
        if (p <= 5 || p > total - 5 || p % std::max<int64_t>(1, total / 20) == 0) points.push_back(p);
    // Each point starts from the same files: the earlier dossier, nothing beside it.
    auto remetEnPlace = [&] {
        for (const auto& e : fs::directory_iterator(d.sDir))
            if (e.path().filename().string()[0] == '.') fs::remove(e.path());
        std::ofstream(dossier, std::ios::binary | std::ios::trunc) << ancien;
        std::ofstream(rapport, std::ios::binary | std::ios::trunc) << ancienRapport;
        fs::remove(d / "Comptes_echec_log.txt");
    };
    std::map<std::string, int> issues;
    int enFrancais = 0;
    for (const int64_t point : points) {
        const std::string ou = "failure at operation " + std::to_string(point) + " of " + std::to_string(total);
        int64_t n = 0;
        remetEnPlace();
        const bool ok = Migre(fx.Path(), dossier, point, declenche, n, erreurs);
        // The disk refused the removal of the temporary file too: nothing else may be there.
        for (const auto& e : fs::directory_iterator(d.sDir)) {
            const std::string nom = e.path().filename().string();
            EXPECT_TRUE(nom == "Comptes.fvd" || nom == "Comptes_log.txt" || nom == "Comptes_controle.csv" ||
                        nom == "Comptes_echec_log.txt" || nom.rfind(".Comptes.fvd.", 0) == 0)
                << ou << ": " << nom;
        }
        if (test::LitFichier(dossier) == ancien) {
            EXPECT_FALSE(ok) << ou << ": success reported for a dossier not published";
            EXPECT_EQ(test::LitFichier(controle), ancienControle) << ou << ": the balance check of the earlier dossier stays";
            EXPECT_EQ(test::LitFichier(rapport), ancienRapport) << ou << ": the report of the earlier dossier stays";
            ++issues["earlier dossier"];
            if (!erreurs.empty() && erreurs.back().sContenu.rfind(TexteCause(CauseEchec::DisquePlein), 0) == 0)
                ++enFrancais;
        } else {
            EXPECT_TRUE(test::ALaLigneDossier(dossier)) << ou << ": neither the earlier dossier nor a complete one";
            ++issues["new dossier"];
        }
    }
    EXPECT_EQ(enFrancais, issues["earlier dossier"]) << "every failure names the full disk first";
    // What a failed run could not remove, the next one sweeps.
    remetEnPlace();
    int64_t n = 0;
    EXPECT_FALSE(Migre(fx.Path(), dossier, total / 2, declenche, n, erreurs));
    EXPECT_GT(d.NbEntrees(), 2u) << "the refused removal left the temporary file";
    ASSERT_TRUE(Migre(fx.Path(), dossier, 0, declenche, n, erreurs));
    EXPECT_EQ(d.NbEntrees(), 3u) << "the next run leaves the dossier, its report and its balance check, nothing beside";
    std::printf("migration under a failing disk: %zu failure points of %lld operations;", points.size(),
                static_cast<long long>(total));
    for (const auto& [quoi, nb] : issues) std::printf(" %s %d;", quoi.c_str(), nb);
    std::printf(" failures named \"disque plein\" first: %d\n", enFrancais);
}

}  // namespace
}  // namespace fvd
