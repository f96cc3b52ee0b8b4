// Publishing under the Windows rules: a dossier another program opened after the run's start
// check cannot be replaced on Windows. The run must say so in French (the dossier is in use),
// leave the dossier as it was and take its temporary file away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/tests/ExportFixture.h"
#include "migration/CauseFrancaise.h"
#include "migration/DossierPublication.h"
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
        // Another program opens the dossier once the run has started.
        auto held = env.OpenFile(final, platform::OpenMode::ReadOnly, platform::ShareMode::Shared);
        try {
            p.Publie();
            ADD_FAILURE() << "a dossier held open was replaced";
        } catch (const EchecDossier& e) {
            EXPECT_EQ(e.Cause(), CauseEchec::DossierUtilise);
            EXPECT_NE(std::string(e.what()).find("utilisé par un autre programme"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(test::LitFichier(final), "ancien");
    EXPECT_FALSE(fs::exists(temporaire));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace fvd
