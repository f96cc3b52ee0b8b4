// Which system error numbers mean a file is gone or broken (bad handle, device or network
// lost, read-only now) rather than held by someone else: the engine stops retrying a lock then.
#pragma once

namespace fvd::platform {

bool IsLostFileError(int err);

}  // namespace fvd::platform
