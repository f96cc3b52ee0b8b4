// The Windows LockFile: the file opened with no sharing at all, so a second holder is refused
// by the system (a sharing violation), and marked delete-on-close, so the system removes it
// when the holder closes it or dies. Handles fit in 32 bits on 64-bit Windows, so the
// header's int holds one.
#include "platform/LockFile.h"

#include "platform/EnvError.h"
#include "platform/win/WinSystem.h"

namespace fvd::platform {

namespace {

HANDLE AsHandle(int h) { return LongToHandle(h); }

}  // namespace

std::unique_ptr<LockFile> LockFile::TryAcquire(const std::string& path) {
    const std::wstring wide = win::Wide(path);
    // A file on its way out (delete pending) refuses every open for a moment: try again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) return std::unique_ptr<LockFile>(new LockFile(path, HandleToLong(h)));
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return nullptr;
        if (code != ERROR_ACCESS_DENIED) win::ThrowError(code, "create", path);
        Sleep(10);
    }
    return nullptr;
}

LockFile::~LockFile() {
    Remove();
    CloseHandle(AsHandle(FHandle));
}

void LockFile::Remove() {
    // The name goes now where the file system allows it, else when the handle closes.
    FILE_DISPOSITION_INFO_EX gone{};
    gone.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
    if (!SetFileInformationByHandle(AsHandle(FHandle), win::kFileDispositionInfoEx, &gone, sizeof gone)) {
        FILE_DISPOSITION_INFO pending{TRUE};   // its one member, delete
        SetFileInformationByHandle(AsHandle(FHandle), FileDispositionInfo, &pending, sizeof pending);
    }
}

bool FileInUse(const std::string& path) {
    // Asking to share only reading is refused while anyone has the file open for writing or
    // without sharing (the engine's exclusive open).
    HANDLE h = CreateFileW(win::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    OVERLAPPED all{};
    const bool locked = !LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &all);
    if (!locked) UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &all);
    CloseHandle(h);
    return locked;
}

}  // namespace fvd::platform
