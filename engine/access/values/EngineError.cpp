/*
 * Turns an engine's negative error code into an Error. Each known code gets a fixed English text,
 * and every code gets a kind that groups it as key violation, lock, usage, I/O or internal.
 */
#include "engine/access/values/EngineError.h"

namespace fvd {

const char* EFVDEngineError::CodeText(int errorCode) {
    switch (errorCode) {
        case -1: return "Error adding record";
        case -2: return "Error updating record";
        case -3: return "Error deleting record";
        case -4: return "Error updating record - record was modified by other process";
        case -5: return "Error deleting record - record was modified by other process";
        case -6: return "Error updating record - record was deleted by other process";
        case -7: return "Error deleting record - record was deleted by other process";
        case -9: return "Cannot update record in temporary mode";
        case -10: return "Cannot delete record in temporary mode";
        case -11: return "Cannot cancel operation in temporary mode";
        case -12: return "Record is locked";
        case -13: return "Table is locked";
        default: return "";
    }
}

// Codes without a fixed text, such as -8, use the caller's detail instead. Code -12, for example,
// yields the prefix, "-12" and "Record is locked".
static std::string EngineErrorText(int errorCode, const std::string& detail) {
    std::string text = EFVDEngineError::CodeText(errorCode);
    if (text.empty()) text = detail;
    return "Dossier Engine Error # " + std::to_string(errorCode) + " " + text;
}

// Conflicts with other processes and locks count as Locked, temporary-mode refusals as Usage and
// failed writes as Io; every unlisted code is Internal.
static ErrorKind EngineErrorKind(int errorCode) {
    switch (errorCode) {
        case -8: return ErrorKind::KeyViolation;
        case -4: case -5: case -6: case -7: case -12: case -13: return ErrorKind::Locked;
        case -9: case -10: case -11: return ErrorKind::Usage;
        case -1: case -2: case -3: return ErrorKind::Io;
        default: return ErrorKind::Internal;
    }
}

EFVDEngineError::EFVDEngineError(int errorCode, const std::string& detail)
    : Error(EngineErrorKind(errorCode), EngineErrorText(errorCode, detail)), FErrorCode(errorCode) {}

}  // namespace fvd
