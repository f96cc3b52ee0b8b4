// The platform's processes: a child that dies with its parent and leaves Ctrl+C to it, and a
// watcher that removes what a killed process leaves and nothing when dismissed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/ChildProcess.h"
#include "platform/ExitSweeper.h"

namespace fvd::platform {
namespace {

namespace fs = std::filesystem;

struct Repertoire {
    std::string sDir;
    Repertoire() {
        std::string pattern = (fs::temp_directory_path() / "processusXXXXXX").string();
        sDir = mkdtemp(pattern.data());
    }
    ~Repertoire() { fs::remove_all(sDir); }
    std::string operator/(const std::string& name) const { return sDir + "/" + name; }
};

template <typename F>
bool Attend(F condition) {
    for (int i = 0; i < 200; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Running, not merely waiting to be reaped by whoever adopted it.
bool Vivant(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(ExitSweeper, RemovesWhatAKilledProcessLeftAndNothingOnDismissal) {
    Repertoire d;
    const std::string fichier = d / "dossier.tmp", dossier = d / "run", verrou = d / "verrou", libre = d / "libre";
    for (const bool tue : {true, false}) {
        std::ofstream(fichier) << "x";
        fs::create_directories(dossier + "/convertisseur");
        std::ofstream(dossier + "/convertisseur/export.db") << "export en clair";
        std::ofstream(verrou) << "";
        std::ofstream(libre) << "";

        int tube[2];
        ASSERT_EQ(pipe(tube), 0);
        const pid_t proprietaire = fork();
        if (proprietaire == 0) {
            close(tube[0]);
            ExitSweeper sweeper;
            sweeper.WatchFile(fichier);
            sweeper.WatchFolder(dossier);
            sweeper.WatchLockFile(verrou);
            sweeper.WatchLockFile(libre);
            if (!tue) sweeper.Dismiss();
            (void)!write(tube[1], "ok", 2);
            if (!tue) _exit(0);
            pause();
            _exit(0);
        }
        close(tube[1]);
        char buf[2];
        ASSERT_EQ(read(tube[0], buf, 2), 2);
        close(tube[0]);
        // Another holder has taken one lock since: that lock file stays.
        const int autre = open(libre.c_str(), O_RDWR);
        ASSERT_EQ(flock(autre, LOCK_EX), 0);
        if (tue) kill(proprietaire, SIGKILL);
        waitpid(proprietaire, nullptr, 0);
        if (tue) {
            EXPECT_TRUE(Attend([&] { return !fs::exists(dossier) && !fs::exists(fichier) && !fs::exists(verrou); }));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(fs::exists(dossier) && fs::exists(fichier) && fs::exists(verrou)) << "dismissed";
        }
        EXPECT_TRUE(fs::exists(libre)) << "a lock file someone holds is kept";
        close(autre);
    }
}

TEST(ChildProcess, DiesWithItsParentAndIgnoresCtrlC) {
    Repertoire d;
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    const pid_t parent = fork();
    if (parent == 0) {
        close(tube[0]);
        auto child = ChildProcess::Start("/bin/sh", {"-c", "echo $$ > pid; kill -INT $$; exec sleep 30"}, d.sDir, "");
        (void)!write(tube[1], "ok", 2);
        pause();
        _exit(0);
    }
    close(tube[1]);
    char buf[2];
    ASSERT_EQ(read(tube[0], buf, 2), 2);
    close(tube[0]);
    pid_t enfant = 0;
    ASSERT_TRUE(Attend([&] {
        std::ifstream in(d / "pid");
        return static_cast<bool>(in >> enfant);
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(Vivant(enfant)) << "SIGINT is ignored";
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    EXPECT_TRUE(Attend([&] { return !Vivant(enfant); })) << "the child outlived its parent";
}

}  // namespace
}  // namespace fvd::platform
