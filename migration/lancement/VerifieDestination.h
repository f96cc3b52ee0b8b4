// The dossier's destination checked before the run, as the wizard's second page is left: its
// folder exists, can be written, and no other program or run holds the dossier. The probe is
// the one the run starts with (DossierPublication), taken and released at once; the run
// takes it again for itself, so this check is a courtesy, not a guarantee.
#pragma once

#include <string>

namespace fvd {

enum class EtatDestination { Libre, RepertoireAbsent, NonInscriptible, Utilise };

struct VerificationDestination {
    EtatDestination etat = EtatDestination::Libre;
    std::string sTexte;  // French, the cause first; empty when Libre
};

VerificationDestination VerifieDestination(const std::string& sNomFicFVD);

}  // namespace fvd
