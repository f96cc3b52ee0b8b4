// The four-part version (major, minor, release, build) of a program file. Programs built
// from this project carry their version as a marked string inside the file; any other file
// has none and gives four zeros, as does a file that cannot be read.
#pragma once

#include <QString>

#include <cstdint>

namespace fvd {

struct FileVersion {
    uint16_t major = 0, minor = 0, release = 0, build = 0;
    bool operator==(const FileVersion&) const = default;
};

FileVersion VersionFichier(const QString& path);

// The version this program was built with.
FileVersion BuildVersion();

}  // namespace fvd
