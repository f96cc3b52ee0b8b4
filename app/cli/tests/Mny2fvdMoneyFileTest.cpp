// The whole main job from a Money file: a file written by mnygen (both layouts, with and
// without a password given on standard input) goes through mny2fvd --mny, export step
// included, and the dossier it makes passes fvd check.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/tests/ExportFixture.h"

namespace fvd {
namespace {

struct Dossier {
    std::string sDir = test::CheminTemporaire("mnyfile");
    Dossier() { std::filesystem::create_directories(sDir); }
    ~Dossier() { std::filesystem::remove_all(sDir); }
    std::string operator/(const std::string& name) const { return sDir + "/" + name; }
};

// Runs a built program with `input` on its standard input (from a file, so that a password
// never appears on a command line); returns its exit status and what it wrote.
int RunProgram(const std::string& commandLine, const std::string& input, const Dossier& dir, std::string& output) {
    std::ofstream(dir / "stdin.txt") << input << "\n";
    const std::string cmd = "cd '" + dir.sDir + "' && " + std::string(FVD_BIN_DIR) + "/" + commandLine + " < '" +
                            (dir / "stdin.txt") + "' > '" + (dir / "out.txt") + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    std::stringstream s;
    s << std::ifstream(dir / "out.txt").rdbuf();
    output = s.str();
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(Mny2fvdMoneyFile, AGeneratedMoneyFileMigratesIntoADossierThatPassesTheCheck) {
    struct Case { const char* szLayout; const char* szPassword; const char* szSeed; };
    const Case cases[] = {{"2004", "Mot2Passe", "11"}, {"2008", "", "12"}};
    for (const auto& c : cases) {
        Dossier dir;
        std::string out;
        ASSERT_EQ(RunProgram(std::string("mnygen --seed ") + c.szSeed + " --transactions 1500 --layout " + c.szLayout +
                                 " --password-stdin comptes.mny",
                             c.szPassword, dir, out),
                  0)
            << out;
        // 1: migrated, with the investment activities the migration does not carry over rejected.
        EXPECT_EQ(RunProgram("mny2fvd --mny comptes.mny --out '" + (dir / "comptes.fvd") + "' --password-stdin --yes",
                             c.szPassword, dir, out),
                  1)
            << c.szLayout << ": " << out;
        std::stringstream log;
        log << std::ifstream(dir / "comptes_log.txt").rdbuf();
        EXPECT_NE(log.str().find("non prise en charge par Fintrove"), std::string::npos) << c.szLayout;
        EXPECT_EQ(RunProgram("fvd check '" + (dir / "comptes.fvd") + "'", "", dir, out), 0) << c.szLayout << ": " << out;
        EXPECT_EQ(out.rfind("ok:", 0), 0u) << out;
    }
}

TEST(Mny2fvdMoneyFile, AWrongPasswordOnStandardInputFailsWithoutADossier) {
    Dossier dir;
    std::string out;
    ASSERT_EQ(RunProgram("mnygen --seed 13 --transactions 50 --password-stdin comptes.mny", "juste", dir, out), 0) << out;
    EXPECT_EQ(RunProgram("mny2fvd --mny comptes.mny --out '" + (dir / "comptes.fvd") + "' --password-stdin --yes",
                         "faux", dir, out),
              2)
        << out;
    EXPECT_FALSE(std::filesystem::exists(dir / "comptes.fvd"));
}

}  // namespace
}  // namespace fvd
