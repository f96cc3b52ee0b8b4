// The last check of a run, once the account totals are written and while the dossier is still
// open: the balances, holdings and row counts of the Money file set against the dossier, and
// the exchange rates the run made up. It reads the exported database and the dossier, changes
// neither, writes "<dossier>_controle.csv" beside the dossier and leaves its short French table
// in ctx.sResumeControle. A failure of the check itself is told in that table, never ends the run.
#pragma once

#include <string>

#include "migration/contexte/VueMigration.h"

namespace fvd {

struct TfMigration;

void ControleMigration(TfMigration& ctx, VueMigration& view);

// The file's path: the dossier path with "_controle.csv" for its extension.
std::string NomFicControlePour(const std::string& sNomFicFVD);

// Whether the check found what the user must look at: a balance or a holding that differs
// without explanation, an account the import options changed, or a made-up rate for a currency
// in use.
bool ControleAReserves(const TfMigration& ctx);

}  // namespace fvd
