#include "migration/DossierPublication.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "migration/CauseFrancaise.h"
#include "platform/Env.h"

namespace fvd {

namespace {

namespace fs = std::filesystem;

std::string Repertoire(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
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
    s.append(std::to_string(getpid())).append(".tmp");
    return s;
}

bool MemeFichier(int fd, const std::string& path) {
    struct stat a {}, b {};
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void SupprimeFichier(const std::string& path) {
    try {
        platform::Env::Default().DeleteFile(path);
    } catch (const platform::EnvError& e) {
        if (e.Kind() != platform::ErrorKind::NotFound) throw;
    }
}

[[noreturn]] void EchecSysteme(int err, const std::string& sTechnique) {
    const CauseEchec cause = CauseDeErrno(err);
    std::string texte = cause == CauseEchec::Inconnue ? std::string() : std::string(TexteCause(cause)) + "\n";
    texte.append("(").append(sTechnique).append(" : ").append(std::strerror(err)).append(")");
    throw EchecDossier(cause, texte);
}

}  // namespace

std::string TexteDossierUtilise(const std::string& sChemin) {
    return "Le dossier " + sChemin +
           " est utilisé par un autre programme : fermez ce programme (ou attendez la fin de l'autre migration) "
           "puis relancez la migration.";
}

bool DossierPublication::EstUtilise(const std::string& sChemin) {
    const int fd = open(sChemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;   // missing, or not ours to read: the rename decides
    bool utilise = false;
    // The engine holds a share lock on the whole file while it has the dossier open.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) utilise = errno == EWOULDBLOCK;
    else flock(fd, LOCK_UN);
    // Its byte locks on the file head, or any other program's byte locks.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (!utilise && fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) utilise = true;
    // A read lease is refused while any process has the file open for writing.
    if (!utilise) {
        if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) fcntl(fd, F_SETLEASE, F_UNLCK);
        else if (errno == EAGAIN) utilise = true;
    }
    close(fd);
    return utilise;
}

std::string DossierPublication::CheminTemporaire(const std::string& sFinal) {
    return Voisin(sFinal, SuffixeTemporaire());
}

std::string DossierPublication::CheminVerrou(const std::string& sFinal) { return Voisin(sFinal, ".lock"); }

DossierPublication::DossierPublication(const std::string& sFinal)
    : FFinal(sFinal), FTemporaire(CheminTemporaire(sFinal)), FVerrou(CheminVerrou(sFinal)) {
    // The lock file may be removed by its holder: the lock counts only while it still names it.
    for (int essai = 0; essai < 20 && FVerrouFd < 0; ++essai) {
        const int fd = open(FVerrou.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) EchecSysteme(errno, "Création de " + FVerrou);
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            close(fd);
            if (err == EWOULDBLOCK) throw EchecDossier(CauseEchec::DossierUtilise, TexteDossierUtilise(FFinal));
            EchecSysteme(err, "Verrouillage de " + FVerrou);
        }
        if (MemeFichier(fd, FVerrou)) FVerrouFd = fd;
        else close(fd);
    }
    if (FVerrouFd < 0) throw EchecDossier(CauseEchec::DossierUtilise, TexteDossierUtilise(FFinal));
    if (EstUtilise(FFinal)) {
        Termine();
        close(FVerrouFd);
        FVerrouFd = -1;
        throw EchecDossier(CauseEchec::DossierUtilise, TexteDossierUtilise(FFinal));
    }
    // Under the lock no other run on this dossier is alive: their temporary files are stale.
    std::string prefixe(".");
    prefixe.append(fs::path(sFinal).filename().string()).append(".");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Repertoire(sFinal), ec)) {
        const std::string nom = entry.path().filename().string();
        if (nom.size() > prefixe.size() + 4 && nom.rfind(prefixe, 0) == 0 && nom.compare(nom.size() - 4, 4, ".tmp") == 0)
            try {
                SupprimeFichier(entry.path().string());
            } catch (const platform::EnvError&) {
            }
    }
}

DossierPublication::~DossierPublication() {
    Termine();
    if (FVerrouFd >= 0) close(FVerrouFd);
}

void DossierPublication::Publie() {
    platform::Env& env = platform::Env::Default();
    try {
        env.OpenFile(FTemporaire, platform::OpenMode::ReadOnly, platform::ShareMode::None)->Sync();
        env.RenameFile(FTemporaire, FFinal);
    } catch (const platform::EnvError& e) {
        EchecSysteme(e.Errno(), "Publication de " + FFinal);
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
        if (FVerrouFd >= 0 && MemeFichier(FVerrouFd, FVerrou)) SupprimeFichier(FVerrou);
    } catch (const platform::EnvError&) {
    }
}

}  // namespace fvd
