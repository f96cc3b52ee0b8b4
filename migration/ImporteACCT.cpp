#include "migration/Stages.h"

namespace fvd {

// Waits for the dossier engine: nothing is read or written yet, and no count line is claimed.
int ImporteACCT(TfMigration& ctx, RunView&, SourceDatabase&) {
    SignaleNonDisponible(ctx, "ImporteACCT");
    return 0;
}

}  // namespace fvd
