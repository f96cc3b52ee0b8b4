// The interactive shell of fvd sql, driven through a pseudo-terminal as a person would use it:
// results as a table by default, a line recalled from the history with the up arrow, .mode
// csv, and .schema text that fvd sql accepts back into an empty dossier.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tools/tests/ToolFixture.h"

using namespace fvd::test;

namespace {

// Runs fvd sql on a pseudo-terminal, so the program sees a terminal as a person would. It owns the
// child process and the master descriptor; the destructor kills the child unless Wait has already
// reaped it.
class PtyShell {
public:
    PtyShell(const std::string& dossier, const std::string& home) {
        struct winsize size {};
        size.ws_row = 40;
        size.ws_col = 200;
        FPid = forkpty(&FMaster, nullptr, nullptr, &size);
        // Child side: HOME points at the test directory, so the history file lands where the test
        // reads it. _exit(127) is reached only if execl fails, and it skips the test process's
        // exit handlers.
        if (FPid == 0) {
            setenv("HOME", home.c_str(), 1);
            setenv("TERM", "xterm", 1);
            const std::string program = std::string(FVD_BIN_DIR) + "/fvd";
            execl(program.c_str(), "fvd", "sql", dossier.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // Kills only a child that was not waited for, so a pid already reaped is never signalled.
    ~PtyShell() {
        if (FPid > 0 && !FWaited) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        if (FMaster >= 0) close(FMaster);
    }
    // False when forkpty failed and returned -1.
    bool Started() const { return FPid > 0; }

    void Send(const std::string& keys) { ASSERT_EQ(write(FMaster, keys.data(), keys.size()), ssize_t(keys.size())); }

    // What the shell wrote until it shows its prompt again, line ends as "\n".
    std::string UntilPrompt() {
        // Stops at the next "fvd> " prompt, at end of file or a read error, or after 30 seconds.
        // Polling every 200 ms lets the deadline be checked even when the shell writes nothing.
        // The text includes the echoed keys.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string text;
        while (text.find("fvd> ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            struct pollfd p {FMaster, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(FMaster, buf, sizeof buf);
            if (n <= 0) break;
            // The terminal writes line ends as "\r\n"; dropping '\r' leaves "\n", so CSV output
            // appears as "Code,Lib\n".
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] != '\r') text += buf[i];
        }
        return text;
    }

    // Returns the exit code, or -1 if the child ended by a signal; FWaited keeps the destructor
    // from killing it.
    int Wait() {
        int status = 0;
        waitpid(FPid, &status, 0);
        FWaited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int FMaster = -1;
    pid_t FPid = -1;
    bool FWaited = false;
};

}  // namespace

TEST(Shell, ATerminalGetsTablesHistoryModesAndASchemaItCanReadBack) {
    const auto& files = ToolFiles::Get();
    const std::string dossier = files.Copy(files.Template(), "shell.fvd");
    const std::filesystem::path home = files.dir / "home";
    std::filesystem::create_directories(home);
    PtyShell shell(dossier, home.string());
    ASSERT_TRUE(shell.Started());
    EXPECT_NE(shell.UntilPrompt().find(".help"), std::string::npos);

    // "\r" is the Enter key; the unfinished first line must bring the "...> " continuation prompt.
    shell.Send("SELECT Code,\rLib FROM Devise;\r");
    std::string answer = shell.UntilPrompt();
    EXPECT_NE(answer.find("...> "), std::string::npos) << answer;  // the statement went on
    EXPECT_NE(answer.find("| Code | Lib  |\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("| EUR  | Euro |\n"), std::string::npos) << answer;

    shell.Send("SELECT COUNT(*) FROM Devise;\r");
    EXPECT_NE(shell.UntilPrompt().find("| COUNT(*) |"), std::string::npos);
    // ESC [ A is the up-arrow key sequence an xterm sends.
    shell.Send("\x1b[A\r");  // the up arrow brings the last statement back
    answer = shell.UntilPrompt();
    EXPECT_NE(answer.find("SELECT COUNT(*) FROM Devise;"), std::string::npos) << answer;
    EXPECT_NE(answer.find("| COUNT(*) |"), std::string::npos) << answer;

    shell.Send(".mode csv\r");
    shell.UntilPrompt();
    shell.Send("SELECT Code, Lib FROM Devise;\r");
    answer = shell.UntilPrompt();
    EXPECT_NE(answer.find("\nCode,Lib\nEUR,Euro\n"), std::string::npos) << answer;

    shell.Send(".schema Devise\r");
    answer = shell.UntilPrompt();
    const size_t create = answer.find("CREATE TABLE");
    ASSERT_NE(create, std::string::npos) << answer;
    // Takes the text from the first CREATE TABLE through the last ';', leaving out the prompt that
    // follows.
    const std::string schema = answer.substr(create, answer.rfind(";") + 1 - create);
    shell.Send(".quit\r");
    EXPECT_EQ(shell.Wait(), 0);

    const std::string empty = (files.dir / "schema.fvd").string();
    ASSERT_EQ(Fvd({"create", empty}).status, 0);
    ToolRun load = Fvd({"sql", empty, schema});
    EXPECT_EQ(load.status, 0) << schema << "\n" << load.err;
    // The schema alone creates the table without rows: the first 12 characters must be "Devise (0
    // ro".
    EXPECT_EQ(Fvd({"tables", empty}).out.substr(0, 12), "Devise (0 ro");
    // The history file is read from the HOME given to the child, so it shows what the shell kept.
    const auto history = ReadFileBytes((home / ".fvd_history").string());
    EXPECT_NE(std::string(history.begin(), history.end()).find("Devise"), std::string::npos) << "no history kept";
}
