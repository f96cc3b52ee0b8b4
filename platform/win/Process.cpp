#include "platform/Process.h"

#include "platform/win/WinSystem.h"

namespace fvd::platform {

int CurrentProcessId() { return int(GetCurrentProcessId()); }

bool ProcessAlive(int pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;   // another user's process
    const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return alive;
}

void MakePrivateFolder(const std::string& path) {
    // A folder under the user's temporary folder inherits its access list, which already
    // keeps other users out.
    if (!CreateDirectoryW(win::Wide(path).c_str(), nullptr)) win::ThrowLastError("create", path);
}

}  // namespace fvd::platform
