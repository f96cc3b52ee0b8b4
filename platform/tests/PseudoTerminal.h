// For tests of what a program does to its terminal: the program started on a new pseudo-terminal
// as the foreground job of its own session, keystrokes typed into it (Ctrl+C included, which the
// terminal turns into SIGINT), its output read back, and the terminal's echo setting asked of
// the terminal itself once the program has ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace fvd::test {

class PseudoTerminal {
public:
    // Starts program with args in folder cwd.
    PseudoTerminal(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
        if (openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0) return;
        FPid = fork();
        if (FPid == 0) {
            setsid();
            ioctl(FSlave, TIOCSCTTY, 0);
            dup2(FSlave, 0);
            dup2(FSlave, 1);
            dup2(FSlave, 2);
            if (FSlave > 2) close(FSlave);
            close(FMaster);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            std::vector<std::string> copy(args);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~PseudoTerminal() {
        if (FPid > 0 && !FEnded) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        if (FMaster >= 0) close(FMaster);
        if (FSlave >= 0) close(FSlave);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Started() const { return FPid > 0; }

    // Reads the program's output until it holds `text` or the time is up; true when it does.
    bool WaitFor(const std::string& text, int seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (FOutput.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            if (!Drain(100)) break;
        }
        return FOutput.find(text) != std::string::npos;
    }

    void Type(const std::string& keys) { (void)!write(FMaster, keys.data(), keys.size()); }

    // The wait status once the program has ended (it is killed after `seconds`).
    int Wait(int seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(FPid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) kill(FPid, SIGKILL);
            Drain(10);   // the program never blocks on a full terminal
        }
        FEnded = true;
        return status;
    }

    // Until the echo is off, or the time is up (generous: a loaded machine starts programs slowly).
    bool WaitEchoOff(int seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (EchoOn() && std::chrono::steady_clock::now() < end) Drain(10);
        return !EchoOn();
    }

    bool EchoOn() const {
        termios t{};
        return tcgetattr(FSlave, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }

    const std::string& Output() const { return FOutput; }

private:
    // Reads what the program wrote within `milliseconds`; false once the terminal is gone.
    bool Drain(int milliseconds) {
        pollfd p{FMaster, POLLIN, 0};
        if (poll(&p, 1, milliseconds) <= 0) return true;
        char buffer[4096];
        const ssize_t n = read(FMaster, buffer, sizeof buffer);
        if (n <= 0) return false;
        FOutput.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int FMaster = -1, FSlave = -1;
    pid_t FPid = -1;
    bool FEnded = false;
    std::string FOutput;
};

}  // namespace fvd::test
