// Bills whose model is the cash side of an investment transaction: finding the
// active bill in the open query of active schedules, writing its Echeanc row
// for the transaction's Ecri row (which takes that row's state) and moving the
// Ecri and Titrehist dates to the next due date.
#pragma once

namespace fvd {

class TFVDTable;
struct TfMigration;
struct EcritureTitre;

// Whether an active bill has htrn as its model; when it has, that bill stays
// current.
bool TrouveEcheanceTitre(TfMigration& ctx, int htrn);

// Writes the Echeanc row of the bill left current by TrouveEcheanceTitre for
// the Ecri row `e` (current in tEcri, just posted), then moves that row's Dt,
// and the Dt of its Titrehist row, to the next due date. Pending changes are
// cancelled before an error goes on.
void EcritEcheanceTitre(TfMigration& ctx, TFVDTable& tEcri, TFVDTable& tEcheanc, TFVDTable& tTitrehist,
                        const EcritureTitre& e);

}  // namespace fvd
