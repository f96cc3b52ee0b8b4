/*
 * Volume facts come from statvfs: space is f_bavail blocks times f_frsize bytes, e.g. 1000 × 4096
 * = 4,096,000. Any statvfs failure yields a default VolumeState with known false.
 */
#include "platform/Volume.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace fvd::platform {

VolumeState VolumeOf(const std::string& folder) {
    struct statvfs vfs {};
    if (statvfs(folder.c_str(), &vfs) != 0) return {};
    return {true, (vfs.f_flag & ST_RDONLY) != 0, uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize)};
}

int FolderWriteError(const std::string& folder) { return access(folder.c_str(), W_OK) == 0 ? 0 : errno; }

}  // namespace fvd::platform
