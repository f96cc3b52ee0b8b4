// The run's private folder: named after its owner, gone with it, and swept by a later run once
// its owner has died.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "data/tests/ExportFixture.h"
#include "migration/lancement/RepertoireTravail.h"

namespace fvd {
namespace {

namespace fs = std::filesystem;

// A scratch folder made on construction and removed with all its content on destruction; operator/
// joins a name onto it.
struct Repertoire {
    std::string sDir = test::CheminTemporaire("nettoyage");
    Repertoire() { fs::create_directories(sDir); }
    ~Repertoire() { fs::remove_all(sDir); }
    std::string operator/(const std::string& name) const { return sDir + "/" + name; }
};

// A process id that no process holds any more.
pid_t PidMort() {
    // The child exits at once; waitpid reaps it, which is what frees the id, since an unreaped
    // child would still hold it.
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(RepertoireTravail, SweepsOnlyTheFoldersOfDeadRuns) {
    Repertoire d;
    const std::string mort = d / ("mny2fvd-" + std::to_string(PidMort()) + "-abcdef");
    // The test's parent process is alive for the whole test.
    const std::string vivant = d / ("mny2fvd-" + std::to_string(getppid()) + "-abcdef");
    // A name with no pid in it is not a run folder and must stay.
    const std::string autre = d / "mny2fvd-pas-un-pid";
    for (const auto& f : {mort, vivant, autre}) {
        fs::create_directories(f + "/sous");
        std::ofstream(f + "/sous/Ms2AAAAAA.tmp") << "export en clair";
    }
    // Only the folder of the dead pid is swept, hence the count of 1.
    EXPECT_EQ(RepertoireTravail::BalaieRepertoiresMorts(d.sDir), 1);
    EXPECT_FALSE(fs::exists(mort));
    EXPECT_TRUE(fs::exists(vivant));
    EXPECT_TRUE(fs::exists(autre));

    // With TMPDIR on the scratch folder, the run's folder is made there and can be checked.
    setenv("TMPDIR", d.sDir.c_str(), 1);
    std::string chemin;
    {
        RepertoireTravail run;
        chemin = run.Path();
        EXPECT_EQ(fs::path(chemin).parent_path().string(), d.sDir);
        EXPECT_EQ(fs::path(chemin).filename().string().rfind("mny2fvd-" + std::to_string(getpid()) + "-", 0), 0u);
        // Only the owner may read, write or enter it (0700).
        EXPECT_EQ(fs::status(chemin).permissions() & fs::perms::all, fs::perms::owner_all);
        std::ofstream(run / "log.txt") << "journal";
    }
    unsetenv("TMPDIR");
    // The folder, and the log inside it, went away with the run at the end of the block.
    EXPECT_FALSE(fs::exists(chemin));
}

}  // namespace
}  // namespace fvd
