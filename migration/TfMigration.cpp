#include "migration/TfMigration.h"

#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "migration/MigrationReport.h"

namespace fvd {

// Out of line so that the owned report, connection and query are complete types here.
TfMigration::TfMigration() = default;
TfMigration::~TfMigration() = default;

}  // namespace fvd
