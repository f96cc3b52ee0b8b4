/*
 * Names the cause of a failure as a CauseEchec and puts its French sentence before the technical
 * text. MessageFrancais asks CauseDeException, which tries the exception's types in order and
 * reduces an errno through CauseDeErrno or a platform cause through CauseDuGenre; only when that
 * yields Inconnue is the folder probed through CauseDuRepertoire. TexteCause gives the sentence,
 * empty for Inconnue.
 */
#include "migration/lancement/CauseFrancaise.h"

#include <cerrno>
#include <system_error>

#include "engine/storage/base/FVDException.h"
#include "migration/contexte/RapportMigration.h"
#include "platform/EnvError.h"
#include "platform/LostFile.h"
#include "platform/Volume.h"

namespace fvd {

namespace {

// Below this much free space a write of the dossier cannot go through: one page and a margin.
constexpr unsigned long long kEspaceMinimal = 256 * 1024;

// The causes a failure's kind tells by itself: a damaged dossier, a dossier held by
// someone else.
CauseEchec CauseDuGenreErreur(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Corrupt: return CauseEchec::Endommage;
    case ErrorKind::Locked: return CauseEchec::DossierUtilise;
    default: return CauseEchec::Inconnue;
    }
}

CauseEchec CauseDuGenre(platform::SystemCause kind) {
    switch (kind) {
    case platform::SystemCause::DiskFull: return CauseEchec::DisquePlein;
    case platform::SystemCause::Locked: return CauseEchec::DossierUtilise;
    case platform::SystemCause::ReadOnly: return CauseEchec::LectureSeule;
    default: return CauseEchec::Inconnue;
    }
}

}  // namespace

CauseEchec CauseDeErrno(int err) {
    const platform::SystemCause cause = platform::CauseOfErrno(err);
    // Among the other failures, those of a disk or a lost file are named as such.
    if (cause == platform::SystemCause::Io) return platform::IsLostFileError(err) ? CauseEchec::ErreurDisque : CauseEchec::Inconnue;
    return CauseDuGenre(cause);
}

CauseEchec CauseDeException(const std::exception& e) {
    // The first matching type decides; an EchecDossier already carries its cause.
    if (const auto* d = dynamic_cast<const EchecDossier*>(&e)) return d->Cause();
    if (const auto* s = dynamic_cast<const std::system_error*>(&e)) return CauseDeErrno(s->code().value());
    if (const auto* p = dynamic_cast<const platform::EnvError*>(&e)) {
        const CauseEchec c = CauseDeErrno(p->Errno());
        // The errno wins; the platform's own cause is the fallback when the errno maps to
        // Inconnue.
        return c != CauseEchec::Inconnue ? c : CauseDuGenre(p->Cause());
    }
    if (const auto* f = dynamic_cast<const EFVDException*>(&e)) {
        // Without a system cause the engine error goes on to the checks below.
        if (f->Cause() != platform::SystemCause::None) {
            const CauseEchec c = CauseDeErrno(f->SystemError());
            return c != CauseEchec::Inconnue ? c : CauseDuGenre(f->Cause());
        }
    }
    // An errno of 0 means none was kept, so such a report error is judged by the later checks.
    if (const auto* r = dynamic_cast<const ErreurRapport*>(&e); r && r->Errno() != 0) return CauseDeErrno(r->Errno());
    if (const auto* f = dynamic_cast<const Error*>(&e)) return CauseDuGenreErreur(f->Kind());
    return CauseEchec::Inconnue;
}

CauseEchec CauseDuRepertoire(const std::string& sRepertoire) {
    if (sRepertoire.empty()) return CauseEchec::Inconnue;
    const platform::VolumeState volume = platform::VolumeOf(sRepertoire);
    if (volume.known) {
        if (volume.readOnly) return CauseEchec::LectureSeule;
        // Only on a known volume: below 256 * 1024 = 262144 free bytes, for example 100000, the
        // dossier counts as on a full disk.
        if (volume.available < kEspaceMinimal) return CauseEchec::DisquePlein;
    }
    // A non-zero error from FolderWriteError is mapped like any errno; zero leaves Inconnue.
    if (const int err = platform::FolderWriteError(sRepertoire)) return CauseDeErrno(err);
    return CauseEchec::Inconnue;
}

const char* TexteCause(CauseEchec cause) {
    switch (cause) {
    case CauseEchec::DisquePlein:
        return "Le disque est plein : libérez de la place puis relancez la migration.";
    case CauseEchec::DossierUtilise:
        return "Le dossier est utilisé par un autre programme : fermez ce programme puis relancez la migration.";
    case CauseEchec::LectureSeule:
        return "Le dossier est en lecture seule ou son accès est refusé : choisissez un répertoire où vous "
               "pouvez écrire.";
    case CauseEchec::Endommage:
        return "Le dossier est endommagé.";
    case CauseEchec::ErreurDisque:
        return "Erreur de lecture ou d'écriture sur le disque : vérifiez le disque (ou la clé, le partage réseau) "
               "puis relancez la migration.";
    case CauseEchec::Inconnue:
        break;
    }
    return "";
}

std::string MessageFrancais(const std::exception& e, const std::string& sRepertoire) {
    // Returned as it stands, with no sentence before it and no parentheses.
    if (dynamic_cast<const EchecDossier*>(&e)) return e.what();   // already in French
    CauseEchec cause = CauseDeException(e);
    if (cause == CauseEchec::Inconnue) cause = CauseDuRepertoire(sRepertoire);
    if (cause == CauseEchec::Inconnue) return e.what();
    // For DisquePlein with the technical text X, the result is the disk-full sentence, a newline,
    // then (X).
    return std::string(TexteCause(cause)) + "\n(" + e.what() + ")";
}

}  // namespace fvd
