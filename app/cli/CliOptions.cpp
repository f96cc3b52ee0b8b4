/*
 * Turns the mny2fvd arguments into a Mny2fvdOptions in one pass, throwing UsageError at the first
 * argument it cannot take. It then checks the options as a whole and makes the output path
 * absolute. NomFicLogPour derives the report path from that output path, and TexteAide and
 * TexteVersion give the texts shown for --help and --version.
 */
#include "app/cli/CliOptions.h"
#include "platform/Paths.h"

#include <filesystem>
#include <optional>

namespace fvd {

namespace {

// Declared noreturn so that callers can use it as a plain statement after an if, and the parse
// never goes on past a password option.
[[noreturn]] void MotDePasseEnLigne() {
    // A password on the command line is visible to every user of the machine.
    throw UsageError("Le mot de passe ne se donne pas sur la ligne de commande : utilisez --password-stdin "
                     "ou --ask-password");
}

}  // namespace

Mny2fvdOptions ParseOptions(const std::vector<std::string>& args) {
    Mny2fvdOptions o;
    bool finOptions = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Values are taken only by the value lambda below, which advances i. So in ["--mny",
        // "a.mny", "b"] the "b" is refused, as are "-" alone and anything after "--".
        if (finOptions || a.size() < 2 || a[0] != '-') throw UsageError("Argument inattendu : " + a);
        if (a == "--") {
            finOptions = true;
            continue;
        }
        // "--name=value" is "--name value".
        const size_t egal = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
        // For "--out=x.fvd", egal is 5, so nom is "--out" and attache holds "x.fvd". For "--out"
        // or "-y", egal is npos, substr keeps the whole argument and attache stays empty; short
        // options are never split on '='.
        const std::string nom = a.substr(0, egal);
        std::optional<std::string> attache;
        if (egal != std::string::npos) attache = a.substr(egal + 1);
        // Any name that begins with --password is refused except exactly --password-stdin. The
        // next line refuses --password-stdin given a value and any name that starts with --mdp.
        if (nom.rfind("--password", 0) == 0 && nom != "--password-stdin") MotDePasseEnLigne();
        if (nom.rfind("--mdp", 0) == 0 || (nom == "--password-stdin" && attache)) MotDePasseEnLigne();
        // An attached value must not be empty. Otherwise the next argument is the value, and an
        // empty next argument or none at all is refused. A next argument that begins with '-' is
        // still taken, so "--nom -x" sets the name to "-x".
        auto value = [&]() -> std::string {
            if (attache) {
                if (attache->empty()) throw UsageError("L'option " + nom + " attend une valeur");
                return *attache;
            }
            if (i + 1 >= args.size() || args[i + 1].empty()) throw UsageError("L'option " + nom + " attend une valeur");
            return args[++i];
        };
        // Boolean options only point flag at their field, and the shared check below refuses an
        // attached value and sets it, so a repeated flag changes nothing. The two --no- options
        // clear their field rather than set it, hence their own checks.
        bool* flag = nullptr;
        if (nom == "--mny") o.sMny = value();
        else if (nom == "--out") o.sOut = value();
        else if (nom == "--from-export") o.sFromExport = value();
        else if (nom == "--nom") o.sNom = value();
        else if (nom == "--prenom") o.sPrenom = value();
        else if (nom == "--classification") o.sClassification = value();
        else if (nom == "--help" || nom == "-h") flag = &o.bHelp;
        else if (nom == "--version") flag = &o.bVersion;
        else if (nom == "--password-stdin") flag = &o.bPasswordStdin;
        else if (nom == "--ask-password") flag = &o.bAskPassword;
        else if (nom == "--no-titres") {
            if (attache) throw UsageError("L'option " + nom + " n'attend pas de valeur");
            o.bTitres = false;
        } else if (nom == "--no-oper-titres") {
            if (attache) throw UsageError("L'option " + nom + " n'attend pas de valeur");
            o.bOperTitres = false;
        } else if (nom == "--yes" || nom == "-y") flag = &o.bYes;
        else if (nom == "--demo") flag = &o.bDemo;
        else if (nom == "--verbose" || nom == "-v") flag = &o.bVerbose;
        else if (nom == "--quiet" || nom == "-q") flag = &o.bQuiet;
        else if (nom == "--json") flag = &o.bJson;
        else throw UsageError("Option inconnue : " + a);
        if (flag) {
            if (attache) throw UsageError("L'option " + nom + " n'attend pas de valeur");
            *flag = true;
        }
    }
    // Help and version skip the cross-checks, so they work without a source or a destination.
    if (o.bHelp || o.bVersion) return o;
    // The booleans add as 0 or 1, so "--mny a --demo" gives 2 and is refused. Exactly one source
    // is required.
    const int sources = !o.sMny.empty() + !o.sFromExport.empty() + o.bDemo;
    if (sources == 0) throw UsageError("Indiquez le fichier Money (--mny), une exportation (--from-export) ou --demo");
    if (sources > 1) throw UsageError("--mny, --from-export et --demo s'excluent");
    // Only --demo has a default destination: the relative demo.fvd, made absolute below like any
    // other.
    if (o.sOut.empty()) {
        if (!o.bDemo) throw UsageError("Indiquez le dossier Fintrove à créer (--out FICHIER.fvd)");
        o.sOut = "demo.fvd";
    }
    if (o.bPasswordStdin && o.bAskPassword) throw UsageError("--password-stdin et --ask-password s'excluent");
    if (o.bQuiet && o.bJson) throw UsageError("--quiet et --json s'excluent");
    if (!o.bTitres) o.bOperTitres = false;   // no investment transactions without securities
    std::filesystem::path out = platform::PathFromUtf8(o.sOut);
    // Only a path without an extension gets .fvd: "out/Martin" becomes "out/Martin.fvd", while
    // "a.b" keeps ".b".
    if (out.extension().empty()) out += ".fvd";
    o.sOut = platform::Utf8FromPath(std::filesystem::absolute(out).lexically_normal());
    return o;
}

// The stem drops only the last extension: "/d/Compta.fvd" gives "/d/Compta_log.txt", and
// "/d/a.b.fvd" gives "/d/a.b_log.txt".
std::string NomFicLogPour(const std::string& dossierPath) {
    const std::filesystem::path p = platform::PathFromUtf8(dossierPath);
    const std::string stem = platform::Utf8FromPath(p.stem());
    return platform::Utf8FromPath(p.parent_path() / platform::PathFromUtf8(stem + "_log.txt"));
}

std::string TexteAide() {
    return "Usage : mny2fvd --mny FICHIER.mny --out DOSSIER.fvd [options]\n"
           "        mny2fvd --from-export EXPORT.db --out DOSSIER.fvd [options]\n"
           "        mny2fvd --demo [--out DOSSIER.fvd] [options]\n"
           "\n"
           "Migre un fichier Microsoft Money 2005 vers un nouveau dossier Fintrove et écrit le compte rendu\n"
           "DOSSIER_log.txt à côté du dossier.\n"
           "\n"
           "Options :\n"
           "  --mny FICHIER          le fichier Microsoft Money 2005 à convertir\n"
           "  --password-stdin       lit le mot de passe Money sur la première ligne de l'entrée standard\n"
           "  --ask-password         demande le mot de passe Money au terminal, sans l'afficher\n"
           "                         (le mot de passe ne se donne jamais sur la ligne de commande ; sans\n"
           "                         ces options, un fichier protégé le fait demander au terminal)\n"
           "  --out FICHIER.fvd      le dossier Fintrove à créer (extension .fvd ajoutée si absente)\n"
           "  --nom NOM              nom du titulaire du dossier\n"
           "  --prenom PRENOM        prénom du titulaire du dossier\n"
           "  --no-titres            ne reprend ni portefeuilles, ni titres, ni cours, ni opérations sur titres\n"
           "  --no-oper-titres       ne reprend pas les opérations sur titres\n"
           "  --classification NOM   classification complémentaire à reprendre comme classes ;\n"
           "                         none : aucune ; par défaut la première proposée\n"
           "  --yes, -y              accepte les confirmations (remplacement du dossier, annulation)\n"
           "  --from-export FICHIER  part d'une exportation Money existante (base SQLite) au lieu du\n"
           "                         fichier Money ; ce fichier n'est ni modifié ni supprimé\n"
           "  --demo                 migre le jeu de démonstration livré avec le programme\n"
           "                         (dossier demo.fvd du répertoire courant sans --out)\n"
           "  --quiet, -q            n'affiche rien d'autre que les erreurs\n"
           "  --json                 écrit le bilan sur la sortie standard en un objet JSON\n"
           "  --verbose, -v          ajoute aux messages d'erreur le code et le texte techniques\n"
           "  --help, -h             affiche cette aide\n"
           "  --version              affiche la version du programme\n"
           "\n"
           "Les options acceptent aussi la forme --option=valeur ; -- termine les options.\n"
           "L'avancement s'affiche sur la sortie d'erreur ; le bilan sur la sortie standard.\n"
           "\n"
           "Ctrl+C demande l'annulation du traitement, comme le bouton « Annuler ».\n"
           "Le nouveau dossier ne remplace le fichier DOSSIER.fvd qu'une fois terminé : après un échec ou\n"
           "une annulation, le fichier existant reste tel qu'il était. Un fichier existant qui n'est pas un\n"
           "dossier Fintrove (le fichier Money, l'exportation, un document) n'est jamais remplacé.\n"
           "\n"
           "Statut de sortie :\n"
           "  0  migration terminée sans rejet\n"
           "  1  migration terminée avec des transactions rejetées ou des avertissements, un solde ou\n"
           "     une quantité de titres qui diffère de Money sans explication, un compte que les options\n"
           "     sur les titres ont modifié, ou un taux de change inventé pour une devise utilisée\n"
           "     (voir le fichier <dossier>_controle.csv)\n"
           "  2  échec, ou dossier utilisé par un autre programme\n"
           "  3  traitement annulé par l'utilisateur, ou remplacement du dossier existant refusé\n";
}

// Starting from a std::string makes the + chain concatenate whatever text FVD_CLI_VERSION names.
std::string TexteVersion() { return std::string("mny2fvd (Fintrove) ") + FVD_CLI_VERSION + "\n"; }

}  // namespace fvd
