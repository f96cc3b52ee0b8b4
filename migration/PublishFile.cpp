/*
 * Thin wrappers over POSIX calls raise std::system_error with errno and the path involved.
 */
#include "migration/PublishFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace fvd {

namespace {

[[noreturn]] void Raise(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

void Sync(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) Raise(path);
    if (fsync(fd) != 0) {
        // errno is saved across close so the error raised is fsync's, not one close might set.
        const int err = errno;
        close(fd);
        errno = err;
        Raise(path);
    }
    close(fd);
}

}  // namespace

void SynchroniseFichier(const std::string& path) { Sync(path, O_RDONLY); }

// O_DIRECTORY makes the open fail on anything but a folder; fsync on the folder flushes its
// entries, such as one a rename just changed.
void SynchroniseRepertoire(const std::string& folder) { Sync(folder, O_RDONLY | O_DIRECTORY); }

void RenommeFichier(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) Raise(from + " -> " + to);
}

void SupprimeFichier(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) Raise(path);
}

}  // namespace fvd
