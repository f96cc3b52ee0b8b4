// The bill of an investment transaction whose cash side models it: the shared schedule writer
// makes the Echeanc row for the transaction's Ecri row and moves that row's date to the next
// due date; here the schedule takes the Ecri row's state (a void model gives a void schedule)
// and the Titrehist row follows the date.
#pragma once

namespace fvd {

class SourceRows;
class TFVDTable;
struct TfMigration;
struct EcritureBancaire;

// Expects the Ecri row of `e` current in tEcri (just posted) and the bill current in qBILL.
void EcritEcheanceTitre(TfMigration& ctx, const SourceRows& qBILL, TFVDTable& tEcri, TFVDTable& tEcheanc,
                        TFVDTable& tTitrehist, const EcritureBancaire& e);

}  // namespace fvd
