// With FVD_WINDOWS_RULES=1, this test program runs under the Windows rules for files (byte-range
// locks that bar reads and writes, open files that cannot be replaced): see FaultInjectionEnv.
#include "platform/FaultInjectionEnv.h"

namespace {
[[maybe_unused]] const bool gWindowsRules = fvd::platform::FaultInjectionEnv::InstallWindowsRulesFromEnvironment();
}  // namespace
