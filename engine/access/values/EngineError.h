// Result codes of cursor operations (post, delete, edit) raised as EFVDEngineError. The text
// is "Dossier Engine Error # <code> <text>", where the text is the code's own, or for -8 the
// message of the constraint failure met while posting (with its native-error suffix).
#pragma once

#include <stdexcept>
#include <string>

namespace fvd {

class EFVDEngineError : public std::runtime_error {
public:
    // detail is used for -8 only (and for codes without a text of their own).
    explicit EFVDEngineError(int errorCode, const std::string& detail = std::string());

    int ErrorCode() const { return FErrorCode; }
    // A post refused by a key or another constraint of the table (-8), as opposed to a failure
    // of the file or of the engine.
    bool IsConstraintViolation() const { return FErrorCode == -8; }

    // The text of a result code ("" for -8 and unknown codes).
    static const char* CodeText(int errorCode);

private:
    int FErrorCode;
};

}  // namespace fvd
