/*
 * Reports how much space a folder's volume has free for the caller and whether it is read-only,
 * and tells whether a folder takes new files by creating one. VolumeOf makes two system queries,
 * and the read-only check is skipped if the second one fails.
 */
#include "platform/Volume.h"

#include <cerrno>

#include "platform/win/WinSystem.h"

namespace fvd::platform {

VolumeState VolumeOf(const std::string& folder) {
    ULARGE_INTEGER available{}, total{}, free{};
    // If the folder cannot be queried, the result is a value-initialized VolumeState.
    if (!GetDiskFreeSpaceExW(win::Wide(folder).c_str(), &available, &total, &free)) return {};
    VolumeState state{true, false, uint64_t(available.QuadPart)};
    wchar_t root[MAX_PATH];
    DWORD flags = 0;
    // readOnly stays false when the volume root or its flags cannot be read.
    if (GetVolumePathNameW(win::Wide(folder).c_str(), root, MAX_PATH) &&
        GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        state.readOnly = (flags & FILE_READ_ONLY_VOLUME) != 0;
    return state;
}

int FolderWriteError(const std::string& folder) {
    // Windows has no "may I write here" question short of trying: a probe file, gone at close.
    const std::wstring probe = win::Wide(folder) + L"\\.fvd-write-probe-" + std::to_wstring(GetCurrentProcessId());
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A probe that already exists means the folder took a write once, so this counts as
        // writable; any other code goes through ErrnoOf, so access denied gives EACCES.
        return code == ERROR_FILE_EXISTS ? 0 : win::ErrnoOf(code);
    }
    CloseHandle(h);
    return 0;
}

}  // namespace fvd::platform
