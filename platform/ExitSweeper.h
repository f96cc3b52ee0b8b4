// Files and folders that must not outlive this process, however it ends (kill -9 included):
// a small watcher process, started first, learns each path before the path is created and
// waits on a socket whose other end only this process holds. Dismiss() (or the destructor)
// ends the watcher with nothing removed; when this process dies instead, the socket closes
// and the watcher removes what it was told, then ends. A lock file is removed only when the
// watcher can take its lock and it still names the locked file: a newer holder keeps it.
#pragma once

#include <sys/types.h>

#include <string>

namespace fvd::platform {

class ExitSweeper {
public:
    // Throws std::system_error when the watcher cannot be started.
    ExitSweeper();
    ~ExitSweeper();
    ExitSweeper(const ExitSweeper&) = delete;
    ExitSweeper& operator=(const ExitSweeper&) = delete;

    // Tell the watcher before creating the path.
    void WatchFile(const std::string& path);
    void WatchFolder(const std::string& path);     // removed with all it holds
    void WatchLockFile(const std::string& path);   // see above

    // The watcher ends without removing anything; idempotent.
    void Dismiss();

private:
    void Send(char kind, const std::string& path);

    pid_t FPid = -1;
    int FSocket = -1;
};

}  // namespace fvd::platform
