#include "migration/Stages.h"

namespace fvd {

// Waits for the dossier engine: nothing is read or written yet, and no count line is claimed.
int ImporteTRN_INV(TfMigration& ctx, RunView&, SourceDatabase&) {
    SignaleNonDisponible(ctx, "ImporteTRN_INV");
    return 0;
}

}  // namespace fvd
