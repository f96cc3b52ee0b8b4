// The production Env of the system built for: PosixEnv.cpp or win/WinEnv.cpp. Env::Default()
// falls back to it; a test that wraps the real files wraps this one.
#pragma once

#include "platform/Env.h"

namespace fvd::platform {

Env& SystemEnv();

}  // namespace fvd::platform
