// The migration's dossier is never written at its final path: the run builds it under a hidden
// temporary name in the same folder (".<name>.<pid>.tmp") and, once it is complete, written,
// flushed and closed, Publie() puts it in place with one atomic rename and syncs the folder.
// Until then whatever was at the final path stays untouched, byte for byte; an object that
// goes unpublished removes its temporary files. For the whole run an exclusive lock on the
// sibling ".<name>.lock" keeps a second run off the same dossier, and the dossier being
// replaced stays open with the engine's exclusive share lock, so that no other program (fvd
// sql, the engine) can open it and write a change the new dossier would then replace. The
// run's report and balance check are written under temporary names too and published with
// the dossier: a run that fails or is killed never replaces those of the dossier that stays.
#pragma once

#include <memory>
#include <string>

namespace fvd {

namespace platform {
class File;
class LockFile;
}

class DossierPublication {
public:
    // Takes the lock, holds the destination, probes it and sweeps temporary files that dead
    // runs left for it. sRapport and sControle are the report's and the balance check's final
    // paths (empty: none). Throws EchecDossier (French text naming sFinal) when the dossier is
    // in use or its folder cannot be written.
    explicit DossierPublication(const std::string& sFinal, const std::string& sRapport = std::string(),
                                const std::string& sControle = std::string());
    ~DossierPublication();
    DossierPublication(const DossierPublication&) = delete;
    DossierPublication& operator=(const DossierPublication&) = delete;

    const std::string& Final() const { return FFinal; }
    const std::string& Temporaire() const { return FTemporaire; }
    const std::string& Verrou() const { return FVerrou; }
    const std::string& RapportTemporaire() const { return FRapport.sTemporaire; }
    const std::string& ControleTemporaire() const { return FControle.sTemporaire; }
    bool Publie() const { return FPublie; }

    // Syncs the temporary file, renames it over the final path, syncs the folder. Throws
    // EchecDossier; the destination is then unchanged.
    void Publie();
    // Once the report is closed: a published dossier's report and balance check take their
    // final names; an unpublished run's report takes the final name unless a dossier stays
    // there with its report, else the name NomFicRapportEchec gives. Returns where the report is ("" when none
    // was written); never throws (a report that cannot move stays where it is and is named).
    std::string PlaceRapport();
    // Whether the balance check went in place with the dossier.
    bool ControlePublie() const { return FControle.bPlace; }
    // Removes the temporary files left and the lock file, keeping the lock itself until the
    // destructor; idempotent.
    void Termine();

    // The files a run makes beside sFinal, known before it makes them. sRole names a companion
    // ("log", "csv") written in sDossierCompagnon's folder; empty: the dossier itself.
    static std::string CheminTemporaire(const std::string& sFinal, const std::string& sRole = std::string(),
                                        const std::string& sCompagnon = std::string());
    static std::string CheminVerrou(const std::string& sFinal);

private:
    struct Compagnon {
        std::string sFinal, sTemporaire;
        bool bPlace = false;
        bool bGarde = false;   // could not take its name: left for the user where it is
    };

    std::string FFinal, FTemporaire, FVerrou;
    Compagnon FRapport, FControle;
    std::unique_ptr<platform::LockFile> FVerrouTenu;
    std::unique_ptr<platform::File> FDestinationTenue;
    bool FPublie = false;
    bool FTermine = false;
};

// True when sChemin begins as a dossier does (its signature), so that a run may replace it;
// any other file (a Money file, an export, a document) must never be replaced by a dossier.
bool EstUnDossier(const std::string& sChemin);

// "Le dossier <path> est utilisé par un autre programme : ..." for a refused run.
std::string TexteDossierUtilise(const std::string& sChemin);

// Where the report of a run whose dossier was not created goes when a dossier stays at the
// destination with its report: "<name>_echec_log.txt" beside "<name>_log.txt".
std::string NomFicRapportEchec(const std::string& sNomFicLog);

}  // namespace fvd
