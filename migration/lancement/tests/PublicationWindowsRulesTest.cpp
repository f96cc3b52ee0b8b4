// Publishing under the Windows rules, where a file held open cannot be replaced: the run holds
// the dossier it replaces, so another program is refused for the whole run, and the run lets
// its own hold go just before the rename so that the new dossier still goes in place. A
// program that held the dossier before the run started makes the run refuse in French.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/tests/ExportFixture.h"
#include "migration/lancement/CauseFrancaise.h"
#include "migration/lancement/DossierPublication.h"
#include "platform/FaultInjectionEnv.h"
#include "platform/SystemEnv.h"

namespace fvd {
namespace {

namespace fs = std::filesystem;

TEST(PublicationWindowsRules, ADossierHeldOpenIsNotReplacedAndTheRunSaysItIsInUse) {
    platform::FaultInjectionEnv env(platform::SystemEnv());
    env.EnforceWindowsRules(true);
    platform::ScopedEnv scoped(env);
    const std::string dir = test::CheminTemporaire("publication-windows");
    fs::create_directories(dir);
    const std::string final = dir + "/Comptes.fvd";
    std::ofstream(final, std::ios::binary) << "ancien";
    std::string temporaire;
    {
        DossierPublication p(final);
        temporaire = p.Temporaire();
        std::ofstream(temporaire, std::ios::binary) << "nouveau";
        // Another program that tries to open the dossier once the run has started is refused.
        try {
            env.OpenFile(final, platform::OpenMode::ReadOnly, platform::ShareMode::Shared);
            ADD_FAILURE() << "the dossier being replaced was opened during the run";
        } catch (const platform::EnvError& e) {
            EXPECT_EQ(e.Cause(), platform::SystemCause::Locked);
        }
        p.Publie();
    }
    EXPECT_EQ(test::LitFichier(final), "nouveau");
    EXPECT_FALSE(fs::exists(temporaire));
    // Held by another program before the run starts: refused in French, nothing replaced.
    {
        auto held = env.OpenFile(final, platform::OpenMode::ReadOnly, platform::ShareMode::Shared);
        try {
            DossierPublication p(final);
            ADD_FAILURE() << "a run started on a dossier held by another program";
        } catch (const EchecDossier& e) {
            EXPECT_EQ(e.Cause(), CauseEchec::DossierUtilise);
            EXPECT_NE(std::string(e.what()).find("utilisé par un autre programme"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(test::LitFichier(final), "nouveau");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace fvd
