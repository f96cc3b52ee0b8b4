// Files and folders that must not outlive this process, however it ends (kill -9 included):
// a small watcher process, started here, waits on a socket whose other end only this process holds.
// Dismiss() (or the destructor) ends the watcher with nothing removed; when this process dies
// instead, the socket closes and the watcher removes the files and folders, then ends.
// A lock descriptor handed over stays held by the watcher until its removals are done, and a
// file listed as that lock's path is removed only while it still names the locked file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace fvd {

class ExitSweeper {
public:
    // Throws std::system_error when the watcher cannot be started.
    ExitSweeper(const std::vector<std::string>& files, const std::vector<std::string>& folders, int lockFd = -1,
                const std::string& lockPath = std::string());
    ~ExitSweeper();
    ExitSweeper(const ExitSweeper&) = delete;
    ExitSweeper& operator=(const ExitSweeper&) = delete;

    // The watcher ends without removing anything; idempotent.
    void Dismiss();
    pid_t WatcherPid() const { return FPid; }

private:
    pid_t FPid = -1;
    int FPipe = -1;
};

}  // namespace fvd
