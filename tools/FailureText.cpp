/*
 * Turns an exception into the tool's French message. The cause comes from the system cause of an
 * engine or platform error, else the buffer-size native code, else the kind of a tool Error, and
 * it is followed by the technical text. Engine text is converted from Windows-1252 to UTF-8, and
 * it is the full what() only when verbose.
 */
#include "tools/FailureText.h"

#include "engine/access/values/Cp1252.h"
#include "engine/storage/base/FVDException.h"
#include "platform/EnvError.h"

namespace fvd {

const char* CauseText(platform::SystemCause cause) {
    switch (cause) {
    case platform::SystemCause::DiskFull: return "disque plein";
    case platform::SystemCause::Locked: return "dossier utilisé par un autre programme";
    case platform::SystemCause::ReadOnly: return "fichier ou dossier en lecture seule";
    case platform::SystemCause::NotFound: return "fichier introuvable";
    case platform::SystemCause::Io: return "erreur d'entrée-sortie";
    // None yields nullptr so FailureText can fall back to the native code or the error kind.
    case platform::SystemCause::None: break;
    }
    return nullptr;
}

static const char* KindText(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Corrupt: return "dossier endommagé ou fichier qui n'est pas un dossier";
    case ErrorKind::KeyViolation: return "ligne refusée par une clé unique ou une contrainte";
    case ErrorKind::Io: return "erreur d'entrée-sortie";
    case ErrorKind::Locked: return "dossier utilisé par un autre programme (une migration en cours ?)";
    case ErrorKind::Usage: return "demande refusée";
    case ErrorKind::Internal: return "erreur interne";
    }
    // Reached only for a value outside the listed kinds.
    return "erreur";
}

std::string FailureText(const std::exception& e, bool verbose) {
    const auto* engine = dynamic_cast<const EFVDException*>(&e);
    const auto* env = dynamic_cast<const platform::EnvError*>(&e);
    const auto* error = dynamic_cast<const Error*>(&e);
    // Cause priority: the engine's system cause, then the platform error's, then the buffer-size
    // code, then the Error kind; when none applies, "erreur" is used.
    const char* cause = engine ? CauseText(engine->Cause()) : env ? CauseText(env->Cause()) : nullptr;
    // A computed value too long for its field: the engine's word for it is a buffer's.
    if (!cause && engine && engine->NativeCode() == native::BufferSizeExceeded.code)
        cause = "valeur trop longue pour son champ";
    if (!cause && error) cause = KindText(error->Kind());
    // Engine texts are Windows-1252 (table names, bytes quoted from a foreign file).
    const std::string technical =
        engine ? Cp1252::ToUtf8(verbose ? std::string(e.what()) : engine->Message()) : std::string(e.what());
    // A usage Error that is not an engine exception is printed alone, without a cause prefix.
    if (!engine && error && error->Kind() == ErrorKind::Usage) return technical;  // already French
    return std::string(cause ? cause : "erreur") + " : " + technical;
}

}  // namespace fvd
