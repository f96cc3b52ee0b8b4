// The options of mny2fvd and their checks. Parsing never touches files; it only refuses what
// cannot work (a missing value, an unknown option, a password given on the command line).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fvd {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
};

// Throws UsageError with a French message naming the faulty option.
Mny2fvdOptions ParseOptions(const std::vector<std::string>& args);

// The text of --help: every option, the exit statuses.
std::string TexteAide();

// The report path of a dossier path: its extension replaced by "_log.txt".
std::string NomFicLogPour(const std::string& dossierPath);

}  // namespace fvd
