#include "converter/MnyMappedFile.h"

#include "converter/MnyError.h"

#include <cerrno>
#include <cstring>
#include <csignal>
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

// Another program shrinking the file while it is mapped turns the next touch of a lost page
// into SIGBUS. The reader cannot go on then; it says why and ends with the failure status
// instead of dying of the signal.
void OnFileShrunk(int) {
    static const char kMessage[] = "mnyexport: the Money file was shortened by another program while it was read\n";
    [[maybe_unused]] auto ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(1);
}

void CatchFileShrunk() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = OnFileShrunk;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, nullptr) == 0;
    }();
    (void)installed;
}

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
    CatchFileShrunk();
    madvise(base, FSize, MADV_SEQUENTIAL);
}

MnyMappedFile::~MnyMappedFile() {
    if (FBase) munmap(const_cast<uint8_t*>(FBase), FSize);
}

void MnyMappedFile::Release() const {
    if (FBase) madvise(const_cast<uint8_t*>(FBase), FSize, MADV_DONTNEED);
}

}  // namespace fvd
