// The dossier rows of one investment transaction: its Ecri row on the cash account (Type "T",
// written by the shared Ecri writer) and its Titrehist row on the security, which repeats the
// Ecri row's date, direction and states. Amounts stay exact (ten-thousandths) until converted;
// dossier-currency amounts keep 5 decimals, halves to even. A failed post is cancelled.
#pragma once

#include <string>

#include "migration/etapes/EcritureBancaire.h"
#include "migration/etapes/LettreActivite.h"

namespace fvd {

class SourceRows;
class TFVDTable;

// The cash account's row for a qTRNt row; sTiers is the payee's name as stored.
EcritureBancaire EcritureDe(const SourceRows& trn, const ActiviteTitre& activite, int cpte, const std::string& devise,
                            double taux, const std::string& sTiers);

// Inserts and posts the Titrehist row of the Ecri row `e`.
void EcritHistoriqueTitre(TFVDTable& tTitrehist, const EcritureBancaire& e, const ActiviteTitre& activite,
                          const SourceRows& trn, double taux);

}  // namespace fvd
