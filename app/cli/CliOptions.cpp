#include "app/cli/CliOptions.h"
#include "platform/Paths.h"

#include <filesystem>

namespace fvd {

Mny2fvdOptions ParseOptions(const std::vector<std::string>& args) {
    Mny2fvdOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                throw UsageError(std::string("L'option ") + name + " attend une valeur");
            }
            return args[++i];
        };
        if (a == "--help" || a == "-h") o.bHelp = true;
        else if (a == "--mny") o.sMny = value("--mny");
        else if (a == "--out") o.sOut = value("--out");
        else if (a == "--from-export") o.sFromExport = value("--from-export");
        else if (a == "--nom") o.sNom = value("--nom");
        else if (a == "--prenom") o.sPrenom = value("--prenom");
        else if (a == "--classification") o.sClassification = value("--classification");
        else if (a == "--password-stdin") o.bPasswordStdin = true;
        else if (a == "--ask-password") o.bAskPassword = true;
        else if (a == "--no-titres") o.bTitres = false;
        else if (a == "--no-oper-titres") o.bOperTitres = false;
        else if (a == "--yes" || a == "-y") o.bYes = true;
        else if (a == "--demo") o.bDemo = true;
        else if (a.rfind("--password", 0) == 0 || a.rfind("--mdp", 0) == 0) {
            // A password on the command line is visible to every user of the machine.
            throw UsageError("Le mot de passe ne se donne pas sur la ligne de commande : utilisez --password-stdin "
                             "ou --ask-password");
        } else {
            throw UsageError("Option inconnue : " + a);
        }
    }
    if (o.bHelp) return o;
    const int sources = !o.sMny.empty() + !o.sFromExport.empty() + o.bDemo;
    if (sources == 0) throw UsageError("Indiquez le fichier Money (--mny), une exportation (--from-export) ou --demo");
    if (sources > 1) throw UsageError("--mny, --from-export et --demo s'excluent");
    if (o.sOut.empty()) {
        if (!o.bDemo) throw UsageError("Indiquez le dossier Fintrove à créer (--out FICHIER.fvd)");
        o.sOut = "demo.fvd";
    }
    if (o.bPasswordStdin && o.bAskPassword) throw UsageError("--password-stdin et --ask-password s'excluent");
    if (!o.bTitres) o.bOperTitres = false;   // no investment transactions without securities
    std::filesystem::path out = platform::PathFromUtf8(o.sOut);
    if (out.extension().empty()) out += ".fvd";
    o.sOut = platform::Utf8FromPath(std::filesystem::absolute(out).lexically_normal());
    return o;
}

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
           "                         (le mot de passe ne se donne jamais sur la ligne de commande)\n"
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
           "  --help, -h             affiche cette aide\n"
           "\n"
           "Ctrl+C demande l'annulation du traitement, comme le bouton « Annuler ».\n"
           "Le nouveau dossier ne remplace le fichier DOSSIER.fvd qu'une fois terminé : après un échec ou\n"
           "une annulation, le fichier existant reste tel qu'il était.\n"
           "\n"
           "Statut de sortie :\n"
           "  0  migration terminée sans rejet\n"
           "  1  migration terminée avec des transactions rejetées ou des avertissements, un solde ou\n"
           "     une quantité de titres qui diffère de Money sans explication, un compte que les options\n"
           "     sur les titres ont modifié, ou un taux de change inventé pour une devise utilisée\n"
           "     (voir le fichier <dossier>_controle.csv)\n"
           "  2  échec, ou dossier utilisé par un autre programme\n"
           "  3  traitement annulé par l'utilisateur\n";
}

}  // namespace fvd
