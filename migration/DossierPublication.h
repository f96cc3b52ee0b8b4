// The migration's dossier is never written at its final path: the run builds it under a hidden
// temporary name in the same folder (".<name>.<pid>.tmp") and, once it is complete, written,
// flushed and closed, Publie() puts it in place with one atomic rename and syncs the folder.
// Until then whatever was at the final path stays untouched, byte for byte; an object that
// goes unpublished removes its temporary file. For the whole run an exclusive lock on the
// sibling ".<name>.lock" keeps a second run off the same dossier, and the constructor refuses
// a destination that another program holds (engine locks, or an open for writing).
#pragma once

#include <memory>
#include <string>

namespace fvd {

namespace platform {
class LockFile;
}

class DossierPublication {
public:
    // Takes the lock, probes the destination and sweeps temporary files that dead runs left
    // for it. Throws EchecDossier (French text naming sFinal) when the dossier is in use or
    // its folder cannot be written.
    explicit DossierPublication(const std::string& sFinal);
    ~DossierPublication();
    DossierPublication(const DossierPublication&) = delete;
    DossierPublication& operator=(const DossierPublication&) = delete;

    const std::string& Final() const { return FFinal; }
    const std::string& Temporaire() const { return FTemporaire; }
    const std::string& Verrou() const { return FVerrou; }
    bool Publie() const { return FPublie; }

    // Syncs the temporary file, renames it over the final path, syncs the folder. Throws
    // EchecDossier; the destination is then unchanged.
    void Publie();
    // Removes the temporary file if unpublished and the lock file, keeping the lock itself
    // until the destructor; idempotent.
    void Termine();

    // The two files a run makes beside sFinal, known before it makes them.
    static std::string CheminTemporaire(const std::string& sFinal);
    static std::string CheminVerrou(const std::string& sFinal);

private:
    std::string FFinal, FTemporaire, FVerrou;
    std::unique_ptr<platform::LockFile> FVerrouTenu;
    bool FPublie = false;
    bool FTermine = false;
};

// True when sChemin begins as a dossier does (its signature), so that a run may replace it;
// any other file (a Money file, an export, a document) must never be replaced by a dossier.
bool EstUnDossier(const std::string& sChemin);

// "Le dossier <path> est utilisé par un autre programme : ..." for a refused run.
std::string TexteDossierUtilise(const std::string& sChemin);

}  // namespace fvd
