// Unique temporary file names in a given folder, by default the user's temporary directory
// (TMPDIR, else /tmp).
#pragma once

#include <string>

namespace fvd {

// Creates an empty file whose name starts with the prefix ("Ms2") and returns its path; throws
// platform::EnvError (a std::runtime_error with its cause) when the folder is not writable.
std::string NomFicTemp(const std::string& prefix, const std::string& folder = std::string());

}  // namespace fvd
