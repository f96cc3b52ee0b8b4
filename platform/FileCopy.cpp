/*
 * Copies `from` onto `to`, removing any existing target first because copy_file refuses an
 * existing target by default; errors go to ec.
 */
#include "platform/FileCopy.h"

#include <filesystem>

#include "platform/Paths.h"

namespace fvd::platform {

bool CopyFileOver(const std::string& from, const std::string& to, std::error_code& ec) {
    const std::filesystem::path target = PathFromUtf8(to);
    std::filesystem::remove(target, ec);
    return std::filesystem::copy_file(PathFromUtf8(from), target, ec);
}

}  // namespace fvd::platform
