// A file mapped read-only into memory, unmapped with the object. Its pages are read from
// disk as they are touched; Release() lets the system drop the ones already read, so that
// reading a file from end to end keeps only a bounded part of it resident, whatever its size.
// Bytes handed out stay valid after Release(): touching them again reads them back. A file
// shortened by another program while mapped ends the process with status 1 and a message
// on standard error rather than a crash by signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fvd {

class MnyMappedFile {
public:
    // Throws MnyError(Io) when the file cannot be opened or mapped.
    explicit MnyMappedFile(const std::string& path);
    ~MnyMappedFile();
    MnyMappedFile(const MnyMappedFile&) = delete;
    MnyMappedFile& operator=(const MnyMappedFile&) = delete;

    std::span<const uint8_t> bytes() const { return {FBase, FSize}; }
    void Release() const;

private:
    const uint8_t* FBase = nullptr;
    size_t FSize = 0;
};

}  // namespace fvd
