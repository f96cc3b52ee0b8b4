// Errors raised while reading a Money file. Every reader in this folder reports a bad file
// through MnyError and never reads outside its buffers, so a caller only has to catch this
// one type to turn any corrupt, foreign or locked file into a clear message.
#pragma once

#include <stdexcept>
#include <string>

namespace fvd {

class MnyError : public std::runtime_error {
public:
    enum class Kind {
        NotMoneyFile,   // not an MSISAM database at all
        WrongPassword,  // the password does not open the file
        Corrupt,        // a structure points outside the file or makes no sense
        Io              // the file cannot be read
    };

    MnyError(Kind kind, const std::string& message) : std::runtime_error(message), FKind(kind) {}

    Kind kind() const { return FKind; }

private:
    Kind FKind;
};

// Shorthand for the most common case: a structure that points outside its bounds.
[[noreturn]] inline void ThrowCorrupt(const std::string& message) {
    throw MnyError(MnyError::Kind::Corrupt, "Damaged Money file: " + message);
}

}  // namespace fvd
