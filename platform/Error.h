// The one base of the program's failures: a kind that tells a caller what it may do about
// the failure, and the engine's five-digit native code when there is one (0 otherwise).
// Callers catch fvd::Error and test Kind(), or catch a derived type for its details; a
// handler that cannot deal with a kind lets it through. The converter stands alone and
// keeps its own MnyError, which the run meets only as an exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace fvd {

enum class ErrorKind {
    Internal,      // a broken promise inside the program: a bug, not the user's doing
    Corrupt,       // a file's content makes no sense (damaged dossier, foreign file)
    KeyViolation,  // a row refused by a unique key or another constraint of its table
    Io,            // the operating system failed a read, a write or a file operation
    Locked,        // a file, a table or a record is held by someone else
    Usage          // a request that cannot be served as asked (unknown name, bad SQL, bad option)
};

const char* ErrorKindName(ErrorKind kind);

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& what, int nativeCode = 0)
        : std::runtime_error(what), FKind(kind), FNativeCode(nativeCode) {}

    ErrorKind Kind() const { return FKind; }
    // The engine's five-digit code, 0 for a failure that has none.
    int NativeCode() const { return FNativeCode; }

protected:
    void SetWhat(const std::string& what) { static_cast<std::runtime_error&>(*this) = std::runtime_error(what); }
    void SetKind(ErrorKind kind) { FKind = kind; }

private:
    ErrorKind FKind;
    int FNativeCode;
};

}  // namespace fvd
