#include "migration/DossierPublication.h"

#include <cstring>
#include <filesystem>

#include "migration/CauseFrancaise.h"
#include "platform/Env.h"
#include "platform/LockFile.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace fvd {

namespace {

namespace fs = std::filesystem;

std::string Repertoire(const std::string& path) {
    const fs::path parent = platform::PathFromUtf8(path).parent_path();
    return parent.empty() ? std::string(".") : platform::Utf8FromPath(parent);
}

// ".<name><suffix>" beside the dossier.
std::string Voisin(const std::string& sFinal, const std::string& suffix) {
    std::string s = Repertoire(sFinal);
    s.append("/.").append(platform::Utf8FromPath(platform::PathFromUtf8(sFinal).filename())).append(suffix);
    return s;
}

std::string SuffixeTemporaire() {
    std::string s(".");
    s.append(std::to_string(platform::CurrentProcessId())).append(".tmp");
    return s;
}

void SupprimeFichier(const std::string& path) {
    try {
        platform::Env::Default().DeleteFile(path);
    } catch (const platform::EnvError& e) {
        if (e.Cause() != platform::SystemCause::NotFound) throw;
    }
}

[[noreturn]] void EchecSysteme(const platform::EnvError& e, const std::string& sOperation) {
    const CauseEchec cause = CauseDeException(e);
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
    if (!FVerrouTenu || platform::FileInUse(FFinal))
        throw EchecDossier(CauseEchec::DossierUtilise, TexteDossierUtilise(FFinal));
    // Under the lock no other run on this dossier is alive: their temporary files are stale.
    std::string prefixe(".");
    prefixe.append(platform::Utf8FromPath(platform::PathFromUtf8(sFinal).filename())).append(".");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(platform::PathFromUtf8(Repertoire(sFinal)), ec)) {
        const std::string nom = platform::Utf8FromPath(entry.path().filename());
        if (nom.size() <= prefixe.size() + 4 || nom.rfind(prefixe, 0) != 0 || nom.compare(nom.size() - 4, 4, ".tmp") != 0)
            continue;
        try {
            SupprimeFichier(platform::Utf8FromPath(entry.path()));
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
        if (!FPublie) SupprimeFichier(FTemporaire);
    } catch (const platform::EnvError&) {
    }
    if (FVerrouTenu) FVerrouTenu->Remove();
}

}  // namespace fvd
