#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

namespace fvd::platform {

namespace {

void WriteAll(int fd, const std::string& text) {
    // A child that ends before reading its input must not kill us with SIGPIPE.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    sigaction(SIGPIPE, &saved, nullptr);
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                                  const std::string& workingDir, const std::string& input) {
    std::vector<std::string> owned{program};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), program);
    if (pipe2(err, O_CLOEXEC) != 0) {
        int e = errno;
        close(in[0]);
        close(in[1]);
        throw std::system_error(e, std::generic_category(), program);
    }
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec. The child dies with its parent,
        // however the parent ends (a parent already gone is caught by the second test), and
        // leaves the terminal's Ctrl+C, sent to the whole group, to the parent to answer.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        signal(SIGINT, SIG_IGN);
        signal(SIGQUIT, SIG_IGN);
        if (dup2(in[0], STDIN_FILENO) >= 0 && chdir(workingDir.c_str()) == 0) execv(program.c_str(), argv.data());
        int e = errno;
        (void)!write(err[1], &e, sizeof e);
        _exit(127);
    }
    int forkError = errno;
    close(in[0]);
    close(err[1]);
    if (pid < 0) {
        close(in[1]);
        close(err[0]);
        throw std::system_error(forkError, std::generic_category(), program);
    }
    // The error pipe closes on a successful exec; otherwise it carries the child's errno.
    int childError = 0;
    ssize_t n;
    do n = read(err[0], &childError, sizeof childError);
    while (n < 0 && errno == EINTR);
    close(err[0]);
    if (n == static_cast<ssize_t>(sizeof childError)) {
        close(in[1]);
        waitpid(pid, nullptr, 0);
        throw std::system_error(childError, std::generic_category(), program);
    }
    std::unique_ptr<ChildProcess> child(new ChildProcess(pid));
    WriteAll(in[1], input);
    close(in[1]);
    return child;
}

ChildProcess::~ChildProcess() {
    if (!FEnded) Stop();
}

void ChildProcess::Reaped(int waitStatus) {
    FEnded = true;
    FStatus = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

bool ChildProcess::Running() {
    if (FEnded) return false;
    int status = 0;
    pid_t r = waitpid(FPid, &status, WNOHANG);
    if (r == FPid) Reaped(status);
    else if (r < 0 && errno != EINTR) FEnded = true;  // not ours any more
    return !FEnded;
}

void ChildProcess::Stop() {
    if (!Running()) return;
    kill(FPid, SIGTERM);
    for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Running()) return;
    kill(FPid, SIGKILL);
    int status = 0;
    if (waitpid(FPid, &status, 0) == FPid) Reaped(status);
    FEnded = true;
}

}  // namespace fvd::platform
