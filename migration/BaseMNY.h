// The run's connection to the exported Money database and the query of active schedules that
// stays open during the transaction stages. The data module (DmBase()) holds the connection
// and its components; ctx.adocSrce and ctx.qBILL are kept open alongside for the report's
// lookups and the stages' argument. Closing is safe when nothing is open.
#pragma once

#include <string>

namespace fvd {

struct TfMigration;

void OuvreBaseMNY(TfMigration& ctx, const std::string& path);   // throws SourceError
void FermeBaseMNY(TfMigration& ctx);
void OuvreEcheancesActives(TfMigration& ctx);                    // opens qBILL
void FermeEcheancesActives(TfMigration& ctx);

}  // namespace fvd
