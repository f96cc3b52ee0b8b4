/*
 * Creates a unique empty ".tmp" file through the platform environment and returns its path.
 */
#include "migration/lancement/NomFicTemp.h"

#include "platform/Env.h"

namespace fvd {

std::string NomFicTemp(const std::string& prefix, const std::string& folder) {
    return platform::Env::Default().NewUniqueFile(folder, prefix, ".tmp");
}

}  // namespace fvd
