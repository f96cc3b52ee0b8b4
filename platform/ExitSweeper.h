// Files and folders that must not outlive this process, however it ends (kill -9 included):
// a small watcher process, started first in a session of its own (so that a kill of this
// process's whole group does not reach it), learns each path before the path is created and
// waits on a socket whose other end only this process holds. Dismiss() (or the destructor)
// ends the watcher with nothing removed; when this process dies instead, the socket closes
// and the watcher removes what it was told, then ends. A lock file is removed only when the
// watcher can take its lock and it still names the locked file: a newer holder keeps it.
// Each path is also recorded in this process's entry of a registry folder of the user's
// (locked while the process or its watcher lives): when the watcher dies too, the next
// ExitSweeper made by any run, in any folder, finds the entry unlocked and removes what it lists.
#pragma once

#include <sys/types.h>

#include <string>

namespace fvd::platform {

class ExitSweeper {
public:
    // Sweeps what dead owners left in `registry` (RegistryFolder() when empty), then starts
    // the watcher. Throws std::system_error when the watcher cannot be started; a registry
    // that cannot be written only leaves the watcher alone to do the work.
    explicit ExitSweeper(const std::string& registry = std::string());
    ~ExitSweeper();
    ExitSweeper(const ExitSweeper&) = delete;
    ExitSweeper& operator=(const ExitSweeper&) = delete;

    // Tell the watcher before creating the path.
    void WatchFile(const std::string& path);
    void WatchFolder(const std::string& path);     // removed with all it holds
    void WatchLockFile(const std::string& path);   // see above

    // The watcher ends without removing anything, and this process's registry entry goes;
    // idempotent.
    void Dismiss();

    // The user's registry of running owners: $XDG_CACHE_HOME/mny2fvd/runs, else
    // ~/.cache/mny2fvd/runs, else one in the temporary folder.
    static std::string RegistryFolder();
    // Removes what the dead owners recorded in `registry` listed, and their entries; returns
    // how many entries went. The entry of a live owner or watcher (locked) is left alone.
    static int SweepDeadOwners(const std::string& registry);

private:
    void Send(char kind, const std::string& path);

    pid_t FPid = -1;
    int FSocket = -1;
    int FEntry = -1;          // this process's registry entry, locked while it lives
    std::string FEntryPath;
};

}  // namespace fvd::platform
