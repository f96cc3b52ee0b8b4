#include "migration/contexte/TfMigration.h"

#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "migration/contexte/RapportMigration.h"
#include "platform/Error.h"

namespace fvd {

// Out of line so that the owned report, connection and query are complete types here.
TfMigration::TfMigration() = default;
TfMigration::~TfMigration() = default;

TdmBase& TfMigration::DmBase() const {
    if (!dmBase) throw Error(ErrorKind::Internal, "Le module de données n'est pas créé");
    return *dmBase;
}

}  // namespace fvd
