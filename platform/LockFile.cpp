/*
 * Takes a lock file by creating it, flocking it without waiting, then checking that the path still
 * names the locked file, and retries when a holder unlinked it in between. The destructor unlinks
 * before closing, so the name goes while the lock is still held. FileInUse probes a file three
 * ways: an exclusive flock, an open-file-description write-lock query over the whole file, and a
 * read lease.
 */
#include "platform/LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/EnvError.h"

namespace fvd::platform {

namespace {

bool SameFile(int fd, const std::string& path) {
    struct stat a {}, b {};
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::unique_ptr<LockFile> LockFile::TryAcquire(const std::string& path) {
    // A holder may remove the file between our open and our lock: then try the new one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) ThrowErrno(errno, "create", path);
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            close(fd);
            if (err == EWOULDBLOCK) return nullptr;
            ThrowErrno(err, "lock", path);
        }
        if (SameFile(fd, path)) return std::unique_ptr<LockFile>(new LockFile(path, fd));
        // The path now names another file or none, so this lock is on an orphan and is dropped.
        // After 20 such tries the caller gets nullptr, as if the lock were held.
        close(fd);
    }
    return nullptr;
}

LockFile::~LockFile() {
    Remove();
    close(FHandle);
}

void LockFile::Remove() {
    if (SameFile(FHandle, FPath)) unlink(FPath.c_str());
}

bool FileInUse(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool inUse = false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) inUse = errno == EWOULDBLOCK;
    else flock(fd, LOCK_UN);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (!inUse && fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) inUse = true;
    // A read lease is refused while any process has the file open for writing.
    if (!inUse) {
        if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) fcntl(fd, F_SETLEASE, F_UNLCK);
        else if (errno == EAGAIN) inUse = true;
    }
    close(fd);
    return inUse;
}

}  // namespace fvd::platform
