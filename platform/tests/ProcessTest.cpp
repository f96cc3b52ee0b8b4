// The platform's processes: a child that dies with its parent and leaves Ctrl+C to it, and a
// watcher that removes what a killed process leaves and nothing when dismissed, outlives a
// kill of its owner's process group, and whose registry lets a later owner finish its work.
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
#include <vector>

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

// The pids of a process's children.
std::vector<pid_t> Enfants(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> v;
    for (pid_t p; in >> p;) v.push_back(p);
    return v;
}

// An owner in a process group of its own that watches a file, a folder and a lock file, makes
// them and waits; returns its pid once they exist.
pid_t LanceProprietaire(const std::string& registre, const std::string& fichier, const std::string& dossier,
                        const std::string& verrou) {
    int tube[2];
    if (pipe(tube) != 0) return -1;
    const pid_t proprietaire = fork();
    if (proprietaire == 0) {
        setpgid(0, 0);
        close(tube[0]);
        ExitSweeper sweeper(registre);
        sweeper.WatchFile(fichier);
        sweeper.WatchFolder(dossier);
        sweeper.WatchLockFile(verrou);
        std::ofstream(fichier) << "x";
        fs::create_directories(dossier + "/convertisseur");
        std::ofstream(dossier + "/convertisseur/export.db") << "export en clair";
        const int fd = open(verrou.c_str(), O_RDWR | O_CREAT, 0600);
        flock(fd, LOCK_EX);
        (void)!write(tube[1], "ok", 2);
        pause();
        _exit(0);
    }
    setpgid(proprietaire, proprietaire);
    close(tube[1]);
    char buf[2];
    const bool pret = read(tube[0], buf, 2) == 2;
    close(tube[0]);
    return pret ? proprietaire : -1;
}

TEST(ExitSweeper, OutlivesAKillOfItsOwnersGroupAndItsRegistryOutlivesItself) {
    Repertoire d;
    const std::string registre = d / "registre", fichier = d / "dossier.tmp", dossier = d / "run", verrou = d / "verrou";
    auto restes = [&] { return fs::exists(fichier) || fs::exists(dossier) || fs::exists(verrou); };
    auto entrees = [&] { return static_cast<int>(std::distance(fs::directory_iterator(registre), {})); };

    // The whole group killed: the watcher, in a session of its own, still cleans up.
    pid_t proprietaire = LanceProprietaire(registre, fichier, dossier, verrou);
    ASSERT_GT(proprietaire, 0);
    EXPECT_EQ(entrees(), 1);
    EXPECT_EQ(ExitSweeper::SweepDeadOwners(registre), 0) << "a live owner's entry is left alone";
    kill(-proprietaire, SIGKILL);
    waitpid(proprietaire, nullptr, 0);
    EXPECT_TRUE(Attend([&] { return !restes() && entrees() == 0; })) << "the watcher was killed with the group";

    // Owner and watcher both killed: the registry entry lets the next owner sweep.
    proprietaire = LanceProprietaire(registre, fichier, dossier, verrou);
    ASSERT_GT(proprietaire, 0);
    const std::vector<pid_t> gardiens = Enfants(proprietaire);
    ASSERT_EQ(gardiens.size(), 1u);
    kill(gardiens[0], SIGKILL);
    kill(proprietaire, SIGKILL);
    waitpid(proprietaire, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(restes());
    { ExitSweeper suivant(registre); }
    EXPECT_FALSE(restes()) << "swept by the next owner, wherever it works";
    EXPECT_EQ(entrees(), 0);
}

}  // namespace
}  // namespace fvd::platform
