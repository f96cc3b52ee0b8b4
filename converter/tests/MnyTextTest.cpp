// Money texts decode whether plain or compressed.
#include "converter/MnyText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fvd;

TEST(MnyText, DecodesPlainAndCompressedText) {
    // Each case pairs raw field bytes with the expected UTF-8. Compressed text starts with 0xFF
    // 0xFE; after that each byte is one character until a 0x00 switches to little-endian two-byte
    // units, and the next 0x00 switches back. Broken units come out as U+FFFD (EF BF BD).
    struct Case { const char* what; std::vector<uint8_t> bytes; const char* utf8; };
    const Case cases[] = {
        {"plain UTF-16", {'A', 0, 'b', 0}, "Ab"},
        {"empty", {}, ""},
        {"compressed ASCII", {0xFF, 0xFE, 'a', 'b', 'c'}, "abc"},
        {"compressed accented letters", {0xFF, 0xFE, 'C', 'r', 0xE9, 'd', 'i', 't', ' ', 0xE0}, "Crédit à"},
        // "Prix 10€ TTC": the euro sign has no one-byte form, so the text switches to
        // UTF-16 for it and back.
        {"mode switch for the euro sign",
         {0xFF, 0xFE, 'P', 'r', 'i', 'x', ' ', '1', '0', 0x00, 0xAC, 0x20, 0x00, ' ', 'T', 'T', 'C'},
         "Prix 10€ TTC"},
        {"text ending in UTF-16", {0xFF, 0xFE, 'a', 0x00, 0xAC, 0x20}, "a€"},
        {"starting with a switch", {0xFF, 0xFE, 0x00, 0xAC, 0x20, 0x00, 'x'}, "€x"},
        {"plain accented and euro", {0xE9, 0x00, 0xAC, 0x20}, "é€"},
        {"surrogate pair", {0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
        {"lone surrogate", {0x3D, 0xD8, 'a', 0}, "\xEF\xBF\xBD" "a"},
        {"odd trailing byte", {'a', 0, 'b'}, "a\xEF\xBF\xBD"},
        {"compressed, cut in a UTF-16 run", {0xFF, 0xFE, 'a', 0x00, 0xAC}, "a\xEF\xBF\xBD"},
        {"control characters kept", {1, 0, 4, 0}, "\x01\x04"},
    };
    // Each case is checked on its own, with its name in the failure message, so a failing input is
    // named even when others also fail.
    for (const auto& c : cases) EXPECT_EQ(DecodeMnyText(c.bytes), c.utf8) << c.what;
}
