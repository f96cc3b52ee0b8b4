#include "migration/Stages.h"

namespace fvd {

// Waits for the dossier engine: nothing is read or written yet, and no count line is claimed.
int ImporteTRN(TfMigration& ctx, RunView&, SourceDatabase&) {
    SignaleNonDisponible(ctx, "ImporteTRN");
    return 0;
}

}  // namespace fvd
