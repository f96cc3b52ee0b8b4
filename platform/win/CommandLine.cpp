/*
 * Gives the program's arguments as UTF-8 on Windows by reparsing the wide command line, and
 * switches the console's input and output to UTF-8.
 */
#include "platform/CommandLine.h"

#include "platform/win/WinSystem.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace fvd::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    // Should parsing fail, the narrow argv is used instead, also without the program name.
    if (!wide) return {argv + 1, argv + argc};
    std::vector<std::string> args;
    for (int i = 1; i < n; ++i) args.push_back(win::Narrow(wide[i]));
    LocalFree(wide);
    return args;
}

void UseUtf8Console() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

}  // namespace fvd::platform
