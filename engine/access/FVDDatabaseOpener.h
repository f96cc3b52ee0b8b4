// The engine's own database handles: a dossier file on disk, or the process's in-memory and
// temporary databases ("MEMORY", "TEMP"). Used by TFVDDatabase unless another opener is set.
#pragma once

#include "engine/access/DatasetBackend.h"

namespace fvd {

// Raises "Database Engine is not initialized" [20007] when the engine has no table layer.
std::unique_ptr<DatasetDatabaseHandle> OpenEngineDatabase(const DatasetOpenParams& params);

}  // namespace fvd
