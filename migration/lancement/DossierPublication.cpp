#include "migration/lancement/DossierPublication.h"

#include <cstring>
#include <filesystem>
#include <vector>
#include <fstream>

#include "engine/storage/file/DBHeader.h"
#include "migration/lancement/CauseFrancaise.h"
#include "engine/storage/file/RollbackJournal.h"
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

std::string NomFicRapportEchec(const std::string& sNomFicLog) {
    const std::string suffixe = "_log.txt";
    if (sNomFicLog.size() >= suffixe.size() &&
        sNomFicLog.compare(sNomFicLog.size() - suffixe.size(), suffixe.size(), suffixe) == 0)
        return sNomFicLog.substr(0, sNomFicLog.size() - suffixe.size()) + "_echec" + suffixe;
    const fs::path p(sNomFicLog);
    return (p.parent_path() / (p.stem().string() + "_echec" + p.extension().string())).string();
}

std::string DossierPublication::CheminTemporaire(const std::string& sFinal, const std::string& sRole,
                                                 const std::string& sCompagnon) {
    if (sRole.empty()) return Voisin(sFinal, SuffixeTemporaire());
    // In the companion's folder (where its final name is, for the rename), named after the
    // dossier so that the sweep of a later run on this dossier finds it.
    std::string s = Repertoire(sCompagnon.empty() ? sFinal : sCompagnon);
    s.append("/.").append(fs::path(sFinal).filename().string()).append(".");
    s.append(std::to_string(platform::Env::Default().ProcessId())).append(".").append(sRole).append(".tmp");
    return s;
}

std::string DossierPublication::CheminVerrou(const std::string& sFinal) { return Voisin(sFinal, ".lock"); }

DossierPublication::DossierPublication(const std::string& sFinal, const std::string& sRapport,
                                       const std::string& sControle)
    : FFinal(sFinal), FTemporaire(CheminTemporaire(sFinal)), FVerrou(CheminVerrou(sFinal)) {
    if (!sRapport.empty()) FRapport = {sRapport, CheminTemporaire(sFinal, "log", sRapport)};
    if (!sControle.empty()) FControle = {sControle, CheminTemporaire(sFinal, "csv", sControle)};
    try {
        FVerrouTenu = platform::LockFile::TryAcquire(FVerrou);
    } catch (const platform::EnvError& e) {
        EchecSysteme(e, "Création de " + FVerrou);
    }
    if (!FVerrouTenu || platform::FileInUse(FFinal))
        throw EchecDossier(CauseEchec::DossierUtilise, TexteDossierUtilise(FFinal));
    // The dossier being replaced stays open with the engine's exclusive share lock until the
    // run ends: any later open of it by the engine (fvd sql included) is refused as "in use".
    try {
        FDestinationTenue =
            platform::Env::Default().OpenFile(FFinal, platform::OpenMode::ReadOnly, platform::ShareMode::Exclusive);
    } catch (const platform::EnvError& e) {
        if (e.Cause() == platform::SystemCause::Locked)
            throw EchecDossier(CauseEchec::DossierUtilise, TexteDossierUtilise(FFinal));
        // A dossier that cannot be held cannot be kept from a change the run would then lose.
        if (e.Cause() != platform::SystemCause::NotFound) EchecSysteme(e, "Ouverture de " + FFinal);
    }
    // Under the lock no other run on this dossier is alive: their temporary files are stale.
    std::string prefixe(".");
    prefixe.append(platform::Utf8FromPath(platform::PathFromUtf8(sFinal).filename())).append(".");
    std::vector<std::string> repertoires{Repertoire(sFinal)};
    for (const Compagnon* c : {&FRapport, &FControle})
        if (!c->sFinal.empty() && Repertoire(c->sFinal) != repertoires[0]) repertoires.push_back(Repertoire(c->sFinal));
    for (const std::string& repertoire : repertoires) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(platform::PathFromUtf8(repertoire), ec)) {
            const std::string nom = platform::Utf8FromPath(entry.path().filename());
            // A run's temporary files end in ".tmp"; its dossier's rollback journal in ".tmp-journal".
            const bool journal = nom.size() > 12 && nom.compare(nom.size() - 12, 12, ".tmp-journal") == 0;
            if (nom.rfind(prefixe, 0) != 0 || nom.size() <= prefixe.size() + 4 ||
                (!journal && nom.compare(nom.size() - 4, 4, ".tmp") != 0))
                continue;
            try {
                SupprimeFichier(platform::Utf8FromPath(entry.path()));
            } catch (const platform::EnvError&) {
            }
        }
    }
}

DossierPublication::~DossierPublication() { Termine(); }

void DossierPublication::Publie() {
    platform::Env& env = platform::Env::Default();
    try {
        env.OpenFile(FTemporaire, platform::OpenMode::ReadOnly, platform::ShareMode::None)->Sync();
        // The held dossier is replaced while still held: an open that came before the rename
        // is refused by the hold, one after it finds the new dossier. Where a held file cannot
        // be replaced (Windows), the hold goes just before the rename: an open that slips in
        // between makes the rename fail as "in use", and the dossier stays with its change.
        if (!env.ReplacesOpenFiles()) FDestinationTenue.reset();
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

std::string DossierPublication::PlaceRapport() {
    platform::Env& env = platform::Env::Default();
    auto place = [&](Compagnon& c, const std::string& sCible) {
        try {
            env.RenameFile(c.sTemporaire, sCible);
            c.bPlace = true;
            env.SyncDir(Repertoire(sCible));
        } catch (const platform::EnvError&) {
            c.bGarde = !c.bPlace;
        }
    };
    if (FPublie && !FControle.sFinal.empty() && env.FileExists(FControle.sTemporaire)) place(FControle, FControle.sFinal);
    if (FRapport.sFinal.empty() || !env.FileExists(FRapport.sTemporaire)) return std::string();
    // The report of the dossier that stays is that dossier's: the failed run's goes beside it.
    const bool bRapportDuDossier = !FPublie && env.FileExists(FFinal) && env.FileExists(FRapport.sFinal);
    const std::string sCible = bRapportDuDossier ? NomFicRapportEchec(FRapport.sFinal) : FRapport.sFinal;
    place(FRapport, sCible);
    return FRapport.bPlace ? sCible : FRapport.sTemporaire;
}

void DossierPublication::Termine() {
    if (FTermine) return;
    FTermine = true;
    // Clean-up runs on the way out of a run: a file that will not go is left to the next run's
    // sweep rather than turned into a second failure. A report that could not take its name is
    // the user's to read: it stays.
    for (const std::string* s : {&FTemporaire, &FControle.sTemporaire, &FRapport.sTemporaire}) {
        try {
            const bool bEnPlace = s == &FTemporaire ? FPublie : s == &FControle.sTemporaire ? FControle.bPlace : FRapport.bPlace || FRapport.bGarde;
            if (!s->empty() && !bEnPlace) SupprimeFichier(*s);
        } catch (const platform::EnvError&) {
        }
    }
    FDestinationTenue.reset();
    // The temporary dossier's rollback journal, left by a write cut short.
    try {
        SupprimeFichier(TFVDRollbackJournal::PathFor(FTemporaire));
    } catch (const platform::EnvError&) {
    }
    if (FVerrouTenu) FVerrouTenu->Remove();
}

bool EstUnDossier(const std::string& sChemin) {
    char debut[kSignatureSize] = {};
    std::ifstream f(platform::PathFromUtf8(sChemin), std::ios::binary);
    return f.read(debut, sizeof debut) && std::memcmp(debut, kDatabaseSignature, kSignatureSize) == 0;
}

}  // namespace fvd
