/*
 * Maps the converter's exit status to an export failure cause. It also maps each cause to the
 * short instruction line and the longer French explanation shown to the user.
 */
#include "migration/contexte/EchecExport.h"

namespace fvd {

EchecExport CauseDeSortie(int exitStatus) {
    // Any status without its own constant falls to Convertisseur, including 1. Status 0 lands
    // there too, so success must be ruled out before calling this.
    switch (exitStatus) {
        case kSortiePasFichierMoney: return EchecExport::PasFichierMoney;
        case kSortieMotDePasseIncorrect: return EchecExport::MotDePasseIncorrect;
        case kSortieMotDePasseInutile: return EchecExport::MotDePasseInutile;
        // The unreadable-file status is reported as FichierAbsent, whose text covers both a file
        // that is gone and one that cannot be read.
        case kSortieFichierIllisible: return EchecExport::FichierAbsent;
        case kSortieDisquePlein: return EchecExport::DisquePlein;
        case kSortieEcritureImpossible: return EchecExport::EcritureImpossible;
        default: return EchecExport::Convertisseur;
    }
}

TexteEchecExport TexteEchec(EchecExport cause) {
    switch (cause) {
        // Aucun gives two empty strings; the other causes each return a non-empty instruction and
        // text.
        case EchecExport::Aucun: return {"", ""};
        case EchecExport::FichierAbsent:
            return {"Le fichier Microsoft Money est introuvable",
                    "Le fichier Microsoft Money choisi n'existe plus ou ne peut pas être lu. "
                    "Choisissez-le à nouveau avec le bouton « Parcourir… »."};
        case EchecExport::PasFichierMoney:
            return {"Ce fichier n'est pas un fichier Microsoft Money 2005 lisible",
                    "Le fichier choisi n'est pas un fichier Microsoft Money ou il est endommagé. "
                    "Choisissez un autre fichier avec le bouton « Parcourir… »."};
        case EchecExport::MotDePasseIncorrect:
            return {"Mot de passe Money incorrect",
                    "Le mot de passe saisi n'ouvre pas ce fichier Microsoft Money. Saisissez le mot de passe "
                    "simple du fichier tel que vous le tapez dans Microsoft Money."};
        case EchecExport::MotDePasseInutile:
            return {"Ce fichier Microsoft Money n'a pas de mot de passe",
                    "Un mot de passe a été saisi mais ce fichier Microsoft Money n'est pas protégé. "
                    "Effacez le mot de passe et recommencez."};
        // Used for every status the switch above does not name, so its text points the user to the
        // run's report rather than to one field.
        case EchecExport::Convertisseur:
            return {"La lecture du fichier Microsoft Money a échoué",
                    "L'outil de lecture du fichier Microsoft Money n'a pas pu aller jusqu'au bout. "
                    "Consultez le compte rendu du traitement, puis recommencez."};
        case EchecExport::DisquePlein:
            return {"Le disque est plein : le fichier Microsoft Money n'a pas pu être lu jusqu'au bout",
                    "Le disque du répertoire temporaire n'a plus assez de place pour la lecture du fichier "
                    "Microsoft Money. Libérez de la place puis relancez la migration."};
        case EchecExport::EcritureImpossible:
            return {"Le répertoire temporaire ne peut pas être écrit : le fichier Microsoft Money n'a pas pu être lu",
                    "Le répertoire temporaire est en lecture seule, son accès est refusé ou son disque est en "
                    "erreur. Vérifiez-le puis relancez la migration."};
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it gives
    // the same empty texts as Aucun.
    return {"", ""};
}

}  // namespace fvd
