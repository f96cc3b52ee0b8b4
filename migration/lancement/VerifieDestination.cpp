/*
 * Classifies the dossier's destination before the run as a missing folder, a dossier held
 * elsewhere, or a folder that cannot be written, each with a French text for the user. It builds a
 * DossierPublication probe, destroys it at once, and turns the EchecDossier cause into the result.
 */
#include "migration/lancement/VerifieDestination.h"

#include "migration/lancement/CauseFrancaise.h"
#include "migration/lancement/DossierPublication.h"
#include "platform/Paths.h"

#include <filesystem>
#include <system_error>

namespace fvd {

VerificationDestination VerifieDestination(const std::string& sNomFicFVD) {
    namespace fs = std::filesystem;
    const fs::path repertoire = platform::PathFromUtf8(sNomFicFVD).parent_path();
    const std::string sRepertoire = platform::Utf8FromPath(repertoire);
    std::error_code ec;
    // An empty parent, as with a bare file name, counts as absent; ec keeps a failing status check
    // from throwing, and that case also reads as absent.
    if (repertoire.empty() || !fs::is_directory(repertoire, ec))
        return {EtatDestination::RepertoireAbsent, "Le répertoire " + sRepertoire + " n'existe pas."};
    try {
        DossierPublication sonde(sNomFicFVD);
    } catch (const EchecDossier& e) {
        if (e.Cause() == CauseEchec::DossierUtilise) return {EtatDestination::Utilise, e.what()};
        // The cause in the folder's words, then the system's own text that the probe kept.
        std::string texte = e.Cause() == CauseEchec::DisquePlein
                                ? "Le disque du répertoire " + sRepertoire +
                                      " est plein : libérez de la place ou choisissez un autre répertoire."
                                : "Le répertoire " + sRepertoire +
                                      " est en lecture seule ou son accès est refusé : choisissez un répertoire "
                                      "où vous pouvez écrire.";
        const std::string detail = e.what();
        // The probe's system text is its last line starting with "("; without one, the whole
        // message follows the French cause.
        const size_t parenthese = detail.rfind("\n(");
        texte += "\n" + (parenthese == std::string::npos ? detail : detail.substr(parenthese + 1));
        return {EtatDestination::NonInscriptible, texte};
    } catch (const std::exception& e) {
        return {EtatDestination::NonInscriptible, MessageFrancais(e, sRepertoire)};
    }
    return {};
}

}  // namespace fvd
