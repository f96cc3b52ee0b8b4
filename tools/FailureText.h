// A failure as the tool tells it: the French cause first ("disque plein", "dossier endommagé
// ou fichier qui n'est pas un dossier", "demande refusée"), then the engine's text, with its
// native code only when verbose. A usage error of the tool itself is already French.
#pragma once

#include <exception>
#include <string>

#include "platform/EnvError.h"

namespace fvd {

// nullptr for SystemCause::None.
const char* CauseText(platform::SystemCause cause);
std::string FailureText(const std::exception& e, bool verbose);

}  // namespace fvd
