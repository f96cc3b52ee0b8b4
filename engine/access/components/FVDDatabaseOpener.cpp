/*
 * Makes a disk database handle from the settings; its signature matches DatasetDatabaseOpener.
 */
#include "engine/access/components/FVDDatabaseOpener.h"

#include "engine/access/components/FVDDatabaseDisk.h"

namespace fvd {

std::unique_ptr<DatasetDatabaseHandle> OpenEngineDatabase(const DatasetOpenParams& params) {
    return std::make_unique<FVDDatabaseDisk>(params);
}

}  // namespace fvd
