// A failure of the operating system, as the platform layer reports it: a kind that higher
// layers translate for the user (disk full, in use, read-only, not found, other I/O), the
// native error number, and the path concerned. Every Env operation raises only this.
#pragma once

#include <stdexcept>
#include <string>

namespace fvd::platform {

enum class ErrorKind { None, Io, DiskFull, Locked, ReadOnly, NotFound };

// The kind of a native error number (ENOSPC -> DiskFull, EROFS/EACCES/EPERM -> ReadOnly, ...).
ErrorKind KindOfErrno(int err);
const char* KindName(ErrorKind kind);

class EnvError : public std::runtime_error {
public:
    EnvError(ErrorKind kind, int err, const std::string& operation, const std::string& path);

    ErrorKind Kind() const { return FKind; }
    int Errno() const { return FErrno; }
    const std::string& Path() const { return FPath; }
    // The system's own text for the error number.
    std::string SystemText() const;

private:
    ErrorKind FKind;
    int FErrno;
    std::string FPath;
};

// Raises the EnvError for errno value `err`, its kind derived from the number.
[[noreturn]] void ThrowErrno(int err, const std::string& operation, const std::string& path);

}  // namespace fvd::platform
