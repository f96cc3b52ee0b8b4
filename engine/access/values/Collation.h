// Text order of the engine: the locale collation standing for the Windows string-sort
// comparison (punctuation and blanks count), case-sensitive or case-folded. ICU's collator
// for the collation locale (French unless changed) does the work; 8-bit texts are
// Windows-1252 and compare as zero-terminated strings (a NUL byte ends the text).
// The functions return <0, 0 or >0; they never throw once the collator has been opened.
#pragma once

#include <string>
#include <string_view>

namespace fvd {

int CompareAnsiText(std::string_view a, std::string_view b, bool ignoreCase);
int CompareWideText(std::u16string_view a, std::u16string_view b, bool ignoreCase);
// Equality under the collation; quicker than a full comparison when both texts are plain
// printable ASCII, whose characters all weigh differently (apart from case).
bool AnsiTextEquals(std::string_view a, std::string_view b, bool ignoreCase);
// One character against another, as LIKE matches them.
int CompareAnsiChar(char a, char b, bool ignoreCase);
int CompareWideChar(char16_t a, char16_t b, bool ignoreCase);

// Chooses the collation locale (an ICU locale name such as "fr" or "en_US"). Meant for
// start-up and tests; not safe while other threads compare.
void SetCollationLocale(const std::string& locale);
const std::string& CollationLocale();

}  // namespace fvd
