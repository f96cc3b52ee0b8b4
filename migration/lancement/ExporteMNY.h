// Export of the Money file into the exported database at ctx.sNomFicMDB (a SQLite file that
// follows the exported-database contract). Returns true when that database is complete; on
// failure the report holds the reason and the driver shows its own error box.
// The Money password (ctx.sMdpMoney) is never written to the report nor put on a command line.
#pragma once

#include "migration/contexte/VueMigration.h"

namespace fvd {

struct TfMigration;

bool ExporteMNY(TfMigration& ctx, VueMigration& view);

}  // namespace fvd
