// Bills met by the transaction stages: finding the active bill of a model transaction in the
// query of active schedules (which it leaves current), and writing the Echeanc row of the Ecri
// row just posted, whose Dt then moves to the bill's next due date (Dtdeb keeps its own date).
#pragma once

#include <cstdint>
#include <memory>

namespace fvd {

class SourceDatabase;
class SourceQuery;
class SourceRows;
class TFVDTable;
struct TfMigration;

// The run's open query of active schedules, or one opened here (kept in propre) when the run
// has none open.
SourceQuery& EcheancesActives(TfMigration& ctx, SourceDatabase& src, std::unique_ptr<SourceQuery>& propre);

// Reads qBILL from its first row; true with the matching row current when a bill has htrn as
// its model transaction (lHtrn).
bool TrouveEcheance(SourceRows& qBILL, int32_t htrn);

// The next due date (OLE day number) of the current qBILL row; "today" bounds a series whose
// period cannot be stepped.
int32_t ProchaineEcheance(const SourceRows& qBILL, int32_t aujourdhui);

// Takes the next code from ctx.iDerCodeEch, inserts the Echeanc row for the current Ecri row
// and the current qBILL row, then sets that Ecri row's Dt to the due date. Failures cancel the
// pending change and go on.
void EcritEcheance(TfMigration& ctx, const SourceRows& qBILL, TFVDTable& tEcri, TFVDTable& tEcheanc,
                   int32_t aujourdhui);

}  // namespace fvd
