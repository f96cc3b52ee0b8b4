/*
 * Appends each note to the run's SuiviControle in call order; nothing is merged, so a transaction
 * noted twice is kept twice.
 */
#include "migration/contexte/SuiviControle.h"

#include "migration/contexte/TfMigration.h"

namespace fvd {

void NoteRejet(TfMigration& ctx, int32_t htrn, int32_t iCompte, int64_t iMontant) {
    ctx.controle.vRejets.push_back({htrn, iCompte, iMontant});
}

void NoteTauxInvente(TfMigration& ctx, const std::string& sDevise1, const std::string& sDevise2, double fCours,
                     double dtJour) {
    ctx.controle.vTauxInventes.push_back({sDevise1, sDevise2, fCours, dtJour});
}

}  // namespace fvd
