// Result codes of cursor operations (post, delete, edit) raised as EFVDEngineError. The text
// is "Dossier Engine Error # <code> <text>", where the text is the code's own, or for -8 the
// message of the constraint failure met while posting (with its native-error suffix). The
// kind is KeyViolation for -8, Locked for a record or table held or changed by another
// process, Usage for what temporary mode forbids, Io for a record that could not be written.
#pragma once

#include <string>

#include "platform/Error.h"

namespace fvd {

class EFVDEngineError : public Error {
public:
    // detail is used for -8 only (and for codes without a text of their own).
    explicit EFVDEngineError(int errorCode, const std::string& detail = std::string());

    int ErrorCode() const { return FErrorCode; }
    // A post refused by a key or another constraint of the table (-8), as opposed to a failure
    // of the file or of the engine.
    bool IsConstraintViolation() const { return Kind() == ErrorKind::KeyViolation; }

    // The one place where a cursor's result code becomes an exception: nothing for 0 (crOK),
    // the code's error otherwise.
    static void ThrowIfFailed(int errorCode, const std::string& detail = std::string()) {
        if (errorCode != 0) throw EFVDEngineError(errorCode, detail);
    }

    // The text of a result code ("" for -8 and unknown codes).
    static const char* CodeText(int errorCode);

private:
    int FErrorCode;
};

}  // namespace fvd
