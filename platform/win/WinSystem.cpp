/*
 * Converts strings between the program's UTF-8 and the system's UTF-16, and turns Windows error
 * codes into errno values and thrown EnvErrors. Wide and Narrow each call the system converter
 * twice: once to size the output, then once to fill it. ThrowError keeps the raw Windows code in
 * the message beside the mapped errno.
 */
#include "platform/win/WinSystem.h"

#include <cerrno>

#include "platform/EnvError.h"

namespace fvd::platform::win {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The length is passed explicitly, so no terminating null is counted; if conversion fails, n
    // is 0 and the result is empty.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const std::wstring& utf16) {
    if (utf16.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

int ErrnoOf(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS: return 0;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: case kErrorDiskQuotaExceeded: return ENOSPC;
    case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: case ERROR_LOCK_FAILED:
    // Sharing and lock conflicts map to EAGAIN, a state that may clear if the caller retries.
    case ERROR_USER_MAPPED_FILE: case ERROR_DRIVE_LOCKED: return EAGAIN;
    case ERROR_ACCESS_DENIED: case ERROR_NETWORK_ACCESS_DENIED: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_INVALID_PARAMETER: case ERROR_NEGATIVE_SEEK: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: return ENOMEM;
    // Any code not listed above becomes EIO.
    default: return EIO;
    }
}

void ThrowError(DWORD code, const std::string& operation, const std::string& path) {
    const int err = ErrnoOf(code);
    // For example, ERROR_SHARING_VIOLATION (32) on "open" gives EAGAIN and the operation text
    // "open (Windows 32)".
    throw EnvError(CauseOfErrno(err), err, operation + " (Windows " + std::to_string(code) + ")", path);
}

// This must be called straight after the failing call, because any system call in between may
// replace the last error.
void ThrowLastError(const std::string& operation, const std::string& path) { ThrowError(GetLastError(), operation, path); }

}  // namespace fvd::platform::win
