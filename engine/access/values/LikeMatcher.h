// LIKE pattern matching: "%" any run of characters, "_" any one character, the escape
// character (when not 0) makes the next pattern character literal; other characters
// compare under the locale collation, case-folded when asked.
#pragma once

#include <string_view>

namespace fvd {

bool LikeMatch(std::u16string_view value, std::u16string_view pattern, char16_t escape, bool caseInsensitive);

}  // namespace fvd
