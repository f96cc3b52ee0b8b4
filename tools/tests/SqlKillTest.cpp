// fvd sql killed with SIGKILL at seeded random moments while it changes a dossier: after
// the next opening (which rolls a torn statement back through its journal) no dossier is
// flagged, each passes the check and holds exactly the state before or after the statement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/storage/file/DBHeader.h"
#include "tools/tests/ToolFixture.h"

extern char** environ;

using namespace fvd;
using namespace fvd::test;

namespace {

using Clock = std::chrono::steady_clock;

// Starts `fvd sql path statement`, kills it after `delay` unless it ended; true when killed.
bool RunAndKill(const std::string& path, const std::string& statement, std::chrono::microseconds delay) {
    const std::string program = std::string(FVD_BIN_DIR) + "/fvd";
    std::vector<std::string> args = {program, "sql", path, statement};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    std::this_thread::sleep_for(delay);
    const bool killed = ::kill(pid, SIGKILL) == 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return killed && WIFSIGNALED(status);
}

}  // namespace

TEST(SqlKill, AKilledStatementLeavesTheOldOrTheNewStateAfterTheNextOpening) {
    const char* const statements[] = {
        "ALTER TABLE Tiers ADD Extra VARCHAR(60)",
        "UPDATE Tiers SET Lib = 'un libellé changé par la mise à jour' WHERE Code > 100",
        "DELETE FROM Tiers WHERE Code > 150",
        "CREATE INDEX I_TiersLib ON Tiers (Lib)",
    };
    // What a reader sees: the table's fields and indexes, and its rows.
    auto content = [](const std::string& path) { return Fvd({"tables", path}).out + Fvd({"dump", path, "Tiers"}).out; };
    const std::string oldContent = content(ToolFiles::Get().Filled());
    std::mt19937 random(20261213);
    int kills = 0, olds = 0, news = 0;
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        // How long the statement takes here, to spread the kills over its whole run.
        const std::string timing = ToolFiles::Get().Copy(ToolFiles::Get().Filled(), "timing.fvd");
        const auto start = Clock::now();
        ASSERT_EQ(Fvd({"sql", timing, statement}).status, 0);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        const std::string newContent = content(timing);
        for (int round = 0; round < 10; ++round) {
            const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Filled(), "killed.fvd");
            const auto delay = std::chrono::microseconds(int64_t(random() % uint32_t(took * 2 + 2000)));
            if (!RunAndKill(path, statement, delay)) continue;  // it ended first
            ++kills;
            const std::string now = content(path);
            EXPECT_EQ(ReadFileBytes(path)[42], kWriteChangesConsistent) << "flagged after " << delay.count() << " us";
            ToolRun check = Fvd({"check", path});
            EXPECT_EQ(check.status, 0) << "damaged after " << delay.count() << " us\n" << check.out << check.err;
            if (now == oldContent) ++olds;
            else if (now == newContent) ++news;
            else ADD_FAILURE() << "neither the old nor the new state after " << delay.count() << " us";
        }
    }
    std::printf("fvd sql kills: %d, old state %d, new state %d\n", kills, olds, news);
}
