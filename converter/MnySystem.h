// What the Money reader and mnyexport ask of the operating system, kept inside converter/ (it
// stands apart from the program): a read-only file mapping, files created, replaced and
// removed by UTF-8 path, the MD5 and SHA-1 digests, and the
// program's arguments in UTF-8. MnySystemPosix.cpp and MnySystemWin.cpp implement it (OpenSSL
// on POSIX, BCrypt on Windows); each compiles to nothing on the other system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fvd::mnysys {

// A whole file mapped read-only; base is null for an empty file.
struct MappedRegion {
    const uint8_t* base = nullptr;
    size_t size = 0;
};
// Throws MnyError(Io) when the file cannot be opened or mapped. A file shortened by another
// program while mapped ends the process with status 1 and a message on standard error.
MappedRegion MapReadOnly(const std::string& path);
void Unmap(const MappedRegion& region);
// Lets the system drop the pages already read; touching them again reads them back.
void DropResidentPages(const MappedRegion& region);

// A new empty file named `prefix` and six unique characters, created exclusively; returns its
// path. Throws ExportWriteError (disk full, or failed) when it cannot be made.
std::string NewUniqueFile(const std::string& prefix);
// Renames `from` over `to` (replacing it); throws ExportWriteError when the system refuses.
void ReplaceFile(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);

enum class DigestKind { Md5, Sha1 };
// Throws MnyError(Io) when the system's digest fails.
std::vector<uint8_t> Digest(DigestKind kind, std::span<const uint8_t> data);

// The characters that end a folder's name in a path.
#ifdef _WIN32
inline constexpr const char* kPathSeparators = "/\\";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// The command line in UTF-8 (on Windows argv is in the ANSI code page: it is read again wide).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace fvd::mnysys
