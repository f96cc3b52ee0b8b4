// An exclusive lock on a small file, held for the life of the object: how two processes agree
// that only one of them works on something (a dossier being built). The holder removes the
// file while it still holds the lock, and a lock counts only while the path still names the
// locked file, so a file being removed can never be held by two processes at once.
#pragma once

#include <memory>
#include <string>

namespace fvd::platform {

class LockFile {
public:
    // nullptr when another process holds it; EnvError when the file cannot be made or locked.
    static std::unique_ptr<LockFile> TryAcquire(const std::string& path);
    ~LockFile();   // Remove(), then the lock goes
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Removes the file, still holding the lock; idempotent, never throws.
    void Remove();
    const std::string& Path() const { return FPath; }

private:
    LockFile(std::string path, int fd) : FPath(std::move(path)), FHandle(fd) {}

    std::string FPath;
    int FHandle;
};

// True when another program holds the file: a share lock on the whole file (the dossier
// engine's while it has a dossier open), a byte-range lock on any byte, or an open for
// writing. A missing or unreadable file is not held.
bool FileInUse(const std::string& path);

}  // namespace fvd::platform
