/*
 * Appends a step name to the context's list of unavailable steps. Repeated names are kept.
 */
#include "migration/Stages.h"
#include "migration/TfMigration.h"

namespace fvd {

void SignaleNonDisponible(TfMigration& ctx, const char* step) { ctx.vEtapesNonDisponibles.emplace_back(step); }

}  // namespace fvd
