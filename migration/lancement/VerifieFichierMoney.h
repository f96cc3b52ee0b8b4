// The Money file checked before the run, as the wizard's first page is left: the converter
// opens it with the password (nothing exported, nothing written) and its exit code names
// what is wrong. The run's own export stays the last word: a check that cannot tell (the
// converter missing, too slow, an unknown exit) lets the user go on.
#pragma once

#include "migration/contexte/EchecExport.h"

#include <string>

namespace fvd {

// Aucun when the file opens with sMdpMoney (or the check could not tell); the password
// goes through the converter's standard input, never its command line.
EchecExport VerifieFichierMoney(const std::string& sNomFicMNY, const std::string& sMdpMoney,
                                const std::string& sConvertisseur);

}  // namespace fvd
