#include "platform/Process.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/EnvError.h"

namespace fvd::platform {

int CurrentProcessId() { return int(getpid()); }

// EPERM: alive, under another user; only "no such process" means it has ended.
bool ProcessAlive(int pid) { return kill(pid_t(pid), 0) == 0 || errno != ESRCH; }

void MakePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0) ThrowErrno(errno, "create", path);
}

}  // namespace fvd::platform
