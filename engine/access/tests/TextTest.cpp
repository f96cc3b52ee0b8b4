// Windows-1252 texts round-trip through UTF-8 and UTF-16, and French texts sort as a user expects.
#include "engine/access/values/Collation.h"
#include "engine/access/values/Cp1252.h"

#include <gtest/gtest.h>

namespace fvd {
namespace {

TEST(Cp1252, RoundTripsEveryByteThroughUtf8AndUtf16) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += char(c);
    EXPECT_EQ(Cp1252::FromUtf8(Cp1252::ToUtf8(all)), all);
    EXPECT_EQ(Cp1252::FromUtf16(Cp1252::ToUtf16(all)), all);
}

TEST(Cp1252, MapsTheCharactersOfFrenchTexts) {
    struct Case { const char* cp1252; const char* utf8; };
    const Case cases[] = {
        {"\x80", "€"}, {"\xE9", "é"}, {"D\xE9p\xF4t", "Dépôt"}, {"\x9C", "œ"}, {"\x92", "’"},
        {"\xC7" "a", "Ça"}, {"\x85", "…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252::ToUtf8(c.cp1252), c.utf8) << c.utf8;
        EXPECT_EQ(Cp1252::FromUtf8(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Cp1252, ReplacesWhatTheCodePageCannotHold) {
    EXPECT_EQ(Cp1252::FromUtf8("a\xE2\x82" "b"), "a??b");      // truncated sequence
    EXPECT_EQ(Cp1252::FromUtf8("\xE4\xB8\xAD"), "?");            // CJK character
    EXPECT_EQ(Cp1252::FromUtf8("\xF0\x9F\x98\x80!"), "?!");      // outside the BMP
    EXPECT_EQ(Cp1252::FromUtf16(u"\xD83D\xDE00x"), "?x");
    EXPECT_EQ(Cp1252::FromUtf8("\xE2\x82"), "??");               // cut at the end
}

using namespace std::literals;

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(Collation, OrdersFrenchTextLikeAUser) {
    struct Case { std::string_view a; std::string_view b; bool ci; int expected; };
    const Case cases[] = {
        {"abc", "abd", false, -1},
        {"abc", "ABC", false, -1},       // lower case first when case counts
        {"abc", "ABC", true, 0},
        {"\xE9t\xE9", "ete", true, 1},   // accents still count when case does not
        {"\xE9t\xE9", "etz", false, -1}, // é sorts with e, not after z
        {"a-b", "ab", false, -1},        // punctuation counts, before letters
        {"a b", "ab", false, -1},
        {"10", "9", false, -1},
        {"", "a", false, -1},
        {"EUR\0xx"sv, "EUR", false, 0},    // texts end at their first NUL
        {"\x80", "E", false, -1},
        {"USD", "usd", true, 0},
        {"USD", "EUR", true, 1},
        {"a\x01b", "ab", false, -1},    // a control character is no blank: ICU decides
        {"Caf\xE9", "CAF\xC9", true, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(CompareAnsiText(c.a, c.b, c.ci)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(Sign(CompareAnsiText(c.b, c.a, c.ci)), -c.expected) << c.b << " vs " << c.a;
        EXPECT_EQ(AnsiTextEquals(c.a, c.b, c.ci), c.expected == 0) << c.a << " vs " << c.b;
    }
}

TEST(Collation, WideAndNarrowAgree) {
    const char* words[] = {"Banque", "banque", "B\xE9ton", "Beton", "caf\xE9", "cafe", "Zoo", "\xC9" "cole"};
    for (const char* a : words)
        for (const char* b : words)
            for (bool ci : {false, true})
                EXPECT_EQ(Sign(CompareAnsiText(a, b, ci)),
                          Sign(CompareWideText(Cp1252::ToUtf16(a), Cp1252::ToUtf16(b), ci)))
                    << a << " " << b;
    EXPECT_EQ(CompareAnsiChar('a', 'A', true), 0);
    EXPECT_NE(CompareAnsiChar('a', 'A', false), 0);
    EXPECT_NE(CompareAnsiChar('e', '\xE9', true), 0);
}

}  // namespace
}  // namespace fvd
