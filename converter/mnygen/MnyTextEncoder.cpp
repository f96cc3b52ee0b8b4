/*
 * Converts UTF-8 to UTF-16 code units and writes them plain, two little-endian bytes each, or
 * compressed: FF FE, then one byte per unit up to 0xFF and two bytes per larger unit, with a 0x00
 * byte at each switch, starting in one-byte mode.
 */
#include "converter/mnygen/MnyTextEncoder.h"

namespace fvd::mnygen {

namespace {

// UTF-16 code units of well-formed UTF-8 (the generator writes only its own texts).
std::u16string Utf16Units(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        uint8_t c = static_cast<uint8_t>(utf8[i]);
        uint32_t cp;
        size_t len;
        // The lead byte gives the length, and each continuation byte adds 6 bits: "é" = C3 A9
        // gives 3, then (3<<6)|0x29 = 0xE9.
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c >> 5) == 0x6) { cp = c & 0x1F; len = 2; }
        else if ((c >> 4) == 0xE) { cp = c & 0x0F; len = 3; }
        else { cp = c & 0x07; len = 4; }
        // On a sequence cut short by the end of the string, the loop stops at the end.
        for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
        i += len;
        // Example: U+1F600 becomes 0xF600 after the subtraction, which gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace

Bytes EncodePlainText(const std::string& utf8) {
    Bytes out;
    for (char16_t u : Utf16Units(utf8)) Append16(out, u);
    return out;
}

Bytes EncodeCompressedText(const std::string& utf8, size_t* switches) {
    std::u16string units = Utf16Units(utf8);
    size_t count = 0;
    // A unit whose low byte is zero, such as U+0100 or a NUL, sends the whole text to plain form,
    // and no switches are counted.
    for (char16_t u : units)
        if ((u & 0xFF) == 0) return EncodePlainText(utf8);
    Bytes out = {0xFF, 0xFE};
    bool compressed = true;
    for (char16_t u : units) {
        bool fits = u <= 0xFF;
        // Example: "a€b" gives FF FE 61 00 AC 20 00 62, counting 2 switches.
        if (fits != compressed) {
            out.push_back(0x00);
            compressed = fits;
            ++count;
        }
        if (compressed) out.push_back(static_cast<uint8_t>(u));
        else Append16(out, u);
    }
    if (switches) *switches += count;
    return out;
}

}  // namespace fvd::mnygen
