// The cause of an engine or system failure in the user's words. Every failure that reaches the
// wizard, mny2fvd or the report is named here in French first (disk full, dossier used by
// another program, read-only or refused folder, damaged dossier, a disk that fails to read or
// write), the technical text after it.
// The cause comes from the error's kind or errno (the platform's, or the one an engine error
// keeps), else the engine's native code; when the error carries none (an engine result code),
// the state of the dossier's folder decides.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace fvd {

enum class CauseEchec { Inconnue, DisquePlein, DossierUtilise, LectureSeule, Endommage, ErreurDisque };

CauseEchec CauseDeErrno(int err);
CauseEchec CauseDeException(const std::exception& e);
// Full disk or a folder that cannot be written, seen from the folder itself.
CauseEchec CauseDuRepertoire(const std::string& sRepertoire);

// The French sentence of a cause ("" for Inconnue).
const char* TexteCause(CauseEchec cause);

// "<cause in French>\n(<technical text>)", or the technical text alone when no cause is
// known. sRepertoire: the folder written when it failed, asked when the error names no cause.
std::string MessageFrancais(const std::exception& e, const std::string& sRepertoire = std::string());

// A failure this layer names itself, its text already in French.
class EchecDossier : public std::runtime_error {
public:
    EchecDossier(CauseEchec cause, const std::string& sTexte) : std::runtime_error(sTexte), FCause(cause) {}
    CauseEchec Cause() const { return FCause; }

private:
    CauseEchec FCause;
};

}  // namespace fvd
