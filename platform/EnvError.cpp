#include "platform/EnvError.h"

#include <cerrno>
#include <cstring>

namespace fvd::platform {

ErrorKind KindOfErrno(int err) {
    switch (err) {
    case 0: return ErrorKind::None;
    case ENOSPC: case EDQUOT: case EFBIG: return ErrorKind::DiskFull;
    case EAGAIN: case EBUSY: case ETXTBSY: case EDEADLK: return ErrorKind::Locked;
    case EROFS: case EACCES: case EPERM: return ErrorKind::ReadOnly;
    case ENOENT: case ENOTDIR: return ErrorKind::NotFound;
    default: return ErrorKind::Io;
    }
}

const char* KindName(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::None: return "none";
    case ErrorKind::Io: return "io";
    case ErrorKind::DiskFull: return "disk full";
    case ErrorKind::Locked: return "locked";
    case ErrorKind::ReadOnly: return "read-only";
    case ErrorKind::NotFound: return "not found";
    }
    return "io";
}

EnvError::EnvError(ErrorKind kind, int err, const std::string& operation, const std::string& path)
    : std::runtime_error(operation + " '" + path + "': " + std::strerror(err)), FKind(kind), FErrno(err), FPath(path) {}

std::string EnvError::SystemText() const { return std::strerror(FErrno); }

void ThrowErrno(int err, const std::string& operation, const std::string& path) {
    throw EnvError(KindOfErrno(err), err, operation, path);
}

}  // namespace fvd::platform
