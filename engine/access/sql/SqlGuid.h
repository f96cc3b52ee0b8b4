// New GUIDs in their registry text form ("{8-4-4-4-12}" upper-case hex), for the names of
// unnamed result columns and of the temporary tables and indexes of statements.
#pragma once

#include <string>

namespace fvd {

std::string NewGuidText();

}  // namespace fvd
