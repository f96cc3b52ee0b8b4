#include "migration/ExitSweeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace fvd {

namespace {

// Between fork and exec the child of a threaded program may only make plain system calls:
// everything it needs is prepared before the fork.
struct Plan {
    std::vector<std::string> files;
    std::string lockPath;
    std::vector<std::string> rmArgs;   // "rm" "-rf" "--" folders...
    std::vector<char*> rmArgv;
    int lockFd = -1;
    int readFd = -1;
    int maxFd = 1024;
};

bool SameFile(int fd, const char* path) {
    struct stat a {}, b {};
    return fstat(fd, &a) == 0 && stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void Watch(const Plan& p) {
    // The terminal's Ctrl+C and a hang-up go to the whole group: the watcher outlives them.
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE}) signal(sig, SIG_IGN);
    for (int fd = 0; fd < p.maxFd; ++fd)
        if (fd != p.readFd && fd != p.lockFd) close(fd);
    char c = 0;
    ssize_t n;
    do n = read(p.readFd, &c, 1);
    while (n < 0 && errno == EINTR);
    if (n == 1) _exit(0);   // dismissed
    // Children killed with their parent (the converter) may still be closing their files.
    const timespec pause{0, 200 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    for (const auto& f : p.files) unlink(f.c_str());
    if (!p.lockPath.empty() && p.lockFd >= 0 && SameFile(p.lockFd, p.lockPath.c_str())) unlink(p.lockPath.c_str());
    if (p.rmArgv.size() > 4) {
        execv("/bin/rm", p.rmArgv.data());
        execv("/usr/bin/rm", p.rmArgv.data());
    }
    _exit(0);
}

}  // namespace

ExitSweeper::ExitSweeper(const std::vector<std::string>& files, const std::vector<std::string>& folders, int lockFd,
                         const std::string& lockPath) {
    Plan p;
    p.files = files;
    p.lockPath = lockPath;
    p.lockFd = lockFd;
    p.rmArgs = {"rm", "-rf", "--"};
    p.rmArgs.insert(p.rmArgs.end(), folders.begin(), folders.end());
    for (auto& a : p.rmArgs) p.rmArgv.push_back(a.data());
    p.rmArgv.push_back(nullptr);
    const long openMax = sysconf(_SC_OPEN_MAX);
    p.maxFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;

    int fds[2];
    // Only this process may hold its end, or the watcher would never see it close. A socket
    // rather than a pipe: telling a watcher that died already must not raise SIGPIPE here.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair");
    p.readFd = fds[0];
    const pid_t pid = fork();
    if (pid == 0) Watch(p);
    const int forkError = errno;
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        throw std::system_error(forkError, std::generic_category(), "fork");
    }
    FPid = pid;
    FPipe = fds[1];
}

ExitSweeper::~ExitSweeper() { Dismiss(); }

void ExitSweeper::Dismiss() {
    if (FPipe < 0) return;
    const char c = 'q';
    ssize_t n;
    do n = send(FPipe, &c, 1, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    close(FPipe);
    FPipe = -1;
    int status = 0;
    while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace fvd
