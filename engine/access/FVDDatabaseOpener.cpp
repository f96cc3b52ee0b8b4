/*
 * Opening an engine database always throws error 20007; no handle is ever returned.
 */
#include "engine/access/FVDDatabaseOpener.h"

#include "engine/storage/FVDException.h"

namespace fvd {

std::unique_ptr<DatasetDatabaseHandle> OpenEngineDatabase(const DatasetOpenParams&) {
    throw EFVDException(20007, "Database Engine is not initialized");
}

}  // namespace fvd
