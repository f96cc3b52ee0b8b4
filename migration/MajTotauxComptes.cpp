#include "migration/Stages.h"

namespace fvd {

// Waits for the dossier engine.
void MajTotauxComptes(TfMigration& ctx, RunView&) { SignaleNonDisponible(ctx, "MajTotauxComptes"); }

}  // namespace fvd
