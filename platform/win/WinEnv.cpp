// The Windows implementation of Env: positional ReadFile/WriteFile through OVERLAPPED offsets
// on a synchronous handle, FlushFileBuffers, LockFileEx byte ranges, share modes for the
// whole-file share lock, MoveFileExW with write-through for the atomic replacement, and
// temporary files that vanish when closed. Paths arrive in UTF-8 and go to the system wide.
#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "platform/Env.h"
#include "platform/SystemEnv.h"
#include "platform/win/WinSystem.h"

namespace fvd::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int64_t kChunk = 1 << 30;   // ReadFile and WriteFile take a DWORD count

OVERLAPPED At(int64_t position) {
    OVERLAPPED o{};
    o.Offset = DWORD(uint64_t(position) & 0xFFFFFFFFu);
    o.OffsetHigh = DWORD(uint64_t(position) >> 32);
    return o;
}

std::string Unique6() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string s;
    for (int i = 0; i < 6; ++i) s += kChars[random() % (sizeof kChars - 1)];
    return s;
}

std::string Folder(Env& env, const std::string& folder) {
    std::string dir = folder.empty() ? env.TemporaryFolder() : folder;
    if (dir.back() != '/' && dir.back() != '\\') dir += '\\';
    return dir;
}

class WinFile final : public File {
public:
    WinFile(std::string path, HANDLE h) : File(std::move(path)), FHandle(h) {}

    int64_t ReadAt(int64_t position, void* buffer, int64_t count) override {
        int64_t done = 0;
        while (done < count) {
            OVERLAPPED o = At(position + done);
            DWORD n = 0;
            if (!ReadFile(Handle("read"), static_cast<uint8_t*>(buffer) + done, DWORD(std::min(count - done, kChunk)),
                          &n, &o)) {
                const DWORD code = GetLastError();
                if (code == ERROR_HANDLE_EOF) break;
                win::ThrowError(code, "read", Path());
            }
            if (n == 0) break;
            done += n;
        }
        return done;
    }

    void WriteAt(int64_t position, const void* buffer, int64_t count) override {
        if (position < 0 || count < 0) win::ThrowError(ERROR_INVALID_PARAMETER, "write", Path());
        int64_t done = 0;
        while (done < count) {
            OVERLAPPED o = At(position + done);
            DWORD n = 0;
            if (!WriteFile(Handle("write"), static_cast<const uint8_t*>(buffer) + done,
                           DWORD(std::min(count - done, kChunk)), &n, &o))
                win::ThrowLastError("write", Path());
            if (n == 0) win::ThrowError(ERROR_DISK_FULL, "write", Path());
            done += n;
        }
    }

    void Sync() override {
        if (FlushFileBuffers(Handle("sync"))) return;
        const DWORD code = GetLastError();
        // FlushFileBuffers wants a handle that may write, where fsync takes any: a file opened
        // for reading is flushed through a second handle of the same file.
        if (code == ERROR_ACCESS_DENIED) {
            win::Handle writer(CreateFileW(win::Wide(Path()).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
            if (writer.Valid() && FlushFileBuffers(writer.Get())) return;
        }
        win::ThrowError(code, "sync", Path());
    }

    int64_t Size() override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(Handle("size"), &size)) win::ThrowLastError("size", Path());
        return size.QuadPart;
    }

    void Truncate(int64_t size) override {
        if (size < 0) win::ThrowError(ERROR_INVALID_PARAMETER, "truncate", Path());
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = size;
        if (!SetFileInformationByHandle(Handle("truncate"), FileEndOfFileInfo, &end, sizeof end))
            win::ThrowLastError("truncate", Path());
    }

    bool TryLock(int64_t offset, int64_t count, bool exclusive) override {
        if (!LockRange(offset, count, exclusive)) return false;
        FLocks.push_back({offset, count});
        return true;
    }

    void Unlock(int64_t offset, int64_t count) override {
        // Windows unlocks exactly a range locked before; one not locked is nothing to undo.
        OVERLAPPED o = At(offset);
        if (!UnlockFileEx(Handle("unlock"), 0, Low(count), High(count), &o)) {
            const DWORD code = GetLastError();
            if (code != ERROR_NOT_LOCKED) win::ThrowError(code, "unlock", Path());
            return;
        }
        auto it = std::find_if(FLocks.begin(), FLocks.end(),
                               [&](const Range& r) { return r.offset == offset && r.count == count; });
        if (it != FLocks.end()) FLocks.erase(it);
    }

    bool IsLocked(int64_t offset, int64_t count) override {
        // Windows has no query: a probe lock on each part of the range this open does not hold
        // itself (its own locks would refuse the probe). Another open's shared lock on a range
        // this one also holds shared goes unseen; the engine asks only about ranges it does not hold.
        std::vector<Range> gaps{{offset, count}};
        for (const Range& own : FLocks) {
            std::vector<Range> next;
            for (const Range& g : gaps) {
                const int64_t end = g.offset + g.count, ownEnd = own.offset + own.count;
                if (ownEnd <= g.offset || own.offset >= end) {
                    next.push_back(g);
                    continue;
                }
                if (own.offset > g.offset) next.push_back({g.offset, own.offset - g.offset});
                if (ownEnd < end) next.push_back({ownEnd, end - ownEnd});
            }
            gaps.swap(next);
        }
        for (const Range& g : gaps) {
            if (!LockRange(g.offset, g.count, true)) return true;
            OVERLAPPED o = At(g.offset);
            UnlockFileEx(Handle("lock"), 0, Low(g.count), High(g.count), &o);
        }
        return false;
    }

    void Close() override {
        HANDLE h = FHandle.Release();
        if (h && h != INVALID_HANDLE_VALUE && !CloseHandle(h)) win::ThrowLastError("close", Path());
    }

private:
    struct Range {
        int64_t offset, count;
    };

    static DWORD Low(int64_t count) { return DWORD(uint64_t(count) & 0xFFFFFFFFu); }
    static DWORD High(int64_t count) { return DWORD(uint64_t(count) >> 32); }

    HANDLE Handle(const char* operation) const {
        if (!FHandle.Valid()) win::ThrowError(ERROR_INVALID_HANDLE, operation, Path());
        return FHandle.Get();
    }

    bool LockRange(int64_t offset, int64_t count, bool exclusive) {
        OVERLAPPED o = At(offset);
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (LockFileEx(Handle("lock"), flags, 0, Low(count), High(count), &o)) return true;
        const DWORD code = GetLastError();
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING || code == ERROR_SHARING_VIOLATION) return false;
        win::ThrowError(code, "lock", Path());
    }

    win::Handle FHandle;
    std::vector<Range> FLocks;   // the ranges this open holds, for IsLocked
};

class WinEnv final : public Env {
public:
    std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode, ShareMode share) override {
        DWORD access = GENERIC_READ, disposition = OPEN_EXISTING;
        switch (mode) {
        case OpenMode::ReadOnly: break;
        case OpenMode::ReadWrite: access |= GENERIC_WRITE; break;
        case OpenMode::CreateTruncate:
        case OpenMode::CreatePrivate:
            // A new file takes the access list of its folder: the user's own folders keep
            // other users out, which is what "private" asks.
            access |= GENERIC_WRITE;
            disposition = CREATE_ALWAYS;
            break;
        }
        // Exclusive: nobody else may open the file while we hold it, and we are refused while
        // anyone holds it. Shared and none let every other open through, readers, writers and
        // renames alike, as POSIX does: the engine's own byte locks keep writers apart.
        const DWORD shareFlags = share == ShareMode::Exclusive ? 0 : kShareAll;
        HANDLE h = CreateFileW(win::Wide(path).c_str(), access, shareFlags, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
        if (h == INVALID_HANDLE_VALUE) win::ThrowLastError("open", path);
        return std::make_unique<WinFile>(path, h);
    }

    std::unique_ptr<File> NewTemporaryFile(const std::string& prefix, const std::string& folder) override {
        const std::string dir = Folder(*this, folder);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = dir + prefix + Unique6();
            // No sharing: no other process can open it. Deleted by the system when closed,
            // however the process ends.
            HANDLE h = CreateFileW(win::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                const DWORD code = GetLastError();
                if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
                win::ThrowError(code, "create", path);
            }
            // Where the file system allows it, the name goes at once, as an unlinked file's does.
            FILE_DISPOSITION_INFO_EX gone{};
            gone.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
            SetFileInformationByHandle(h, win::kFileDispositionInfoEx, &gone, sizeof gone);
            return std::make_unique<WinFile>(path, h);
        }
        win::ThrowError(ERROR_FILE_EXISTS, "create", dir + prefix);
    }

    std::string TemporaryFolder() override {
        wchar_t buffer[MAX_PATH + 2];
        const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
        if (n == 0 || n > MAX_PATH + 1) return ".";
        std::wstring dir(buffer, n);
        while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
        return win::Narrow(dir);
    }

    std::string NewUniqueFile(const std::string& folder, const std::string& prefix,
                              const std::string& suffix) override {
        const std::string dir = Folder(*this, folder);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = dir + prefix + Unique6() + suffix;
            HANDLE h = CreateFileW(win::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
                return path;
            }
            const DWORD code = GetLastError();
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) win::ThrowError(code, "create", path);
        }
        win::ThrowError(ERROR_FILE_EXISTS, "create", dir + prefix);
    }

    std::string NewUniqueFolder(const std::string& folder, const std::string& prefix) override {
        const std::string dir = Folder(*this, folder);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = dir + prefix + Unique6();
            if (CreateDirectoryW(win::Wide(path).c_str(), nullptr)) return path;
            const DWORD code = GetLastError();
            if (code != ERROR_ALREADY_EXISTS) win::ThrowError(code, "create", path);
        }
        win::ThrowError(ERROR_ALREADY_EXISTS, "create", dir + prefix);
    }

    bool ReplacesOpenFiles() override { return false; }

    void RenameFile(const std::string& from, const std::string& to) override {
        // Write-through: the rename is on the disk when the call returns (see SyncDir).
        const std::wstring target = win::Wide(to);
        if (MoveFileExW(win::Wide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        DWORD code = GetLastError();
        // A target another program holds open refuses replacement with "access denied" when it
        // shares deletion: asked for itself without sharing, it tells "in use" from denied.
        if (code == ERROR_ACCESS_DENIED) {
            HANDLE h = CreateFileW(target.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) code = ERROR_SHARING_VIOLATION;
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        }
        win::ThrowError(code, "rename", from);
    }

    void DeleteFile(const std::string& path) override {
        const std::wstring wide = win::Wide(path);
        if (DeleteFileW(wide.c_str())) return;
        const DWORD code = GetLastError();
        // A read-only file refuses deletion until its mark is taken off.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_READONLY) &&
            SetFileAttributesW(wide.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
            if (DeleteFileW(wide.c_str())) return;
            const DWORD again = GetLastError();
            SetFileAttributesW(wide.c_str(), attributes);
            win::ThrowError(again, "delete", path);
        }
        win::ThrowError(code, "delete", path);
    }

    // Nothing to do: Windows cannot flush a folder (FlushFileBuffers needs a handle a normal
    // user may not open on one), and needs not: NTFS journals its entries, and every rename
    // this program relies on is made with MOVEFILE_WRITE_THROUGH.
    void SyncDir(const std::string&) override {}

    bool FileExists(const std::string& path) override {
        return GetFileAttributesW(win::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    bool CanWrite(const std::string& path) override {
        const std::wstring wide = win::Wide(path);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
            return false;
        HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        uint8_t b = 0;
        DWORD n = 0, written = 0;
        OVERLAPPED r = At(0), w = At(0);
        const bool ok = ReadFile(h, &b, 1, &n, &r) || GetLastError() == ERROR_HANDLE_EOF;
        const bool wrote = ok && (n == 0 || (WriteFile(h, &b, 1, &written, &w) && written == 1));
        CloseHandle(h);
        return wrote;
    }

    int64_t AvailableMemory() override {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        return GlobalMemoryStatusEx(&status) ? int64_t(status.ullAvailPhys) : 0;
    }

    int ProcessId() override { return int(GetCurrentProcessId()); }
};

}  // namespace

Env& SystemEnv() {
    static WinEnv env;
    return env;
}

}  // namespace fvd::platform
