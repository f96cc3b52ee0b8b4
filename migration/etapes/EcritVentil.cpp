/*
 * Writes one Ventil split line from an exact ten-thousandths amount, its sign stored as Sens and
 * its magnitude as Mt.
 */
#include "migration/etapes/EcritVentil.h"

#include <cstdlib>

#include "engine/access/components/Table.h"
#include "migration/etapes/DossierTransactions.h"

namespace fvd {

bool EcritVentil(TFVDTable& tVentil, int32_t iCodeVentil, int32_t iNr, int32_t iRubrique, const std::string& sMemo,
                 double fMtdvd, int64_t iMtDixMillieme, int32_t iClasse) {
    // Skipped lines return before any insert, so nothing is left pending.
    if (iRubrique < 1 || iMtDixMillieme == 0) return false;
    InsereLigne(tVentil, [&] {
        tVentil.FieldByName("Code").SetAsInteger(iCodeVentil);
        tVentil.FieldByName("Nr").SetAsInteger(iNr);
        tVentil.FieldByName("Rubrique").SetAsInteger(iRubrique);
        if (iClasse > 0) tVentil.FieldByName("Classe").SetAsInteger(iClasse);
        // Example: -125000 gives Sens "D" and Mt 12.5; a positive amount gives "C". fMtdvd keeps
        // its own sign, independent of Sens.
        tVentil.FieldByName("Sens").SetAsString(iMtDixMillieme < 0 ? "D" : "C");
        tVentil.FieldByName("Mt").SetAsFloat(static_cast<double>(std::llabs(iMtDixMillieme)) / 10000.0);
        tVentil.FieldByName("Mtdvd").SetAsFloat(fMtdvd);
        tVentil.FieldByName("Nature").SetAsString(Rogne(sMemo));
    });
    return true;
}

}  // namespace fvd
