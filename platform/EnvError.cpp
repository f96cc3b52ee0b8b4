/*
 * Turns errno values into the platform layer's causes and its EnvError. CauseOfErrno sorts a
 * number into a cause, and ThrowErrno builds and raises the EnvError for it. The constructor picks
 * the error kind from that cause and composes the message. IsLostFileError separately picks the
 * numbers after which a file or its device can no longer be used.
 */
#include "platform/EnvError.h"
#include "platform/LostFile.h"

#include <cerrno>
#include <cstring>

namespace fvd::platform {

SystemCause CauseOfErrno(int err) {
    switch (err) {
    case 0: return SystemCause::None;
    case ENOSPC: case EFBIG: return SystemCause::DiskFull;
#ifdef EDQUOT
    case EDQUOT: return SystemCause::DiskFull;
#endif
    case EAGAIN: case EBUSY: case ETXTBSY: case EDEADLK: return SystemCause::Locked;
#if EWOULDBLOCK != EAGAIN   // one value on Linux, two on Windows
    // Guarded because a case label repeated with the same value would not compile.
    case EWOULDBLOCK: return SystemCause::Locked;
#endif
    case EROFS: case EACCES: case EPERM: return SystemCause::ReadOnly;
    case ENOENT: case ENOTDIR: return SystemCause::NotFound;
    default: return SystemCause::Io;
    }
}

bool IsLostFileError(int err) {
    switch (err) {
    case EBADF: case EIO: case ENXIO: case ENODEV: case ENETDOWN: case ENETUNREACH:
    case ENETRESET: case ECONNRESET: case EROFS:
#ifdef ESTALE
    case ESTALE:
#endif
#ifdef ENOLINK
    case ENOLINK:
#endif
        return true;
    default:
        return false;
    }
}

const char* CauseName(SystemCause cause) {
    switch (cause) {
    case SystemCause::None: return "none";
    case SystemCause::Io: return "io";
    case SystemCause::DiskFull: return "disk full";
    case SystemCause::Locked: return "locked";
    case SystemCause::ReadOnly: return "read-only";
    case SystemCause::NotFound: return "not found";
    }
    // Reached only for a value outside the enumerators.
    return "io";
}

// Only a Locked cause gives ErrorKind::Locked; DiskFull, ReadOnly and the rest give Io. Operation
// open on path /d/x gives "open '/d/x': " followed by the system text.
EnvError::EnvError(SystemCause cause, int err, const std::string& operation, const std::string& path)
    : Error(cause == SystemCause::Locked ? ErrorKind::Locked : ErrorKind::Io,
            operation + " '" + path + "': " + std::strerror(err)),
      FCause(cause), FErrno(err), FPath(path) {}

std::string EnvError::SystemText() const { return std::strerror(FErrno); }

void ThrowErrno(int err, const std::string& operation, const std::string& path) {
    throw EnvError(CauseOfErrno(err), err, operation, path);
}

}  // namespace fvd::platform
