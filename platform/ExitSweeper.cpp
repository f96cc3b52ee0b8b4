#include "platform/ExitSweeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace fvd::platform {

namespace {

// Messages on the socket: a kind letter, the path, a NUL. 'Q' alone dismisses the watcher.
constexpr char kFile = 'F', kFolder = 'D', kLock = 'L', kQuit = 'Q';

// Between fork and exec the child of a threaded program may only make plain system calls: the
// watcher keeps what it is told in a fixed buffer and allocates nothing.
constexpr size_t kBufferSize = 1 << 16;
constexpr size_t kMaxFolders = 64;
char gBuffer[kBufferSize];

bool SameFile(int fd, const char* path) {
    struct stat a {}, b {};
    return fstat(fd, &a) == 0 && stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void RemoveLockFile(const char* path) {
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) unlink(path);
    close(fd);
}

[[noreturn]] void Watch(int socketFd, int maxFd) {
    // The terminal's Ctrl+C and a hang-up go to the whole group: the watcher outlives them.
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE}) signal(sig, SIG_IGN);
    // One call for each side of the socket where the kernel has close_range; the loop over
    // every possible descriptor (thousands of failing calls) only where it has not.
    const bool ranged = (socketFd == 0 || close_range(0, unsigned(socketFd) - 1, 0) == 0) &&
                        close_range(unsigned(socketFd) + 1, ~0U, 0) == 0;
    for (int fd = 0; !ranged && fd < maxFd; ++fd)
        if (fd != socketFd) close(fd);
    size_t length = 0;
    for (;;) {
        char scratch[256];
        const bool full = length == kBufferSize;
        const ssize_t n = full ? read(socketFd, scratch, sizeof scratch) : read(socketFd, gBuffer + length, kBufferSize - length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;   // the owner has gone
        if (full) {
            for (ssize_t i = 0; i < n; ++i)
                if (scratch[i] == kQuit) _exit(0);
            continue;
        }
        length += static_cast<size_t>(n);
        for (size_t at = 0; at < length;) {
            size_t end = at;
            while (end < length && gBuffer[end] != '\0') ++end;
            if (end == length) break;
            if (gBuffer[at] == kQuit) _exit(0);
            at = end + 1;
        }
    }
    // Children killed with their owner (the converter) may still be closing their files.
    const timespec pause{0, 200 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    char* rmArgv[kMaxFolders + 4] = {const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>("--")};
    size_t nArgs = 3;
    for (size_t at = 0; at < length;) {
        size_t end = at;
        while (end < length && gBuffer[end] != '\0') ++end;
        if (end == length) break;
        const char* path = gBuffer + at + 1;
        if (gBuffer[at] == kFile) unlink(path);
        else if (gBuffer[at] == kLock) RemoveLockFile(path);
        else if (gBuffer[at] == kFolder && nArgs < kMaxFolders + 3) rmArgv[nArgs++] = gBuffer + at + 1;
        at = end + 1;
    }
    rmArgv[nArgs] = nullptr;
    if (nArgs > 3) {
        execv("/bin/rm", rmArgv);
        execv("/usr/bin/rm", rmArgv);
    }
    _exit(0);
}

}  // namespace

ExitSweeper::ExitSweeper() {
    const long openMax = sysconf(_SC_OPEN_MAX);
    const int maxFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;
    int fds[2];
    // Only this process may hold its end, or the watcher would never see it close. A socket
    // rather than a pipe: telling a watcher that died already must not raise SIGPIPE here.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair");
    const pid_t pid = fork();
    if (pid == 0) Watch(fds[0], maxFd);
    const int forkError = errno;
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        throw std::system_error(forkError, std::generic_category(), "fork");
    }
    FPid = pid;
    FSocket = fds[1];
}

ExitSweeper::~ExitSweeper() { Dismiss(); }

void ExitSweeper::Send(char kind, const std::string& path) {
    if (FSocket < 0) return;
    std::string message(1, kind);
    message.append(path).push_back('\0');
    size_t done = 0;
    while (done < message.size()) {
        const ssize_t n = send(FSocket, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::system_error(errno, std::generic_category(), "watcher");
        done += static_cast<size_t>(n);
    }
}

void ExitSweeper::WatchFile(const std::string& path) { Send(kFile, path); }
void ExitSweeper::WatchFolder(const std::string& path) { Send(kFolder, path); }
void ExitSweeper::WatchLockFile(const std::string& path) { Send(kLock, path); }

void ExitSweeper::Dismiss() {
    if (FSocket < 0) return;
    try {
        Send(kQuit, "");
    } catch (const std::system_error&) {
        // A watcher already gone has nothing left to do.
    }
    close(FSocket);
    FSocket = -1;
    int status = 0;
    while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace fvd::platform
