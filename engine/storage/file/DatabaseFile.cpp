/*
 * Wraps one platform file handle for the dossier storage: create, open, close, delete and rename,
 * positional reads and writes, flush, size changes and non-blocking byte-range locks. Each
 * platform EnvError is turned into an EFVDException that carries the system errno and cause.
 * Reads, writes, flush, size and lock calls first run once; on an EnvError they check whether the
 * handle still answers and otherwise reopen it with the stored name and modes, then try once more.
 * FPosition never steers I/O, since every read and write takes an explicit position; it only
 * records where the last transfer ended, for Position() and error messages. Most operations first
 * check FIsOpened, so opening twice or closing a closed file raises.
 */
#include "engine/storage/file/DatabaseFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/storage/base/FVDException.h"
#include "platform/LostFile.h"

namespace fvd {

using platform::EnvError;

namespace {

// Used where only errno is at hand, as in ReadBuffer after a non-raising read; elsewhere the
// EnvError supplies its own system text.
std::string ErrorText(int err) { return std::strerror(err); }

// Lock failures that mean the file is gone or broken rather than held by someone else
// (the counterparts of access denied, invalid handle, read/write fault, network loss).
bool IsCriticalLockError(int err) { return platform::IsLostFileError(err); }

// Runs `op` once, and once more after a reopen when the first try raised; the second
// failure is passed on.
template <typename Op>
auto WithRetry(TFVDDatabaseFile& file, Op op) -> decltype(op()) {
    // Only EnvError starts the retry; an EFVDException or any other exception from op passes
    // straight through.
    try {
        return op();
    } catch (const EnvError&) {
        // When the reopen fails, `throw;` rethrows the first EnvError, so the caller reports the
        // original cause rather than the reopen's.
        if (!file.ReopenDatabaseFile()) throw;
    }
    // Outside the try, so a second failure reaches the caller as EnvError; if the handle still
    // answered, this retries on the same handle.
    return op();
}

}  // namespace

TFVDDatabaseFile::~TFVDDatabaseFile() = default;

void TFVDDatabaseFile::CheckOpened(const char* operation) const {
    // The operation name goes into the message, which is how callers tell which method was
    // refused.
    if (!FIsOpened) throw EFVDException(native::CannotPerformOperationClosed, operation);
}

void TFVDDatabaseFile::CheckClosed(const char* operation) const {
    if (FIsOpened) throw EFVDException(native::CannotPerformOperationOpened, operation);
}

// Both OpenFile and ReopenDatabaseFile pass the same code here. Only smExclusive maps to an
// exclusive platform share; smShareDenyNone and smShareDenyWrite both open shared.
void TFVDDatabaseFile::OpenHandle(int64_t errorCode) {
    // Sharing: an exclusive open refuses every other open and is refused while others are open.
    try {
        // FFile is assigned only after OpenFile returns, so a failed open leaves the previous
        // handle untouched.
        FFile = platform::Env::Default().OpenFile(
            FFileName, FAccessMode == amReadOnly ? platform::OpenMode::ReadOnly : platform::OpenMode::ReadWrite,
            FShareMode == smExclusive ? platform::ShareMode::Exclusive : platform::ShareMode::Shared);
    } catch (const EnvError& e) {
        throw EFVDException(int(errorCode), native::CannotOpenFile, FFileName, e.Errno(), e.SystemText())
            .WithCause(e.Cause(), e.Errno());
    }
}

void TFVDDatabaseFile::CreateAndOpenFile(const std::string& FileName) {
    CheckClosed("CreateFile");
    // find_first_not_of returns npos for an empty name as well as for one made only of spaces and
    // tabs, so "" and " \t" are refused while " a" is accepted.
    if (FileName.find_first_not_of(" \t") == std::string::npos) throw EFVDException(native::CannotCreateFileBlankName);
    try {
        FFile = platform::Env::Default().OpenFile(FileName, platform::OpenMode::CreateTruncate,
                                                  platform::ShareMode::Exclusive);
    } catch (const EnvError& e) {
        throw EFVDException(native::CannotCreateFileSystem, FileName, e.Errno(), e.SystemText())
            .WithCause(e.Cause(), e.Errno());
    }
    // Name, modes and open state change only after the create succeeded; a failed create leaves
    // the object closed with its earlier name.
    FFileName = FileName;
    FAccessMode = amReadWrite;
    FShareMode = smExclusive;
    FIsOpened = true;
    FWasCriticalError = false;
    FPosition = 0;
}

void TFVDDatabaseFile::OpenFile(const std::string& FileName, TFVDAccessMode AccessMode, TFVDShareMode ShareMode) {
    CheckClosed("OpenFile");
    if (AccessMode != amReadOnly && AccessMode != amReadWrite)
        throw EFVDException(native::UnknownAccessMode, int(AccessMode));
    if (ShareMode != smExclusive && ShareMode != smShareDenyNone && ShareMode != smShareDenyWrite)
        throw EFVDException(native::UnknownShareMode, int(ShareMode));
    // Name and modes are stored before the open attempt, so a failed open still leaves them set
    // while FIsOpened stays false; ReopenDatabaseFile relies on these stored values.
    FFileName = FileName;
    FAccessMode = AccessMode;
    FShareMode = ShareMode;
    OpenHandle(30364);
    FIsOpened = true;
    FWasCriticalError = false;
    FPosition = 0;
}

void TFVDDatabaseFile::CloseFile() {
    CheckOpened("CloseFile");
    // The handle is moved out and FIsOpened cleared before Close, so even when Close throws the
    // object counts as closed and can be opened again.
    std::unique_ptr<platform::File> file = std::move(FFile);
    FIsOpened = false;
    if (!file) return;
    try {
        file->Close();
    } catch (const EnvError& e) {
        throw EFVDException(native::CannotCloseFileSystem, FFileName, e.Errno(), e.SystemText())
            .WithCause(e.Cause(), e.Errno());
    }
}

void TFVDDatabaseFile::DeleteFile(const std::string& FileName) {
    // Works on any name, not only FFileName, but this object must be closed.
    CheckClosed("DeleteFile");
    try {
        platform::Env::Default().DeleteFile(FileName);
    } catch (const EnvError& e) {
        throw EFVDException(native::CannotDeleteFileSystem, FileName, e.Errno(), e.SystemText())
            .WithCause(e.Cause(), e.Errno());
    }
}

void TFVDDatabaseFile::RenameFile(const std::string& oldName, const std::string& newName) {
    try {
        // No open or closed check here; when the current file is renamed, FFileName follows so a
        // later reopen finds it under its new name.
        platform::Env::Default().RenameFile(oldName, newName);
    } catch (const EnvError& e) {
        throw EFVDException(native::CannotRenameFile, oldName, newName, e.Errno(), e.SystemText())
            .WithCause(e.Cause(), e.Errno());
    }
    if (FFileName == oldName) FFileName = newName;
}

// A size query is the liveness probe: any EnvError or a null handle yields false, and nothing
// escapes.
bool TFVDDatabaseFile::HandleAnswers() noexcept {
    try {
        if (FFile) {
            FFile->Size();
            return true;
        }
    } catch (const EnvError&) {
    }
    return false;
}

// A handle that still answers is kept as it is. Otherwise three attempts: the first at once, the
// second and third after one-second sleeps, so about two seconds of waiting at most.
bool TFVDDatabaseFile::ReopenDatabaseFile() {
    if (HandleAnswers()) return true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) platform::Env::Default().SleepMicros(1000000);
        // Dropping the old handle before each attempt leaves FFile null when all three fail; later
        // calls then raise EBADF inside their lambdas, which starts another reopen.
        FFile.reset();
        try {
            // Success clears FWasCriticalError, so TryLock stops reporting locks as granted after
            // a critical error.
            OpenHandle(30364);
            FWasCriticalError = false;
            return true;
        } catch (const EFVDException&) {
        }
    }
    return false;
}

int64_t TFVDDatabaseFile::TryReadBuffer(void* Buffer, int64_t Count, int64_t Position) noexcept {
    // Early -1 for a closed object, a negative count or a negative position, before any I/O.
    if (!FIsOpened || Count < 0 || Position < 0) return -1;
    int64_t n = -1;
    try {
        // The throw expression in the ternary turns a missing handle into an EnvError, so the
        // retry path reopens it.
        n = WithRetry(*this, [&] { return FFile ? FFile->ReadAt(Position, Buffer, Count) : throw EnvError(platform::SystemCause::Io, EBADF, "read", FFileName); });
    } catch (const EnvError& e) {
        // errno carries the cause to ReadBuffer, which has no EnvError to read it from.
        errno = e.Errno();
        return -1;
    }
    // A short read at end of file still counts: 4096 bytes asked at 8192 from a 10000-byte file
    // give n = 1808 and FPosition = 10000.
    FPosition = Position + n;
    return n;
}

int64_t TFVDDatabaseFile::ReadBuffer(void* Buffer, int64_t Count, int64_t Position, int ErrorCode) {
    CheckOpened("ReadBuffer");
    int64_t n = TryReadBuffer(Buffer, Count, Position);
    if (n < 0) {
        // errno is captured at once because Size() below may change it.
        int err = errno;
        throw EFVDException(ErrorCode, native::CannotReadFile, FFileName, Position, Count, FPosition, Size(), err,
                            ErrorText(err))
            .WithCause(platform::CauseOfErrno(err), err);
    }
    return n;
}

void TFVDDatabaseFile::WriteBuffer(const void* Buffer, int64_t Count, int64_t Position, int ErrorCode) {
    CheckOpened("WriteBuffer");
    try {
        WithRetry(*this, [&] {
            if (!FFile) throw EnvError(platform::SystemCause::Io, EBADF, "write", FFileName);
            FFile->WriteAt(Position, Buffer, Count);
        });
    } catch (const EnvError& e) {
        // The size in the message is best effort: -1 when the handle is gone or the size query
        // fails too.
        int64_t size = -1;
        try {
            if (FFile) size = FFile->Size();
        } catch (const EnvError&) {
        }
        throw EFVDException(ErrorCode, native::CannotWriteFile, FFileName, Position, Count, FPosition, size, e.Errno(),
                            e.SystemText())
            .WithCause(e.Cause(), e.Errno());
    }
    // Updated only after a successful write, to the end of the written range.
    FPosition = Position + Count;
}

void TFVDDatabaseFile::FlushFileBuffers() {
    CheckOpened("FlushFileBuffers");
    try {
        WithRetry(*this, [&] {
            if (!FFile) throw EnvError(platform::SystemCause::Io, EBADF, "sync", FFileName);
            FFile->Sync();
        });
    } catch (const EnvError& e) {
        throw EFVDException(native::CannotFlushFileBuffers, FFileName, e.Errno(), e.SystemText())
            .WithCause(e.Cause(), e.Errno());
    }
}

int64_t TFVDDatabaseFile::Size() {
    CheckOpened("GetSize");
    try {
        return WithRetry(*this, [&] {
            if (!FFile) throw EnvError(platform::SystemCause::Io, EBADF, "size", FFileName);
            return FFile->Size();
        });
    } catch (const EnvError& e) {
        throw EFVDException(native::CannotGetFileSize, FFileName, e.Errno(), e.SystemText())
            .WithCause(e.Cause(), e.Errno());
    }
}

// Negative sizes are refused inside the try, so they surface as the same truncate error as a
// platform failure.
void TFVDDatabaseFile::SetSize(int64_t NewSize) {
    CheckOpened("SetSize");
    // A grown file is zero-filled, so new pages read as zeros until written.
    try {
        if (NewSize < 0) throw EnvError(platform::SystemCause::Io, EINVAL, "truncate", FFileName);
        WithRetry(*this, [&] {
            if (!FFile) throw EnvError(platform::SystemCause::Io, EBADF, "truncate", FFileName);
            FFile->Truncate(NewSize);
        });
    } catch (const EnvError& e) {
        throw EFVDException(native::CannotTruncateFile, FFileName, NewSize, e.Errno(), e.SystemText())
            .WithCause(e.Cause(), e.Errno());
    }
    // A position past the new end is clamped: FPosition 12288 after truncating to 8192 becomes
    // 8192.
    if (FPosition > NewSize) FPosition = NewSize;
}

int64_t TFVDDatabaseFile::Position() {
    CheckOpened("GetPosition");
    return FPosition;
}

void TFVDDatabaseFile::SetPosition(int64_t newPosition, int ErrorCode) {
    CheckOpened("SetPosition");
    // Only records the position; nothing is sought in the file, and any non-negative value, even
    // past the end, is accepted.
    if (newPosition < 0)
        throw EFVDException(ErrorCode, native::CannotSetFilePosition, newPosition, FFileName, FPosition, Size());
    FPosition = newPosition;
}

// Lock or unlock one range. A plain false from the platform (held by another handle) is returned
// at once; only an exception goes on to the reopen path.
bool TFVDDatabaseFile::TryLock(bool exclusive, bool unlock, int64_t offset, int64_t count) {
    auto once = [&] {
        if (!FFile) throw EnvError(platform::SystemCause::Io, EBADF, "lock", FFileName);
        if (!unlock) return FFile->TryLock(offset, count, exclusive);
        FFile->Unlock(offset, count);
        return true;
    };
    try {
        return once();  // false: held by another handle
    } catch (const EnvError&) {
    }
    // err stays 0 when the reopen fails without raising or the second try returns false, so those
    // cases leave FWasCriticalError as it was.
    int err = 0;
    try {
        if (ReopenDatabaseFile() && once()) return true;
    } catch (const EnvError& e) {
        err = e.Errno();
    }
    if (IsCriticalLockError(err)) FWasCriticalError = true;
    // After a critical error the file is treated as unlocked so that work can go on.
    return FWasCriticalError;
}

bool TFVDDatabaseFile::LockByte(int64_t Offset, int64_t Count) {
    CheckOpened("LockByte");
    // A read-only handle can only hold a shared lock; it still excludes writers.
    return TryLock(FAccessMode != amReadOnly, false, Offset, Count);
}

bool TFVDDatabaseFile::UnlockByte(int64_t Offset, int64_t Count) {
    CheckOpened("UnlockByte");
    // Unlock ignores the exclusive flag, so false is passed.
    return TryLock(false, true, Offset, Count);
}

// Any platform error, and a missing handle, count as not locked.
bool TFVDDatabaseFile::IsRegionLocked(int64_t Offset, int64_t Count) {
    CheckOpened("IsRegionLocked");
    try {
        return FFile && FFile->IsLocked(Offset, Count);
    } catch (const EnvError&) {
        return false;
    }
}

bool TFVDDatabaseFile::IsByteLocked(int64_t Offset) {
    CheckOpened("IsByteLocked");
    return IsRegionLocked(Offset, 1);
}

// First tests offset 0 directly; otherwise scans in 10000-byte windows. Each step advances by
// window minus signature length, so windows overlap and a signature crossing a window edge is
// still seen. With a 16-byte signature windows start at 0, 9984, 19968, and so on.
int64_t TFVDDatabaseFile::FindSignature(const std::string& Signature, int16_t HeaderSize) {
    CheckOpened("ReadBuffer");
    // TryReadBuffer moves FPosition, so it is saved here and restored before returning.
    const int64_t saved = FPosition;
    const size_t sigLen = Signature.size();
    auto headerSizeAt = [&](int64_t pos) {
        // The 16-bit value after a candidate is read little-endian; HeaderSize 76 matches bytes
        // 0x4C 0x00.
        uint8_t b[2] = {0, 0};
        return TryReadBuffer(b, 2, pos + int64_t(sigLen)) == 2 && int16_t(b[0] | (b[1] << 8)) == HeaderSize;
    };
    int64_t found = 0;
    std::vector<uint8_t> head(sigLen);
    bool atStart = TryReadBuffer(head.data(), int64_t(sigLen), 0) == int64_t(sigLen) &&
                   std::memcmp(head.data(), Signature.data(), sigLen) == 0 && headerSizeAt(0);
    if (!atStart) {
        const int64_t window = 10000;
        std::vector<uint8_t> buf(static_cast<size_t>(window));
        for (int64_t start = 0;; start += window - int64_t(sigLen)) {
            int64_t n = TryReadBuffer(buf.data(), window, start);
            // A window shorter than the signature cannot hold a match, which ends the scan at end
            // of file.
            if (n < int64_t(sigLen)) break;
            bool hit = false;
            for (int64_t i = 0; i + int64_t(sigLen) <= n; ++i) {
                if (std::memcmp(buf.data() + i, Signature.data(), sigLen) == 0 && headerSizeAt(start + i)) {
                    found = start + i;
                    hit = true;
                    break;
                }
            }
            // A window shorter than asked means end of file; the scan stops there or at the first
            // confirmed hit.
            if (hit || n < window) break;
        }
    }
    FPosition = saved;
    return found;
}

}  // namespace fvd
