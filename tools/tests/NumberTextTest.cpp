// Numbers print as the shortest text that reads back to the same double, amounts with cents
// included (they take a shorter road than other numbers, which must not change the text).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>

#include "tools/RecordValues.h"

using namespace fvd;

namespace {

// The general rule: shortest round trip, fixed notation for ordinary magnitudes.
std::string Reference(double v) {
    if (v == 0) return "0";
    const double m = std::fabs(v);
    char buf[64];
    const auto format = m >= 1e-5 && m < 1e16 ? std::chars_format::fixed : std::chars_format::general;
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, format).ptr);
}

}  // namespace

TEST(NumberText, AmountsAndOtherNumbersReadAsTheShortestTextThatReadsBack) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{2850, "2850"},          {-1.25, "-1.25"},        {0.1, "0.1"},
                          {0.07, "0.07"},          {-0.5, "-0.5"},          {1234.5, "1234.5"},
                          {9999999999999.99, "9999999999999.99"},          {1e13 + 0.5, "10000000000000.5"},
                          {0.1 + 0.2, "0.30000000000000004"},              {33791259.3292, "33791259.3292"},
                          {-0.0, "0"},             {1e20, "1e+20"},         {2.5e-7, "2.5e-07"}};
    for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.text;

    std::mt19937_64 random(42);
    for (int i = 0; i < 200000; ++i) {
        const long long cents = static_cast<long long>(random() % 2000000000000000ULL) - 1000000000000000LL;
        const double amount = double(cents) / 100;
        ASSERT_EQ(NumberText(amount), Reference(amount)) << cents;
        const double other = std::ldexp(double(random() % (1ULL << 53)), int(random() % 80) - 60) * (i % 2 ? 1 : -1);
        ASSERT_EQ(NumberText(other), Reference(other)) << other;
    }
}
