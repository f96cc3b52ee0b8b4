/*
 * Wraps one POSIX file descriptor for the database file. Opening takes an flock for sharing, reads
 * and writes use pread and pwrite at explicit positions, and byte-range locks use
 * open-file-description fcntl locks. A read, write, flush, size or lock call that fails, for any
 * reason other than a lock held elsewhere, tries ReopenDatabaseFile and repeats once. FPosition is
 * only a recorded value, the end of the last successful read or write, because the positional
 * calls never move the descriptor's offset.
 */
#include "engine/storage/DatabaseFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/storage/FVDException.h"

namespace fvd {

namespace {

std::string ErrorText(int err) { return std::strerror(err); }

// Lock failures that mean the file is gone or broken rather than held by someone else
// (the counterparts of access denied, invalid handle, read/write fault, network loss).
bool IsCriticalLockError(int err) {
    // Only these errno values set FWasCriticalError in TryLock; any other lock failure counts as
    // the lock being unavailable.
    switch (err) {
    case EBADF: case EIO: case ENXIO: case ENODEV: case ENETDOWN: case ENETUNREACH:
    case ENETRESET: case ECONNRESET: case ESTALE: case ENOLINK: case EROFS:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Closes a handle that is still open and ignores the result, so destruction never throws.
TFVDDatabaseFile::~TFVDDatabaseFile() {
    if (FHandle >= 0) ::close(FHandle);
}

void TFVDDatabaseFile::CheckOpened(const char* operation) const {
    if (!FIsOpened) throw EFVDException(30376, "Cannot perform this operation (%s) on a closed file", operation);
}

void TFVDDatabaseFile::CheckClosed(const char* operation) const {
    if (FIsOpened) throw EFVDException(30377, "Cannot perform this operation (%s) on a opened file", operation);
}

// Opens with the stored name and modes and takes a non-blocking flock: exclusive for smExclusive
// and shared for both other share modes. A conflicting flock therefore fails at once instead of
// waiting. The descriptor is closed if the lock fails and is stored only when both steps succeed;
// errorCode chooses the exception's code.
void TFVDDatabaseFile::OpenHandle(int64_t errorCode) {
    int flags = (FAccessMode == amReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    int fd = ::open(FFileName.c_str(), flags);
    if (fd < 0) {
        int err = errno;
        throw EFVDException(int(errorCode), "Cannot open file:'%s' Error code: %d. ErrorMessage: %s", FFileName, err,
                            ErrorText(err));
    }
    // Sharing: an exclusive open refuses every other open and is refused while others are open.
    int how = (FShareMode == smExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (::flock(fd, how) != 0) {
        int err = errno;
        ::close(fd);
        throw EFVDException(int(errorCode), "Cannot open file:'%s' Error code: %d. ErrorMessage: %s", FFileName, err,
                            ErrorText(err));
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    FHandle = fd;
}

void TFVDDatabaseFile::CreateAndOpenFile(const std::string& FileName) {
    CheckClosed("CreateFile");
    // A name that is empty or holds only spaces and tabs is rejected.
    if (FileName.find_first_not_of(" \t") == std::string::npos)
        throw EFVDException(30374, "Cannot create file with blank FileName");
    // O_TRUNC empties an existing file of that name, and the new file is always held exclusively.
    int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, so it reports the open or flock failure.
        int err = errno;
        if (fd >= 0) ::close(fd);
        throw EFVDException(30361, "Cannot create file: '%s' Error code: %d. ErrorMessage: %s", FileName, err,
                            ErrorText(err));
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    FFileName = FileName;
    FAccessMode = amReadWrite;
    FShareMode = smExclusive;
    FHandle = fd;
    FIsOpened = true;
    FWasCriticalError = false;
    FPosition = 0;
}

void TFVDDatabaseFile::OpenFile(const std::string& FileName, TFVDAccessMode AccessMode, TFVDShareMode ShareMode) {
    CheckClosed("OpenFile");
    if (AccessMode != amReadOnly && AccessMode != amReadWrite)
        throw EFVDException(30366, "Unknown Access mode: '%d'", int(AccessMode));
    if (ShareMode != smExclusive && ShareMode != smShareDenyNone && ShareMode != smShareDenyWrite)
        throw EFVDException(30367, "Unknown Share mode: '%d'", int(ShareMode));
    // The fields are set first because OpenHandle reads them. If it throws, FIsOpened stays false
    // and the object stays closed.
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
    // The handle and the flag are cleared before close, so a failing close still leaves the object
    // closed and the destructor does not close it again.
    int fd = FHandle;
    FHandle = -1;
    FIsOpened = false;
    if (::close(fd) != 0) {
        int err = errno;
        throw EFVDException(30365, "Cannot close file:'%s' Error code: %d. ErrorMessage: %s", FFileName, err,
                            ErrorText(err));
    }
}

void TFVDDatabaseFile::DeleteFile(const std::string& FileName) {
    // Needs this object closed and removes the named path, which need not be FFileName.
    CheckClosed("DeleteFile");
    if (::unlink(FileName.c_str()) != 0) {
        int err = errno;
        throw EFVDException(30362, "Cannot delete file: '%s' Error code: %d. ErrorMessage: %s", FileName, err,
                            ErrorText(err));
    }
}

void TFVDDatabaseFile::RenameFile(const std::string& OldName, const std::string& NewName) {
    if (::rename(OldName.c_str(), NewName.c_str()) != 0) {
        int err = errno;
        throw EFVDException(30378, "Cannot rename file '%s' to '%s' ErrorCode:%d. ErrorMessage: %s", OldName, NewName,
                            err, ErrorText(err));
    }
    // When the renamed path is this file's, the stored name follows it, so a later reopen uses the
    // new path.
    if (FFileName == OldName) FFileName = NewName;
}

bool TFVDDatabaseFile::ReopenDatabaseFile() {
    struct stat st;
    // A handle that still answers fstat counts as healthy and is kept as it is.
    if (FHandle >= 0 && ::fstat(FHandle, &st) == 0) return true;
    // Up to three reopen attempts, with a one-second pause before the second and third, which is
    // about two seconds of waiting at most. A success clears FWasCriticalError.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
        if (FHandle >= 0) ::close(FHandle);
        FHandle = -1;
        try {
            OpenHandle(30364);
            FWasCriticalError = false;
            return true;
        } catch (const EFVDException&) {
        }
    }
    return false;
}

// Reads until Count bytes are in or the file ends, retrying on EINTR, and never throws. It returns
// -1 on a failure or bad argument. Otherwise it returns the byte count, which is short at end of
// file: 4096 bytes asked 100 bytes before the end gives 100, and FPosition becomes Position + 100.
int64_t TFVDDatabaseFile::TryReadBuffer(void* Buffer, int64_t Count, int64_t Position) noexcept {
    if (!FIsOpened || Count < 0 || Position < 0) return -1;
    auto once = [&]() -> int64_t {
        int64_t done = 0;
        while (done < Count) {
            ssize_t n = ::pread(FHandle, static_cast<uint8_t*>(Buffer) + done, size_t(Count - done), Position + done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (n == 0) break;
            done += n;
        }
        return done;
    };
    int64_t n = once();
    if (n < 0 && ReopenDatabaseFile()) n = once();
    if (n >= 0) FPosition = Position + n;
    return n;
}

int64_t TFVDDatabaseFile::ReadBuffer(void* Buffer, int64_t Count, int64_t Position, int ErrorCode) {
    CheckOpened("ReadBuffer");
    int64_t n = TryReadBuffer(Buffer, Count, Position);
    // Only -1 is an error here; a short read returns normally, so callers compare the result with
    // Count.
    if (n < 0) {
        int err = errno;
        throw EFVDException(ErrorCode,
                            "Cannot Read from file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, "
                            "ErrorCode:%d. ErrorMessage: %s",
                            FFileName, Position, Count, FPosition, Size(), err, ErrorText(err));
    }
    return n;
}

void TFVDDatabaseFile::WriteBuffer(const void* Buffer, int64_t Count, int64_t Position, int ErrorCode) {
    CheckOpened("WriteBuffer");
    auto once = [&]() -> bool {
        // Negative arguments fail with EINVAL before anything is written.
        if (Position < 0 || Count < 0) { errno = EINVAL; return false; }
        int64_t done = 0;
        while (done < Count) {
            ssize_t n = ::pwrite(FHandle, static_cast<const uint8_t*>(Buffer) + done, size_t(Count - done),
                                 Position + done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += n;
        }
        return true;
    };
    bool ok = once();
    if (!ok && ReopenDatabaseFile()) ok = once();
    if (!ok) {
        int err = errno;
        int64_t size = -1;
        struct stat st;
        if (::fstat(FHandle, &st) == 0) size = st.st_size;
        throw EFVDException(ErrorCode,
                            "Cannot Write to file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, "
                            "ErrorCode:%d. ErrorMessage: %s",
                            FFileName, Position, Count, FPosition, size, err, ErrorText(err));
    }
    FPosition = Position + Count;
}

void TFVDDatabaseFile::FlushFileBuffers() {
    CheckOpened("FlushFileBuffers");
    bool ok = ::fsync(FHandle) == 0;
    if (!ok && ReopenDatabaseFile()) ok = ::fsync(FHandle) == 0;
    if (!ok) {
        int err = errno;
        throw EFVDException(30379, "Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
                            FFileName, err, ErrorText(err));
    }
}

int64_t TFVDDatabaseFile::Size() {
    CheckOpened("GetSize");
    struct stat st;
    bool ok = ::fstat(FHandle, &st) == 0;
    if (!ok && ReopenDatabaseFile()) ok = ::fstat(FHandle, &st) == 0;
    if (!ok) {
        int err = errno;
        throw EFVDException(30371, "Cannot Get File Size for file: '%s'. ErrorCode:%d. ErrorMessage: %s", FFileName,
                            err, ErrorText(err));
    }
    return st.st_size;
}

void TFVDDatabaseFile::SetSize(int64_t NewSize) {
    CheckOpened("SetSize");
    // ftruncate zero-fills a grown file, so new pages read as zeros until written.
    bool ok = NewSize >= 0 && ::ftruncate(FHandle, NewSize) == 0;
    // A negative size is refused with EINVAL without calling ftruncate or reopening the file.
    if (!ok && NewSize >= 0 && ReopenDatabaseFile()) ok = ::ftruncate(FHandle, NewSize) == 0;
    if (!ok) {
        int err = NewSize < 0 ? EINVAL : errno;
        throw EFVDException(30370, "Cannot Truncate File '%s' to %d bytes. ErrorCode:%d. ErrorMessage: %s", FFileName,
                            NewSize, err, ErrorText(err));
    }
    if (FPosition > NewSize) FPosition = NewSize;
}

int64_t TFVDDatabaseFile::Position() {
    CheckOpened("GetPosition");
    return FPosition;
}

void TFVDDatabaseFile::SetPosition(int64_t NewPosition, int ErrorCode) {
    CheckOpened("SetPosition");
    if (NewPosition < 0)
        throw EFVDException(ErrorCode, "Cannot Set File Position to %d. FileName='%s'. FilePosition = %d, FileSize = %d",
                            NewPosition, FFileName, FPosition, Size());
    // Only the stored position changes, and a position past the end of the file is accepted.
    FPosition = NewPosition;
}

// F_OFD_SETLK never waits, and its locks belong to the open file description, so two handles in
// one process also exclude each other. A lock held elsewhere gives false. Other failures reopen
// and retry once; if that fails too, the result is FWasCriticalError. Once that flag is set, every
// later failing lock or unlock reports success.
bool TFVDDatabaseFile::TryLock(int type, int64_t offset, int64_t count) {
    struct flock fl{};
    fl.l_type = short(type);
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = count;
    if (::fcntl(FHandle, F_OFD_SETLK, &fl) == 0) return true;
    int err = errno;
    if (err == EAGAIN || err == EACCES || err == EINTR) return false;  // held by another handle
    if (ReopenDatabaseFile() && ::fcntl(FHandle, F_OFD_SETLK, &fl) == 0) return true;
    err = errno;
    if (IsCriticalLockError(err)) FWasCriticalError = true;
    // After a critical error the file is treated as unlocked so that work can go on.
    return FWasCriticalError;
}

// Count is the lock length; with fcntl a length of 0 reaches to the end of the file.
bool TFVDDatabaseFile::LockByte(int64_t Offset, int64_t Count) {
    CheckOpened("LockByte");
    // A read-only handle can only hold a shared lock; it still excludes writers.
    return TryLock(FAccessMode == amReadOnly ? F_RDLCK : F_WRLCK, Offset, Count);
}

bool TFVDDatabaseFile::UnlockByte(int64_t Offset, int64_t Count) {
    CheckOpened("UnlockByte");
    return TryLock(F_UNLCK, Offset, Count);
}

// F_OFD_GETLK with F_WRLCK reports any overlapping shared or exclusive lock held by another open
// file description. Locks held through this handle are not reported, and a failing fcntl counts as
// not locked.
bool TFVDDatabaseFile::IsRegionLocked(int64_t Offset, int64_t Count) {
    CheckOpened("IsRegionLocked");
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = Offset;
    fl.l_len = Count;
    if (::fcntl(FHandle, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

bool TFVDDatabaseFile::IsByteLocked(int64_t Offset) {
    CheckOpened("IsByteLocked");
    return IsRegionLocked(Offset, 1);
}

// Looks for Signature followed by a two-byte little-endian value equal to HeaderSize, first at
// offset 0 and otherwise by scanning the file. It returns the first match's offset, or 0 when
// there is none, which is the same value as a match at the start. FPosition is restored because
// every TryReadBuffer moves it.
int64_t TFVDDatabaseFile::FindSignature(const std::string& Signature, int16_t HeaderSize) {
    CheckOpened("ReadBuffer");
    const int64_t saved = FPosition;
    const size_t sigLen = Signature.size();
    auto headerSizeAt = [&](int64_t pos) {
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
        // Each 10000-byte window advances by 10000 minus the signature length, so windows overlap
        // by that length and a signature across a window edge is seen whole in the next one. With
        // an 8-byte signature, windows start at 0, 9992 and 19984.
        for (int64_t start = 0;; start += window - int64_t(sigLen)) {
            int64_t n = TryReadBuffer(buf.data(), window, start);
            if (n < int64_t(sigLen)) break;
            bool hit = false;
            for (int64_t i = 0; i + int64_t(sigLen) <= n; ++i) {
                if (std::memcmp(buf.data() + i, Signature.data(), sigLen) == 0 && headerSizeAt(start + i)) {
                    found = start + i;
                    hit = true;
                    break;
                }
            }
            // A window shorter than 10000 bytes means the end of the file was reached.
            if (hit || n < window) break;
        }
    }
    FPosition = saved;
    return found;
}

}  // namespace fvd
