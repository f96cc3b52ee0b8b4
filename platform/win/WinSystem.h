// What the Windows files of platform/ share: the conversions between the program's UTF-8 and
// the system's UTF-16 (done here, explicitly, whatever the machine's code page), and the one
// translation of a Windows error code into the EnvError the layers above understand; the
// console's echo, turned off for a password.
#pragma once

#include <windows.h>
// Env has a member of this name; windows.h makes it a macro.
#undef DeleteFile

#include <string>

namespace fvd::platform::win {

// Known to Windows 10 (1607 on) but hidden by mingw's headers behind a wrong version test.
constexpr auto kFileDispositionInfoEx = FILE_INFO_BY_HANDLE_CLASS(21);
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

// The errno value with the same meaning (ENOSPC, EAGAIN, EACCES, ENOENT...; EIO otherwise),
// so that callers see one error model on every system.
int ErrnoOf(DWORD code);
[[noreturn]] void ThrowError(DWORD code, const std::string& operation, const std::string& path);
[[noreturn]] void ThrowLastError(const std::string& operation, const std::string& path);

// Turns a console's echo off until RestoreConsoleEcho(); Ctrl+C or a closed console puts it
// back too, then lets the default handler end the program. False, and nothing done, when
// `console` is no console. One at a time in a process.
bool ConsoleEchoOff(HANDLE console);
void RestoreConsoleEcho();

// Owns a HANDLE; INVALID_HANDLE_VALUE and null both mean none.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : FHandle(h) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : FHandle(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Reset();
            FHandle = other.Release();
        }
        return *this;
    }

    HANDLE Get() const { return FHandle; }
    bool Valid() const { return FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE; }
    HANDLE Release() {
        HANDLE h = FHandle;
        FHandle = nullptr;
        return h;
    }
    void Reset(HANDLE h = nullptr) {
        if (Valid()) CloseHandle(FHandle);
        FHandle = h;
    }

private:
    HANDLE FHandle = nullptr;
};

}  // namespace fvd::platform::win
