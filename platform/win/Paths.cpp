#include "platform/Paths.h"

#include <vector>

#include "platform/win/WinSystem.h"

namespace fvd::platform {

// The path holds UTF-16: built from the wide form, never from a narrow string, which the
// library would read in the ANSI code page.
std::filesystem::path PathFromUtf8(const std::string& utf8) { return std::filesystem::path(win::Wide(utf8)); }

std::string Utf8FromPath(const std::filesystem::path& path) { return win::Narrow(path.wstring()); }

std::FILE* OpenCFile(const std::string& utf8, const char* mode) {
    return _wfopen(win::Wide(utf8).c_str(), win::Wide(mode).c_str());
}

std::string ProgramFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0) return Utf8FromPath(std::filesystem::current_path());
        if (n < buffer.size()) return Utf8FromPath(std::filesystem::path(std::wstring(buffer.data(), n)).parent_path());
        buffer.resize(buffer.size() * 2);   // truncated: a long path
    }
}

std::string ProgramFileName(const std::string& base) { return base + ".exe"; }

}  // namespace fvd::platform
