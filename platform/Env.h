// What the engine and the tools ask of the operating system: files read and written at
// positions, sync, size, truncate, rename, delete, byte-range locks, private temporary
// files, the clock. Production uses the POSIX implementation (Env::Posix()); a test installs
// another one with ScopedEnv, and every caller reaching Env::Default() then goes through it.
// Every failure raises EnvError with its kind; "held by someone else" is a false return.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/EnvError.h"

namespace fvd::platform {

// CreateTruncate makes a file others may read (0644); CreatePrivate one only its owner may (0600).
enum class OpenMode { ReadOnly, ReadWrite, CreateTruncate, CreatePrivate };
// A whole-file share lock taken at open: Exclusive refuses every other open of the file and
// is refused while another is open; Shared only refuses an Exclusive one.
enum class ShareMode { None, Shared, Exclusive };

// An open file. Positions are absolute; nothing keeps a current position.
class File {
public:
    virtual ~File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Bytes read: fewer than asked only at the end of the file.
    virtual int64_t ReadAt(int64_t position, void* buffer, int64_t count) = 0;
    // Writes every byte or raises.
    virtual void WriteAt(int64_t position, const void* buffer, int64_t count) = 0;
    // Makes everything written so far durable.
    virtual void Sync() = 0;
    virtual int64_t Size() = 0;
    // Grows (with zeros) or shrinks the file.
    virtual void Truncate(int64_t size) = 0;
    // Byte-range locks owned by this open file: two opens of one file exclude each other,
    // even in one process. Non-blocking: false when another open holds a conflicting lock.
    virtual bool TryLock(int64_t offset, int64_t count, bool exclusive) = 0;
    virtual void Unlock(int64_t offset, int64_t count) = 0;
    // True when another open holds a lock on any byte of the range.
    virtual bool IsLocked(int64_t offset, int64_t count) = 0;
    // Releases the handle; further calls raise. The destructor closes quietly.
    virtual void Close() = 0;

    const std::string& Path() const { return FPath; }

protected:
    explicit File(std::string path) : FPath(std::move(path)) {}

private:
    std::string FPath;
};

class Env {
public:
    virtual ~Env() = default;

    // The Env in force: the one a ScopedEnv installed, else the POSIX one.
    static Env& Default();
    // The production implementation.
    static Env& Posix();

    virtual std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, ShareMode share) = 0;
    // A new private (mode 0600) file in `folder` (TemporaryFolder() when empty) whose name
    // starts with `prefix`; it is gone from the folder once closed or the process ends.
    virtual std::unique_ptr<File> NewTemporaryFile(const std::string& prefix, const std::string& folder) = 0;
    virtual std::string TemporaryFolder() = 0;
    // A new empty private file (0600) that stays, named `prefix`, six unique characters and
    // `suffix`, in `folder` (TemporaryFolder() when empty); returns its path.
    virtual std::string NewUniqueFile(const std::string& folder, const std::string& prefix,
                                      const std::string& suffix) = 0;
    // A new private folder (0700) named `prefix` and six unique characters; returns its path.
    virtual std::string NewUniqueFolder(const std::string& folder, const std::string& prefix) = 0;

    // Atomic replacement of `to` when it exists.
    virtual void RenameFile(const std::string& from, const std::string& to) = 0;
    // Whether RenameFile may replace a file this process still holds open. POSIX: yes. Windows:
    // no, the holder must let it go first (and an open by anyone else makes the rename fail).
    virtual bool ReplacesOpenFiles() { return true; }
    // Removes the file, a read-only one too.
    virtual void DeleteFile(const std::string& path) = 0;
    // Makes the entries of a folder (creations, renames, deletions) durable.
    virtual void SyncDir(const std::string& folder) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    // Whether the file can be opened and written: no read-only mark and a probe write works.
    virtual bool CanWrite(const std::string& path) = 0;

    // The same standard clock and sleep on every system; an Env for tests may replace them.
    virtual int64_t NowMicros();
    virtual void SleepMicros(int64_t micros);
    // Physical memory still available to the process, in bytes (0 when unknown).
    virtual int64_t AvailableMemory() = 0;
    virtual int ProcessId() = 0;
};

// Installs `env` as Env::Default() for its lifetime, restoring the previous one after.
class ScopedEnv {
public:
    explicit ScopedEnv(Env& env);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    Env* FPrevious;
};

}  // namespace fvd::platform
