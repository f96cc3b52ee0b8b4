// The run's one connection to the exported Money database (ctx.adocSrce), the query of
// active schedules (ctx.qBILL) that stays open during the transaction stages and the reject
// lines' lookups (ctx.qRejets). All belong to the run context; no query outlives the
// connection. Closing is safe when nothing is open.
#pragma once

#include <string>

namespace fvd {

struct TfMigration;

void OuvreBaseMNY(TfMigration& ctx, const std::string& path);   // throws SourceError
void FermeBaseMNY(TfMigration& ctx);
void OuvreEcheancesActives(TfMigration& ctx);                    // opens qBILL; SourceError when not connected
void FermeEcheancesActives(TfMigration& ctx);

}  // namespace fvd
