#include "migration/ExporteMNY.h"

#include "migration/MigrationReport.h"
#include "migration/Stages.h"
#include "migration/TfMigration.h"

namespace fvd {

// Placeholder until the Money reader is wired in: a Money file cannot be read yet, so the export
// fails honestly (an empty database would only fail later, less clearly). Migrating an existing
// export (TfMigration::sNomFicExportExistant) does not come here.
bool ExporteMNY(TfMigration& ctx, RunView&) {
    SignaleNonDisponible(ctx, "ExporteMNY");
    EcritLog(ctx, "La lecture des fichiers Microsoft Money 2005 n'est pas disponible dans cette version");
    return false;
}

}  // namespace fvd
