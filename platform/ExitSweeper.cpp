#include "platform/ExitSweeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace fvd::platform {

namespace {

// Messages on the socket: a kind letter, the path, a NUL. 'Q' alone dismisses the watcher;
// 'E' names the owner's registry entry, removed last. A registry entry holds the same records.
constexpr char kFile = 'F', kFolder = 'D', kLock = 'L', kEntry = 'E', kQuit = 'Q';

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
    // A session of its own: a kill of the owner's process group (a terminal closing, a
    // supervisor stopping the job) does not reach the watcher. The terminal's Ctrl+C and a
    // hang-up go to the whole group too: the watcher outlives them.
    setsid();
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE}) signal(sig, SIG_IGN);
    // One call for each side of the socket where the kernel has close_range; the loop over
    // every possible descriptor (thousands of failing calls) only where it has not.
    const bool ranged = (socketFd == 0 || close_range(0, unsigned(socketFd) - 1, 0) == 0) &&
                        close_range(unsigned(socketFd) + 1, ~0U, 0) == 0;
    for (int fd = 0; !ranged && fd < maxFd; ++fd)
        if (fd != socketFd) close(fd);
    // The owner waits for this byte: from now on a kill of its group cannot reach us.
    const char ready = 1;
    while (write(socketFd, &ready, 1) < 0 && errno == EINTR) {
    }
    size_t length = 0, scanned = 0;
    const char* entry = nullptr;
    int entryFd = -1;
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
        while (scanned < length) {
            size_t end = scanned;
            while (end < length && gBuffer[end] != '\0') ++end;
            if (end == length) break;
            if (gBuffer[scanned] == kQuit) _exit(0);
            // The owner's registry entry: a shared lock, kept through the exec of rm below, so
            // that no later run sweeps it while this watcher still does the work.
            if (gBuffer[scanned] == kEntry) {
                entry = gBuffer + scanned + 1;
                entryFd = open(entry, O_RDONLY);
                if (entryFd >= 0) flock(entryFd, LOCK_SH);
            }
            scanned = end + 1;
        }
    }
    // The entry may have been made after we heard of it: lock it now, its owner is gone.
    if (entry && entryFd < 0) {
        entryFd = open(entry, O_RDONLY);
        if (entryFd >= 0) flock(entryFd, LOCK_SH);
    }
    // Children killed with their owner (the converter) may still be closing their files.
    const timespec pause{0, 200 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    char* rmArgv[kMaxFolders + 5] = {const_cast<char*>("rm"), const_cast<char*>("-rf"), const_cast<char*>("--")};
    size_t nArgs = 3;
    for (size_t at = 0; at < length;) {
        size_t end = at;
        while (end < length && gBuffer[end] != '\0') ++end;
        if (end == length) break;
        char* path = gBuffer + at + 1;
        if (gBuffer[at] == kFile) unlink(path);
        else if (gBuffer[at] == kLock) RemoveLockFile(path);
        else if (gBuffer[at] == kFolder && nArgs < kMaxFolders + 3) rmArgv[nArgs++] = path;
        at = end + 1;
    }
    // The registry entry goes last: until everything else is gone, a later run may finish the work.
    if (nArgs == 3) {
        if (entry) unlink(entry);
        _exit(0);
    }
    if (entry) rmArgv[nArgs++] = const_cast<char*>(entry);
    rmArgv[nArgs] = nullptr;
    execv("/bin/rm", rmArgv);
    execv("/usr/bin/rm", rmArgv);
    _exit(0);
}

// What a dead owner's registry entry lists, removed as its watcher would have.
void RemoveRecorded(const std::string& records) {
    for (size_t at = 0; at < records.size();) {
        const size_t end = records.find('\0', at);
        if (end == std::string::npos) break;   // a record cut by the owner's death was never created
        const char kind = records[at];
        const std::string path = records.substr(at + 1, end - at - 1);
        if (kind == kFile) unlink(path.c_str());
        else if (kind == kLock) RemoveLockFile(path.c_str());
        else if (kind == kFolder && !path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        at = end + 1;
    }
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string ExitSweeper::RegistryFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/mny2fvd/runs";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/mny2fvd/runs";
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/mny2fvd-runs-" + std::to_string(getuid());
}

int ExitSweeper::SweepDeadOwners(const std::string& registry) {
    int swept = 0;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(registry, ec)) {
        const std::string path = item.path().string();
        if (!EndsWith(path, ".run")) continue;
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        // Locked: its owner or its watcher lives. No longer at its path: just removed.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, path.c_str())) {
            close(fd);
            continue;
        }
        std::string records;
        char chunk[4096];
        for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            records.append(chunk, static_cast<size_t>(n));
        }
        RemoveRecorded(records);
        unlink(path.c_str());
        close(fd);
        ++swept;
    }
    return swept;
}

ExitSweeper::ExitSweeper(const std::string& registry) {
    const std::string folder = registry.empty() ? RegistryFolder() : registry;
    SweepDeadOwners(folder);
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
    char ready = 0;
    ssize_t got;
    do got = read(FSocket, &ready, 1);
    while (got < 0 && errno == EINTR);

    // This process's registry entry, opened after the fork; this process and its watcher each
    // hold a shared lock on it, so that a sweep (which needs it exclusive) leaves it alone while
    // either lives. The watcher learns it to remove it last.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    chmod(folder.c_str(), 0700);
    // Its name is chosen here and told to the watcher first, so that a kill at any moment
    // leaves no entry behind.
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string path = folder + "/" + std::to_string(getpid()) + "-";
    for (int i = 0; i < 10; ++i) path += kChars[random() % (sizeof kChars - 1)];
    path += ".run";
    try {
        Send(kEntry, path);
    } catch (const std::system_error&) {
        return;   // the watcher is gone already
    }
    const int entry = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (entry < 0) return;
    if (flock(entry, LOCK_SH | LOCK_NB) != 0) {
        unlink(path.c_str());
        close(entry);
        return;
    }
    FEntry = entry;
    FEntryPath = path;
}

ExitSweeper::~ExitSweeper() { Dismiss(); }

void ExitSweeper::Send(char kind, const std::string& path) {
    if (FSocket < 0) return;
    std::string message(1, kind);
    message.append(path).push_back('\0');
    // Recorded before the watcher hears it: the path is created only after both.
    if (FEntry >= 0 && kind != kEntry && kind != kQuit) {
        for (size_t done = 0; done < message.size();) {
            const ssize_t n = write(FEntry, message.data() + done, message.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;   // a full disk: the watcher alone will do
            done += static_cast<size_t>(n);
        }
    }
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
    // The entry goes first, still locked (no sweep takes it for a dead owner's): killed after
    // this, the watcher still cleans up; killed before, the entry is still there.
    if (FEntry >= 0) unlink(FEntryPath.c_str());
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
    if (FEntry >= 0) {
        close(FEntry);
        FEntry = -1;
    }
}

}  // namespace fvd::platform
