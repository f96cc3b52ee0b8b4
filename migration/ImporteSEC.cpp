#include "migration/Stages.h"

namespace fvd {

// Waits for the dossier engine: nothing is read or written yet, and no count line is claimed.
int ImporteSEC(TfMigration& ctx, RunView&, SourceDatabase&) {
    SignaleNonDisponible(ctx, "ImporteSEC");
    return 0;
}

}  // namespace fvd
