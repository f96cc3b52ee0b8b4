/*
 * Treats a UTF-8 string and a filesystem path as the same bytes. ProgramFolder reads the
 * /proc/self/exe link and falls back to the current folder when that link cannot be read.
 */
#include "platform/Paths.h"

namespace fvd::platform {

// POSIX paths are bytes: the UTF-8 string is the path.
std::filesystem::path PathFromUtf8(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

std::FILE* OpenCFile(const std::string& utf8, const char* mode) { return std::fopen(utf8.c_str(), mode); }

std::string ProgramFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::current_path() : self.parent_path()).string();
}

std::string ProgramFileName(const std::string& base) { return base; }

}  // namespace fvd::platform
