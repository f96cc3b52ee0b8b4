// Paths are UTF-8 strings everywhere in the program; these are the only ways between such a
// string and std::filesystem::path, which on Windows holds UTF-16 and would otherwise decode
// a narrow string in the ANSI code page ("Données" would name another file). ProgramFolder()
// is the folder of the running program, where the converter and the template sit beside it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace fvd::platform {

std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);
// std::fopen for a UTF-8 path (the wide open on Windows); null with errno set on failure.
std::FILE* OpenCFile(const std::string& utf8, const char* mode);
// The running program's folder; the current folder when the system cannot tell.
std::string ProgramFolder();
// The file name of program `base` on this system ("mnyexport", "mnyexport.exe" on Windows).
std::string ProgramFileName(const std::string& base);

}  // namespace fvd::platform
