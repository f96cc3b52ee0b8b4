// Windows-1252, the code page of every 8-bit text in a dossier, and its boundary with
// UTF-8 and UTF-16. Decoding never fails: the five bytes Windows-1252 leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
// Encoding replaces a character the code page cannot hold by '?', so a text always fits.
#pragma once

#include <string>
#include <string_view>

namespace fvd {

class Cp1252 {
public:
    // The UTF-16 code unit of one Windows-1252 byte.
    static char16_t ToUnicode(unsigned char c);
    // The Windows-1252 byte of one BMP character, or 0 when the code page has none.
    static unsigned char FromUnicode(char32_t c);

    static std::string ToUtf8(std::string_view cp1252);
    static std::u16string ToUtf16(std::string_view cp1252);
    // Invalid UTF-8 sequences and unmappable characters become '?'.
    static std::string FromUtf8(std::string_view utf8);
    static std::string FromUtf16(std::u16string_view utf16);
};

}  // namespace fvd
