/*
 * Supplies the engine's default opener: each call builds a disk-backed handle from the given
 * parameters.
 */
#include "engine/access/components/DatabaseOpener.h"

#include "engine/access/components/DatabaseDisk.h"

namespace fvd {

std::unique_ptr<DatasetDatabaseHandle> OpenEngineDatabase(const DatasetOpenParams& params) {
    return std::make_unique<FVDDatabaseDisk>(params);
}

}  // namespace fvd
