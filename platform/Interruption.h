// Ctrl+C and a request to end (SIGINT/SIGTERM; Ctrl+C, Ctrl+Break and closing the console on
// Windows) call `handler`, which may only set a std::sig_atomic_t flag. Installed once, for the
// life of the process.
#pragma once

namespace fvd::platform {

void OnInterruption(void (*handler)());

}  // namespace fvd::platform
