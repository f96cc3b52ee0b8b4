#include "migration/Stages.h"

namespace fvd {

// Waits for the dossier engine.
void CompleteDevisesUtilisees(TfMigration& ctx, RunView&) { SignaleNonDisponible(ctx, "CompleteDevisesUtilisees"); }

}  // namespace fvd
