// Decimal rounding in every mode, date formats written and read back, and the type table lookups.
#include "engine/access/values/DateFormater.h"
#include "engine/access/values/DecimalRounding.h"
#include "engine/access/values/TypeTable.h"
#include "engine/storage/base/FVDException.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fvd {
namespace {

using M = TRoundMode;

TEST(RoundDecimal, EveryModeOnTiesAndNonTies) {
    // n counts decimals, and a negative n rounds left of the point: 1234.5678 with -2 gives 1200,
    // and 1250 with -2 is a tie that goes to the even 1200.
    struct Case { double x; int n; M mode; double expected; };
    const Case cases[] = {
        {2.5, 0, M::HALFEVEN, 2}, {3.5, 0, M::HALFEVEN, 4}, {-2.5, 0, M::HALFEVEN, -2}, {2.6, 0, M::HALFEVEN, 3},
        {2.5, 0, M::HALFPOS, 3}, {-2.5, 0, M::HALFPOS, -2},
        {2.5, 0, M::HALFNEG, 2}, {-2.5, 0, M::HALFNEG, -3},
        {2.5, 0, M::HALFDOWN, 2}, {-2.5, 0, M::HALFDOWN, -2},
        {2.5, 0, M::HALFUP, 3}, {-2.5, 0, M::HALFUP, -3},
        {2.7, 0, M::RNDNEG, 2}, {-2.2, 0, M::RNDNEG, -3}, {2.0, 0, M::RNDNEG, 2},
        {2.2, 0, M::RNDPOS, 3}, {-2.7, 0, M::RNDPOS, -2}, {2.0, 0, M::RNDPOS, 2},
        {2.7, 0, M::RNDDOWN, 2}, {-2.7, 0, M::RNDDOWN, -2},
        {2.2, 0, M::RNDUP, 3}, {-2.2, 0, M::RNDUP, -3},
        {2.675, 2, M::HALFUP, 2.68},       // the double is just below the tie
        {1.005, 2, M::HALFUP, 1.01},
        {0.125, 2, M::HALFEVEN, 0.12},
        {0.135, 2, M::HALFEVEN, 0.14},
        {1234.5678, -2, M::HALFEVEN, 1200},
        {1250, -2, M::HALFEVEN, 1200}, {1350, -2, M::HALFEVEN, 1400},
        {0.1 + 0.2, 1, M::RNDUP, 0.3},      // within the allowance of an integer
        {123.456789, 5, M::HALFEVEN, 123.45679},
        {1e300, 20, M::HALFUP, 1e300},      // no digits left to round at that scale
        {-1e19, 0, M::RNDUP, -1e19},
    };
    // The mode is printed as a number so that a failing row can be found in the table.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundDecimal(c.x, c.n, c.mode), c.expected) << c.x << " " << c.n << " " << int(c.mode);
    // NaN stays NaN and infinity stays infinite.
    EXPECT_TRUE(std::isnan(RoundDecimal(NAN, 2, M::HALFUP)));
    EXPECT_TRUE(std::isinf(RoundDecimal(INFINITY, 2, M::HALFUP)));
}

TEST(DateFormater, SplitsTokensByLongestMatch) {
    // Token matching ignores case and takes the longest token, so MONTH is one token and Dy reads
    // as DY; the quoted 'at' and the spaces around it form a single text token.
    TDateFormater f("YYYY-MM-DD HH24:NN:SS 'at' MONTH Dy");
    std::vector<TDateFormatType> types;
    for (const auto& t : f.Tokens()) types.push_back(t.Type);
    const std::vector<TDateFormatType> expected = {dfYYYY, dfText, dfMM, dfText, dfDD, dfText, dfHH24, dfText,
                                                   dfNN, dfText, dfSS, dfText, dfMONTH, dfText, dfDY};
    EXPECT_EQ(types, expected);
}

TEST(DateFormater, FormatsEveryToken) {
    // DW gives 4 for this Thursday, so the week counts Monday as 1; DY is the day of the year, 31
    // here.
    TFVDDateTime dt{DayNumberFromCivil(2008, 1, 31), MsFromClock(14, 5, 9)};  // a Thursday
    struct Case { const char* format; const char* expected; };
    // HH and H12 use the twelve-hour clock, HH padded to two digits, while single N and S are not
    // padded; RM writes the month in Roman numerals, and double-quoted text is copied as it
    // stands.
    const Case cases[] = {
        {"YYYY-MM-DD", "2008-01-31"}, {"DD/MM/YY", "31/01/08"}, {"D.M.YEAR", "31.1.2008"},
        {"Q", "1"}, {"RM", "I"}, {"DY", "31"}, {"DW", "4"},
        {"HH24:NN:SS", "14:05:09"}, {"HH:N:S AMPM", "02:5:9 PM"}, {"H24'h'", "14h"}, {"H12", "2"},
        {"MONTH", "janvier"}, {"DAY", "jeudi"}, {"\"YYYY\" YYYY", "YYYY 2008"},
    };
    for (const auto& c : cases) EXPECT_EQ(TDateFormater(c.format).ToString(dt), c.expected) << c.format;
    // 1600 is divisible by 400 and so a leap year, which makes its last day day 366.
    EXPECT_EQ(TDateFormater("YYYY DY").ToString({DayNumberFromCivil(1600, 12, 31), 0}), "1600 366");
}

TEST(DateFormater, ReadsDatesBackAndReportsBadInput) {
    struct Case { const char* format; const char* text; int y, m, d, h, n, s; };
    // Two-digit years pivot between 29 and 30: 29 gives 2029 and 30 gives 1930. With no date part,
    // or no month, the date stays the zero date 1899-12-30 even when day and year are in the text.
    // On reading, DY consumes the word xx without using it, and lower-case pm is accepted.
    const Case cases[] = {
        {"YYYY-MM-DD", "1850-07-14", 1850, 7, 14, 0, 0, 0},
        {"DD/MM/YY", "05/06/29", 2029, 6, 5, 0, 0, 0},
        {"DD/MM/YY", "05/06/30", 1930, 6, 5, 0, 0, 0},
        {"D/M/YYYY", "5/6/2001", 2001, 6, 5, 0, 0, 0},
        {"YYYY-MM-DD HH24:NN:SS", "2008-01-31 23:59:58", 2008, 1, 31, 23, 59, 58},
        {"HH:NN AMPM", "7:30 pm", 1899, 12, 30, 19, 30, 0},   // no date: the zero date
        {"MON DD YYYY", "jan 02 2003", 1899, 12, 30, 0, 0, 0}, // a month name is skipped: no month read
        {"DY MM/DD/YYYY", "xx 01/02/2003", 2003, 1, 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TFVDDateTime dt = TDateFormater(c.format).ToDate(c.text);
        EXPECT_EQ(dt.Date, DayNumberFromCivil(c.y, c.m, c.d)) << c.text;
        EXPECT_EQ(dt.Time, MsFromClock(c.h, c.n, c.s)) << c.text;
    }
    try {
        // The AM/PM word is checked, and a bad one is reported with the text that was found.
        TDateFormater("HH AMPM").ToDate("10 XM");
        ADD_FAILURE();
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 30129);
        EXPECT_EQ(e.Message(), "AM/PM word expected, but 'XM' found");
    }
    // A month out of range, a non-digit inside a number and text that ends before the format all
    // throw.
    EXPECT_THROW(TDateFormater("YYYY-MM-DD").ToDate("2008-13-01"), EFVDException);
    EXPECT_THROW(TDateFormater("YYYY-MM-DD").ToDate("20x8-01-01"), EFVDException);
    EXPECT_THROW(TDateFormater("YYYY-MM-DD").ToDate("2008"), EFVDException);
}

TEST(TypeTable, LookupsTakeTheFirstRow) {
    // Names compare without case; an unknown name gives aftUnknown, while an unknown platform type
    // throws, and ftBCD maps to aftDouble.
    EXPECT_EQ(AdvancedTypeFromName("varchar"), aftString);
    EXPECT_EQ(AdvancedTypeFromName("Money"), aftCurrency);
    EXPECT_EQ(AdvancedTypeFromName("NUMBER"), aftUnknown);
    EXPECT_EQ(BaseTypeOf(aftAutoInc), bftSignedInt32);
    EXPECT_EQ(BaseTypeOf(aftGuid), bftChar);
    EXPECT_EQ(PlatformTypeOf(aftDouble), TPlatformFieldType::ftFloat);
    EXPECT_EQ(AdvancedTypeFromPlatform(TPlatformFieldType::ftWideString), aftWideChar);
    EXPECT_EQ(AdvancedTypeFromPlatform(TPlatformFieldType::ftBCD), aftDouble);
    EXPECT_THROW(AdvancedTypeFromPlatform(TPlatformFieldType::ftUnknown), EFVDException);
    const char* names[] = {"Unknown", "CHAR", "WIDECHAR", "STRING", "WIDESTRING", "SHORTINT", "SMALLINT", "INTEGER",
                           "LARGEINT", "BYTE", "WORD", "CARDINAL", "SINGLE", "FLOAT", "EXTENDED", "DATE", "TIME",
                           "DATETIME", "BLOB", "MEMO", "WIDEMEMO", "LOGICAL", "CURRENCY", "BYTES", "VARBYTES", "Unknown"};
    // The loop runs from 0 to 25, one past the last named type, and both ends give "Unknown".
    for (int t = 0; t <= 25; ++t) EXPECT_EQ(BaseTypeName(TFVDBaseFieldType(t)), names[t]) << t;
}

}  // namespace
}  // namespace fvd
