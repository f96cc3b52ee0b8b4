// Trimming as the platform does it: leading and trailing characters whose code
// is 32 or below (blanks and control characters) go; what is between stays as
// it is.
#pragma once

#include <string>

namespace fvd {

std::string Rogne(const std::string& s);

}  // namespace fvd
