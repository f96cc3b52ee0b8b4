// The export step with the converter program given explicitly (ExporteMNY passes mnyexport
// beside the running program; tests pass stand-ins). Same contract as ExporteMNY.
#pragma once

#include "migration/contexte/VueMigration.h"

#include <cstdint>
#include <string>

namespace fvd {

struct TfMigration;
namespace platform {
class ChildProcess;
}

bool ExporteAvecConvertisseur(TfMigration& ctx, VueMigration& view, const std::string& sConvertisseur);

// The size in bytes of the file, or -1 when it does not exist.
int64_t TailleFichier(const std::string& path);

// Whether the converter we started is still running (asked of our own child, by its id).
bool ProcessusActif(platform::ChildProcess& child);

// The converter program beside the running program.
std::string CheminConvertisseur();

}  // namespace fvd
