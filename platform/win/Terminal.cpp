#include "platform/Terminal.h"

#include "platform/TerminalEcho.h"

#include <io.h>

#include <cstdio>

#include "platform/win/WinSystem.h"

namespace fvd::platform {

bool IsTerminal(StandardStream stream) {
    switch (stream) {
    case StandardStream::Input: return _isatty(_fileno(stdin));
    case StandardStream::Output: return _isatty(_fileno(stdout));
    case StandardStream::Error: return _isatty(_fileno(stderr));
    }
    return false;
}

std::unique_ptr<Terminal> Terminal::Open() {
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return nullptr;
    }
    return std::unique_ptr<Terminal>(new Terminal(intptr_t(in), intptr_t(out)));
}

Terminal::~Terminal() {
    CloseHandle(HANDLE(FIn));
    CloseHandle(HANDLE(FOut));
}

void Terminal::Write(const std::string& text) {
    // The console shows UTF-16; the program's text is UTF-8.
    const std::wstring wide = win::Wide(text);
    DWORD written = 0;
    WriteConsoleW(HANDLE(FOut), wide.data(), DWORD(wide.size()), &written, nullptr);
}

bool Terminal::ReadByte(char& c) {
    // ReadConsoleW gives UTF-16 units; they are handed out as UTF-8 bytes, one at a time.
    static thread_local std::string pending;
    while (pending.empty()) {
        wchar_t unit[2];
        DWORD n = 0;
        if (!ReadConsoleW(HANDLE(FIn), unit, 1, &n, nullptr) || n == 0) return false;
        if (unit[0] >= 0xD800 && unit[0] < 0xDC00) {   // a surrogate pair: read its second half
            DWORD m = 0;
            if (ReadConsoleW(HANDLE(FIn), unit + 1, 1, &m, nullptr) && m == 1) ++n;
        }
        pending = win::Narrow(std::wstring(unit, n));
        // The console ends a line with "\r\n"; callers see "\n" alone, as on POSIX.
        std::erase(pending, '\r');
    }
    c = pending.front();
    pending.erase(0, 1);
    return true;
}

Terminal::EchoOff::EchoOff(Terminal& terminal) : FTerminal(terminal) {
    FChanged = win::ConsoleEchoOff(HANDLE(terminal.FIn));
}

Terminal::EchoOff::~EchoOff() {
    if (FChanged) win::RestoreConsoleEcho();
}

namespace win {

namespace {
HANDLE gEchoConsole = INVALID_HANDLE_VALUE;
DWORD gEchoSaved = 0;

// Runs on Ctrl+C or a closed console; FALSE lets the next handler (the default: exit) act.
BOOL WINAPI RestoreEchoOnControl(DWORD) {
    if (gEchoConsole != INVALID_HANDLE_VALUE) SetConsoleMode(gEchoConsole, gEchoSaved);
    return FALSE;
}
}  // namespace

bool ConsoleEchoOff(HANDLE console) {
    DWORD mode = 0;
    if (gEchoConsole != INVALID_HANDLE_VALUE || console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
        return false;
    gEchoConsole = console;
    gEchoSaved = mode;
    SetConsoleCtrlHandler(RestoreEchoOnControl, TRUE);
    if (SetConsoleMode(console, mode & ~DWORD(ENABLE_ECHO_INPUT))) return true;
    SetConsoleCtrlHandler(RestoreEchoOnControl, FALSE);
    gEchoConsole = INVALID_HANDLE_VALUE;
    return false;
}

void RestoreConsoleEcho() {
    if (gEchoConsole == INVALID_HANDLE_VALUE) return;
    SetConsoleMode(gEchoConsole, gEchoSaved);
    SetConsoleCtrlHandler(RestoreEchoOnControl, FALSE);
    gEchoConsole = INVALID_HANDLE_VALUE;
}

}  // namespace win

}  // namespace fvd::platform
