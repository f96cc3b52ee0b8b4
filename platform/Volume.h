// What the volume holding a folder allows: whether it is mounted read-only, the space left to
// this user, and whether this user may create files in the folder. Asked to tell a full or
// read-only disk from other failures; never raises.
#pragma once

#include <cstdint>
#include <string>

namespace fvd::platform {

struct VolumeState {
    bool known = false;       // false: the system could not tell (the fields below are 0)
    bool readOnly = false;
    uint64_t available = 0;   // bytes this user may still write
};

VolumeState VolumeOf(const std::string& folder);
// 0 when this user may write into `folder`, else the error number the system gives (EACCES...).
int FolderWriteError(const std::string& folder);

}  // namespace fvd::platform
