/*
 * Implements the system layer on POSIX. Files are mapped with mmap and read through the mapping,
 * temporary files come from mkstemp, replacement is rename, and digests go through OpenSSL's
 * one-shot EVP_Digest. The first time a non-empty file is mapped, MapReadOnly installs a SIGBUS
 * handler, so a file cut short under the mapping ends the process with status 1 instead of a
 * signal death. A region from MapReadOnly is released with Unmap, and DropResidentPages may be
 * called on it before then.
 */
#ifndef _WIN32
#include "converter/MnySystem.h"

#include "converter/ExportWriteError.h"
#include "converter/MnyError.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace fvd::mnysys {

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

MappedRegion MapReadOnly(const std::string& path) {
    // O_CLOEXEC keeps child processes from inheriting the descriptor. Descriptor closes it on
    // every throw below, and closing it after mmap leaves the mapping in place.
    Descriptor d{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (d.fd < 0) throw MnyError(MnyError::Kind::Io, "cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(d.fd, &st) != 0) throw MnyError(MnyError::Kind::Io, "cannot read " + path + ": " + std::strerror(errno));
    // Only regular files are mapped; a directory, pipe or device is refused as not a file.
    if (!S_ISREG(st.st_mode)) throw MnyError(MnyError::Kind::Io, "cannot read " + path + ": not a file");
    MappedRegion region;
    region.size = static_cast<size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file returns a region with a null base and size
    // 0.
    if (region.size == 0) return region;
    void* base = mmap(nullptr, region.size, PROT_READ, MAP_PRIVATE, d.fd, 0);
    if (base == MAP_FAILED) throw MnyError(MnyError::Kind::Io, "cannot read " + path + ": " + std::strerror(errno));
    region.base = static_cast<const uint8_t*>(base);
    // The handler is installed only after a successful mapping, and the static flag in
    // CatchFileShrunk makes later calls do nothing.
    CatchFileShrunk();
    // MADV_SEQUENTIAL is only a read-ahead hint, and its result is ignored.
    madvise(base, region.size, MADV_SEQUENTIAL);
    return region;
}

void Unmap(const MappedRegion& region) {
    if (region.base) munmap(const_cast<uint8_t*>(region.base), region.size);
}

void DropResidentPages(const MappedRegion& region) {
    // On a private read-only file mapping, MADV_DONTNEED lets the kernel discard the pages, and
    // the next touch reads them from the file again.
    if (region.base) madvise(const_cast<uint8_t*>(region.base), region.size, MADV_DONTNEED);
}

std::string NewUniqueFile(const std::string& prefix) {
    std::string pattern = prefix + "XXXXXX";
    // mkstemp replaces the six X characters in place and creates the file exclusively, so
    // afterwards pattern holds the final path.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        const int err = errno;
        throw ExportWriteError(ExportWriteError::CauseOfErrno(err),
                               "cannot create a temporary file " + pattern + ": " + std::strerror(err));
    }
    // Only the path is returned, so the descriptor is closed at once.
    close(fd);
    return pattern;
}

void ReplaceFile(const std::string& from, const std::string& to) {
    // On POSIX, std::rename replaces an existing target in one step.
    if (std::rename(from.c_str(), to.c_str()) == 0) return;
    const int err = errno;
    throw ExportWriteError(ExportWriteError::CauseOfErrno(err), "cannot rename " + from + " to " + to + ": " + std::strerror(err));
}

// The result is ignored, so removing a file that is already gone raises nothing.
void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

std::vector<uint8_t> Digest(DigestKind kind, std::span<const uint8_t> data) {
    // The buffer is sized for the largest digest, then cut to the length EVP_Digest reports: 16
    // bytes for MD5, 20 for SHA-1.
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned len = 0;
    const EVP_MD* md = kind == DigestKind::Sha1 ? EVP_sha1() : EVP_md5();
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) != 1)
        throw MnyError(MnyError::Kind::Io, "password digest failed");
    out.resize(len);
    return out;
}

// argv is passed through unchanged as bytes.
std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace fvd::mnysys
#endif
