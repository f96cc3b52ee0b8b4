// The engine's own database handles: a dossier file on disk, or the process's in-memory and
// temporary databases ("MEMORY", "TEMP"). Used by TFVDDatabase unless another opener is set.
#pragma once

#include "engine/access/components/DatasetBackend.h"

namespace fvd {

// Errors of the storage layer (a damaged or foreign file, a wrong password) propagate.
std::unique_ptr<DatasetDatabaseHandle> OpenEngineDatabase(const DatasetOpenParams& params);

}  // namespace fvd
