// Field name lists as the components take them: names separated by ";", blanks around each
// name dropped, empty entries skipped ("Cpte; Dt;;Nr" is Cpte, Dt, Nr).
#pragma once

#include <string>
#include <vector>

namespace fvd {

std::vector<std::string> SplitFieldNames(const std::string& names);

}  // namespace fvd
