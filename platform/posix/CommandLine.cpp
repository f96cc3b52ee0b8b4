#include "platform/CommandLine.h"

namespace fvd::platform {

// POSIX arguments are bytes, UTF-8 in any locale this program supports.
std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void UseUtf8Console() {}

}  // namespace fvd::platform
