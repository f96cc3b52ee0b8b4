// Whether two paths name one file on disk: the same device and file number (the same volume
// and file index on Windows), so that a hard link, a symbolic link or "./x" beside "x" are
// seen for what they are. A path that names no file is the same as nothing.
#pragma once

#include <string>

namespace fvd::platform {

bool SameFile(const std::string& a, const std::string& b);

}  // namespace fvd::platform
