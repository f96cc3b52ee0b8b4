// The POSIX implementation of Env: pread/pwrite, fsync, flock for the share mode taken at
// open, open-file-description locks for byte ranges (so two opens in one process exclude
// each other, as byte-range locks do on Windows), mkostemp + unlink for temporary files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/Env.h"
#include "platform/SystemEnv.h"

namespace fvd::platform {

namespace {

class PosixFile final : public File {
public:
    PosixFile(std::string path, int fd) : File(std::move(path)), FHandle(fd) {}
    ~PosixFile() override {
        if (FHandle >= 0) ::close(FHandle);
    }

    int64_t ReadAt(int64_t position, void* buffer, int64_t count) override {
        int64_t done = 0;
        while (done < count) {
            ssize_t n = ::pread(Handle("read"), static_cast<uint8_t*>(buffer) + done, size_t(count - done),
                                off_t(position + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowErrno(errno, "read", Path());
            }
            if (n == 0) break;
            done += n;
        }
        return done;
    }

    void WriteAt(int64_t position, const void* buffer, int64_t count) override {
        if (position < 0 || count < 0) ThrowErrno(EINVAL, "write", Path());
        int64_t done = 0;
        while (done < count) {
            ssize_t n = ::pwrite(Handle("write"), static_cast<const uint8_t*>(buffer) + done, size_t(count - done),
                                 off_t(position + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowErrno(errno, "write", Path());
            }
            if (n == 0) ThrowErrno(ENOSPC, "write", Path());
            done += n;
        }
    }

    void Sync() override {
        if (::fdatasync(Handle("sync")) != 0) ThrowErrno(errno, "sync", Path());
    }

    int64_t Size() override {
        struct stat st{};
        if (::fstat(Handle("size"), &st) != 0) ThrowErrno(errno, "size", Path());
        return int64_t(st.st_size);
    }

    void Truncate(int64_t size) override {
        if (size < 0) ThrowErrno(EINVAL, "truncate", Path());
        if (::ftruncate(Handle("truncate"), off_t(size)) != 0) ThrowErrno(errno, "truncate", Path());
    }

    bool TryLock(int64_t offset, int64_t count, bool exclusive) override {
        return SetLock(exclusive ? F_WRLCK : F_RDLCK, offset, count);
    }

    void Unlock(int64_t offset, int64_t count) override { SetLock(F_UNLCK, offset, count); }

    bool IsLocked(int64_t offset, int64_t count) override {
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = count;
        if (::fcntl(Handle("lock"), F_OFD_GETLK, &fl) != 0) ThrowErrno(errno, "lock", Path());
        return fl.l_type != F_UNLCK;
    }

    void Close() override {
        int fd = FHandle;
        FHandle = -1;
        if (fd >= 0 && ::close(fd) != 0) ThrowErrno(errno, "close", Path());
    }

private:
    int Handle(const char* operation) const {
        if (FHandle < 0) ThrowErrno(EBADF, operation, Path());
        return FHandle;
    }

    bool SetLock(int type, int64_t offset, int64_t count) {
        struct flock fl{};
        fl.l_type = short(type);
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = count;
        if (::fcntl(Handle("lock"), F_OFD_SETLK, &fl) == 0) return true;
        int err = errno;
        if (err == EAGAIN || err == EACCES || err == EINTR) return false;  // held by another open
        ThrowErrno(err, "lock", Path());
    }

    int FHandle;
};

// Whether `path` still names the open file (false when it names another or nothing).
bool StillNamed(int fd, const std::string& path) {
    struct stat a{}, b{};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class PosixEnv final : public Env {
public:
    std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, ShareMode share) override {
        int flags = O_CLOEXEC;
        switch (mode) {
        case OpenMode::ReadOnly: flags |= O_RDONLY; break;
        case OpenMode::ReadWrite: flags |= O_RDWR; break;
        case OpenMode::CreateTruncate:
        case OpenMode::CreatePrivate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        }
        for (int attempt = 0;; ++attempt) {
            int fd = ::open(path.c_str(), flags, mode == OpenMode::CreatePrivate ? 0600 : 0644);
            if (fd < 0) ThrowErrno(errno, "open", path);
            auto file = std::make_unique<PosixFile>(path, fd);
            if (share != ShareMode::None &&
                ::flock(fd, (share == ShareMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
                ThrowErrno(errno == EWOULDBLOCK ? EAGAIN : errno, "open", path);
            // A share lock counts only on the file the path names once it is taken: a file
            // replaced by a rename between the open and the lock (a dossier published while
            // it was held) is opened again, so that no change goes to the file replaced.
            if (share != ShareMode::None && attempt < 20 && !StillNamed(fd, path)) continue;
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            return file;
        }
    }

    std::unique_ptr<File> NewTemporaryFile(const std::string& prefix, const std::string& folder) override {
        std::string dir = folder.empty() ? TemporaryFolder() : folder;
        if (dir.back() != '/') dir += '/';
        std::string pattern = dir + prefix + "XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // mkostemp: a name nobody holds, created exclusively with mode 0600.
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) ThrowErrno(errno, "create", pattern);
        // Unlinked right away: no other process can open it and nothing is left behind.
        ::unlink(name.data());
        return std::make_unique<PosixFile>(name.data(), fd);
    }

    std::string NewUniqueFile(const std::string& folder, const std::string& prefix,
                              const std::string& suffix) override {
        std::string pattern = (folder.empty() ? TemporaryFolder() : folder) + "/" + prefix + "XXXXXX" + suffix;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkostemps(name.data(), int(suffix.size()), O_CLOEXEC);
        if (fd < 0) ThrowErrno(errno, "create", pattern);
        ::close(fd);
        return name.data();
    }

    std::string NewUniqueFolder(const std::string& folder, const std::string& prefix) override {
        std::string pattern = (folder.empty() ? TemporaryFolder() : folder) + "/" + prefix + "XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) ThrowErrno(errno, "create", pattern);
        return name.data();
    }

    std::string TemporaryFolder() override {
        const char* dir = std::getenv("TMPDIR");
        return dir && *dir ? dir : "/tmp";
    }

    void RenameFile(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, "rename", from);
    }

    void DeleteFile(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) ThrowErrno(errno, "delete", path);
    }

    void SyncDir(const std::string& folder) override {
        int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) ThrowErrno(errno, "open", folder);
        int rc = ::fsync(fd);
        int err = errno;
        ::close(fd);
        // Some file systems refuse fsync on a folder; their entries are durable anyway.
        if (rc != 0 && err != EINVAL && err != ENOTSUP) ThrowErrno(err, "sync", folder);
    }

    bool FileExists(const std::string& path) override {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }

    bool CanWrite(const std::string& path) override {
        // No write permission bit at all counts as read-only, even for root.
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 0222) == 0) return false;
        if (::access(path.c_str(), W_OK) != 0) return false;
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        uint8_t b = 0;
        ssize_t n = ::pread(fd, &b, 1, 0);
        bool ok = n >= 0 && (n == 0 || ::pwrite(fd, &b, 1, 0) == 1);
        ::close(fd);
        return ok;
    }

    int64_t AvailableMemory() override {
        // MemAvailable counts the page cache the kernel would give back; MemFree does not.
        std::ifstream in("/proc/meminfo");
        std::string key, unit;
        int64_t kb = 0;
        while (in >> key >> kb >> unit)
            if (key == "MemAvailable:") return kb * 1024;
        long pages = ::sysconf(_SC_AVPHYS_PAGES);
        long pageSize = ::sysconf(_SC_PAGESIZE);
        return pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : 0;
    }

    int ProcessId() override { return int(::getpid()); }
};

}  // namespace

Env& Env::Posix() {
    static PosixEnv env;
    return env;
}

Env& SystemEnv() { return Env::Posix(); }

}  // namespace fvd::platform
