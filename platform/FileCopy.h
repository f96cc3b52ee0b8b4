// Copying a file over another. libstdc++ on Windows (GCC 12) refuses copy_file over an existing
// file even with overwrite_existing (every file has inode 0 there, so it sees one file), so the
// copy removes the target first. Only for targets the caller owns: the old file goes before
// the copy is known to succeed.
#pragma once

#include <string>
#include <system_error>

namespace fvd::platform {

// Copies UTF-8 path `from` to `to`, replacing `to`; false with `ec` set on failure.
bool CopyFileOver(const std::string& from, const std::string& to, std::error_code& ec);

}  // namespace fvd::platform
