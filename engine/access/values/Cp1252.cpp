/*
 * Converts between Windows-1252 bytes and Unicode. Bytes 0x80-0x9F look up the 32-entry table,
 * every other byte maps to the code point of the same value, and encoding reverses this by a
 * linear search of the table. The UTF-8 and UTF-16 converters build on these two single-character
 * mappings and write '?' for any character that maps to 0, other than a real NUL.
 */
#include "engine/access/values/Cp1252.h"

namespace fvd {

namespace {

// 0x80-0x9F; the rest of the code page equals Latin-1.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only the one- to three-byte forms are written, which is enough for every unit ToUnicode returns.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

char16_t Cp1252::ToUnicode(unsigned char c) {
    return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : char16_t(c);
}

unsigned char Cp1252::FromUnicode(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return (unsigned char)c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return (unsigned char)(0x80 + i);
    return 0;
}

std::string Cp1252::ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) AppendUtf8(out, ToUnicode(c));
    return out;
}

std::u16string Cp1252::ToUtf16(std::string_view s) {
    std::u16string out(s.size(), u'\0');
    for (size_t i = 0; i < s.size(); ++i) out[i] = ToUnicode((unsigned char)s[i]);
    return out;
}

std::string Cp1252::FromUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = (unsigned char)s[i];
        char32_t c = 0;
        int extra = 0;
        if (b < 0x80) { c = b; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
        else { out += '?'; ++i; continue; }
        // The lead byte must be followed by all its continuation bytes. A short or broken sequence
        // writes one '?' and resumes at the very next byte.
        bool ok = i + extra < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char n = (unsigned char)s[i + k];
            if ((n & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (n & 0x3F);
        }
        if (!ok) { out += '?'; ++i; continue; }
        i += extra + 1;
        // A four-byte sequence decodes above the BMP, finds no byte in the code page and so
        // becomes '?'.
        unsigned char m = FromUnicode(c);
        out += (m || c == 0) ? char(m) : '?';
    }
    return out;
}

std::string Cp1252::FromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size()) {  // a pair outside the code page
            ++i;
            out += '?';
            continue;
        }
        // A lone surrogate, including a high one at the very end, finds no byte and becomes '?'.
        unsigned char m = FromUnicode(c);
        out += (m || c == 0) ? char(m) : '?';
    }
    return out;
}

}  // namespace fvd
