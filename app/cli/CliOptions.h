// The options of mny2fvd and their checks. Parsing never touches files; it only refuses what
// cannot work (a missing value, an unknown option, a password given on the command line).
// GNU forms: "--opt value" and "--opt=value", "--" ending the options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace fvd {

// An option line that cannot be run as given; always of kind Usage.
class UsageError : public Error {
public:
    explicit UsageError(const std::string& what) : Error(ErrorKind::Usage, what) {}
};

struct Mny2fvdOptions {
    std::string sMny;              // --mny
    std::string sOut;              // --out
    std::string sFromExport;       // --from-export
    std::string sNom, sPrenom;     // --nom, --prenom
    std::optional<std::string> sClassification;   // --classification NAME|none
    bool bPasswordStdin = false;   // --password-stdin
    bool bAskPassword = false;     // --ask-password
    bool bTitres = true;           // --no-titres clears
    bool bOperTitres = true;       // --no-oper-titres clears
    bool bYes = false;             // --yes
    bool bDemo = false;            // --demo
    bool bHelp = false;            // --help
    bool bVersion = false;         // --version
    bool bVerbose = false;         // --verbose: the engine's own codes and texts too
    bool bQuiet = false;           // --quiet: nothing but errors
    bool bJson = false;            // --json: the summary as one JSON object
};

// Throws UsageError with a French message naming the faulty option.
Mny2fvdOptions ParseOptions(const std::vector<std::string>& args);

// The text of --help: every option, the exit statuses.
std::string TexteAide();
// The text of --version.
std::string TexteVersion();

// The report path of a dossier path: its extension replaced by "_log.txt".
std::string NomFicLogPour(const std::string& dossierPath);

}  // namespace fvd
