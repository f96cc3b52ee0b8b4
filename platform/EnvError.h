// A failure of the operating system, as the platform layer reports it: a cause that higher
// layers translate for the user (disk full, in use, read-only, not found, other I/O), the
// system's error number, and the path concerned. Every Env operation raises only this. Its
// kind is Locked when the cause is, Io otherwise.
#pragma once

#include <string>

#include "platform/Error.h"

namespace fvd::platform {

enum class SystemCause { None, Io, DiskFull, Locked, ReadOnly, NotFound };

// The cause of a system error number (ENOSPC -> DiskFull, EROFS/EACCES/EPERM -> ReadOnly, ...).
SystemCause CauseOfErrno(int err);
const char* CauseName(SystemCause cause);

class EnvError : public Error {
public:
    EnvError(SystemCause cause, int err, const std::string& operation, const std::string& path);

    SystemCause Cause() const { return FCause; }
    int Errno() const { return FErrno; }
    const std::string& Path() const { return FPath; }
    // The system's own text for the error number.
    std::string SystemText() const;

private:
    SystemCause FCause;
    int FErrno;
    std::string FPath;
};

// Raises the EnvError for errno value `err`, its kind derived from the number.
[[noreturn]] void ThrowErrno(int err, const std::string& operation, const std::string& path);

}  // namespace fvd::platform
