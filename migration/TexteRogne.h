// Trimming as the Money names and memos need it: leading and trailing characters whose code is
// 32 or below (blanks, tabs, line ends and other control characters) go; nothing inside moves.
#pragma once

#include <string>
#include <string_view>

namespace fvd {

std::string TexteRogne(std::string_view text);

}  // namespace fvd
