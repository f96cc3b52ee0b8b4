/*
 * Publishes a dossier that was built under a temporary sibling name. The constructor takes the
 * lock and sweeps stale files. Publie syncs the temporary file and renames it over the final path.
 * Termine, also run by the destructor, removes what an unpublished run left. System errors become
 * EchecDossier, carrying a French cause text and the system's own message.
 */
#include "migration/DossierPublication.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "migration/CauseFrancaise.h"
#include "engine/storage/RollbackJournal.h"
#include "platform/Env.h"
#include "platform/LockFile.h"

namespace fvd {

namespace {

namespace fs = std::filesystem;

std::string Repertoire(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent, so "." keeps the sibling paths valid: "compta.fvd" gives
    // "./.compta.fvd.lock".
    return parent.empty() ? std::string(".") : parent.string();
}

// ".<name><suffix>" beside the dossier.
std::string Voisin(const std::string& sFinal, const std::string& suffix) {
    std::string s = Repertoire(sFinal);
    s.append("/.").append(fs::path(sFinal).filename().string()).append(suffix);
    return s;
}

std::string SuffixeTemporaire() {
    std::string s(".");
    // The pid keeps runs apart: pid 4321 with "compta.fvd" gives ".compta.fvd.4321.tmp".
    s.append(std::to_string(getpid())).append(".tmp");
    return s;
}

void SupprimeFichier(const std::string& path) {
    try {
        platform::Env::Default().DeleteFile(path);
    } catch (const platform::EnvError& e) {
        // An absent file counts as removed; any other error goes on to the caller.
        if (e.Cause() != platform::SystemCause::NotFound) throw;
    }
}

[[noreturn]] void EchecSysteme(const platform::EnvError& e, const std::string& sOperation) {
    const CauseEchec cause = CauseDeException(e);
    // An unknown cause adds no first line, so the text is only "(operation : system message)".
    std::string texte = cause == CauseEchec::Inconnue ? std::string() : std::string(TexteCause(cause)) + "\n";
    texte.append("(").append(sOperation).append(" : ").append(e.SystemText()).append(")");
    throw EchecDossier(cause, texte);
}

}  // namespace

std::string TexteDossierUtilise(const std::string& sChemin) {
    return "Le dossier " + sChemin +
           " est utilisé par un autre programme : fermez ce programme (ou attendez la fin de l'autre migration) "
           "puis relancez la migration.";
}

std::string DossierPublication::CheminTemporaire(const std::string& sFinal) {
    return Voisin(sFinal, SuffixeTemporaire());
}

std::string DossierPublication::CheminVerrou(const std::string& sFinal) { return Voisin(sFinal, ".lock"); }

DossierPublication::DossierPublication(const std::string& sFinal)
    : FFinal(sFinal), FTemporaire(CheminTemporaire(sFinal)), FVerrou(CheminVerrou(sFinal)) {
    try {
        FVerrouTenu = platform::LockFile::TryAcquire(FVerrou);
    } catch (const platform::EnvError& e) {
        EchecSysteme(e, "Création de " + FVerrou);
    }
    // A lock held elsewhere and a destination in use both refuse the run with the same text,
    // before any file is swept.
    if (!FVerrouTenu || platform::FileInUse(FFinal))
        throw EchecDossier(CauseEchec::DossierUtilise, TexteDossierUtilise(FFinal));
    // Under the lock no other run on this dossier is alive: their temporary files are stale.
    std::string prefixe(".");
    prefixe.append(fs::path(sFinal).filename().string()).append(".");
    std::error_code ec;
    // With an unreadable folder the error code is set and the loop sees no entry, so the sweep is
    // skipped.
    for (const auto& entry : fs::directory_iterator(Repertoire(sFinal), ec)) {
        const std::string nom = entry.path().filename().string();
        // Two kinds of names are removed: ".<name>.<something>.tmp", longer than the prefix plus
        // ".tmp", and ".<name>.…tmp-journal". Every other entry is skipped.
        const bool journal = nom.size() > 12 && nom.compare(nom.size() - 12, 12, ".tmp-journal") == 0;
        if (!journal &&
            (nom.size() <= prefixe.size() + 4 || nom.rfind(prefixe, 0) != 0 || nom.compare(nom.size() - 4, 4, ".tmp") != 0))
            continue;
        if (journal && nom.rfind(prefixe, 0) != 0) continue;
        try {
            // A file that cannot be removed is left for a later run rather than failing this one.
            SupprimeFichier(entry.path().string());
        } catch (const platform::EnvError&) {
        }
    }
}

DossierPublication::~DossierPublication() { Termine(); }

void DossierPublication::Publie() {
    platform::Env& env = platform::Env::Default();
    try {
        env.OpenFile(FTemporaire, platform::OpenMode::ReadOnly, platform::ShareMode::None)->Sync();
        env.RenameFile(FTemporaire, FFinal);
    } catch (const platform::EnvError& e) {
        EchecSysteme(e, "Publication de " + FFinal);
    }
    // Set only after the rename succeeds, so a failed publication still has its temporary file
    // removed by Termine.
    FPublie = true;
    // The rename is done; a folder that cannot be synced loses nothing already there.
    try {
        env.SyncDir(Repertoire(FFinal));
    } catch (const platform::EnvError&) {
    }
}

void DossierPublication::Termine() {
    if (FTermine) return;
    FTermine = true;
    // Clean-up runs on the way out of a run: a file that will not go is left to the next run's
    // sweep rather than turned into a second failure.
    try {
        // Once published, the file that had the temporary path is the dossier and must be left
        // alone.
        if (!FPublie) SupprimeFichier(FTemporaire);
    } catch (const platform::EnvError&) {
    }
    // The temporary dossier's rollback journal, left by a write cut short.
    try {
        SupprimeFichier(TFVDRollbackJournal::PathFor(FTemporaire));
    } catch (const platform::EnvError&) {
    }
    if (FVerrouTenu) FVerrouTenu->Remove();
}

}  // namespace fvd
