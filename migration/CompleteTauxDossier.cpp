#include "migration/Stages.h"

namespace fvd {

// Waits for the dossier engine.
void CompleteTauxDossier(TfMigration& ctx, RunView&, SourceDatabase&) { SignaleNonDisponible(ctx, "CompleteTauxDossier"); }

}  // namespace fvd
