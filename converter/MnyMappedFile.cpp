#include "converter/MnyMappedFile.h"

#include "converter/MnyError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fvd {

namespace {

// Closes the descriptor on every way out; the mapping outlives it.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

MnyMappedFile::MnyMappedFile(const std::string& path) {
    Descriptor d{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (d.fd < 0) throw MnyError(MnyError::Kind::Io, "cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(d.fd, &st) != 0) throw MnyError(MnyError::Kind::Io, "cannot read " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw MnyError(MnyError::Kind::Io, "cannot read " + path + ": not a file");
    FSize = static_cast<size_t>(st.st_size);
    if (FSize == 0) return;
    void* base = mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE, d.fd, 0);
    if (base == MAP_FAILED) throw MnyError(MnyError::Kind::Io, "cannot read " + path + ": " + std::strerror(errno));
    FBase = static_cast<const uint8_t*>(base);
    madvise(base, FSize, MADV_SEQUENTIAL);
}

MnyMappedFile::~MnyMappedFile() {
    if (FBase) munmap(const_cast<uint8_t*>(FBase), FSize);
}

void MnyMappedFile::Release() const {
    if (FBase) madvise(const_cast<uint8_t*>(FBase), FSize, MADV_DONTNEED);
}

}  // namespace fvd
