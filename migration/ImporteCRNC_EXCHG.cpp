#include "migration/Stages.h"

namespace fvd {

// Waits for the dossier engine: nothing is read or written yet, and no count line is claimed.
int ImporteCRNC_EXCHG(TfMigration& ctx, RunView&, SourceDatabase&) {
    SignaleNonDisponible(ctx, "ImporteCRNC_EXCHG");
    return 0;
}

}  // namespace fvd
