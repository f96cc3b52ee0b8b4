// Rounding of amounts and rates, and schedule periods and next due dates from Money's frequencies.
#include <gtest/gtest.h>

#include <cmath>

#include "migration/etapes/Arrondi.h"
#include "migration/etapes/Echeance.h"

namespace fvd {
namespace {

TEST(ArrondiTest, RoundsToDecimalsWithHalvesToEven) {
    struct Case { int n; double x; double attendu; };
    const Case cases[] = {
        {0, 2.5, 2.0},    {0, 3.5, 4.0},   {0, -2.5, -2.0}, {0, -3.5, -4.0},
        {1, 0.25, 0.2},   {1, 0.75, 0.8},  {2, 1.005, 1.0}, {5, 1.23456789, 1.23457},
        {5, -45.5, -45.5}, {0, 0.4999, 0.0}, {3, 12.3456, 12.346},
        {5, -0.000001, 0.0}, {0, -0.0, 0.0},   // never a negative zero
    };
    for (const auto& c : cases) {
        const double r = Arrondi(c.n, c.x);
        EXPECT_DOUBLE_EQ(r, c.attendu) << c.n << " " << c.x;
        // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the sign bit is checked on its own to
        // catch a rounded -0.000001 or -0.0 coming back negative.
        EXPECT_EQ(std::signbit(r), std::signbit(c.attendu)) << c.n << " " << c.x;
    }
}

TEST(ArrondiTest, AmountTimesRateKeepsFiveDecimalsAndExactAmountsAtRateOne) {
    struct Case { int64_t dixMillieme; double taux; double attendu; };
    const Case cases[] = {
        {-455000, 1.0, -45.5},         {1000000, 1.0, 100.0},   {0, 1.0, 0.0},
        {-1000000, 0.8, -80.0},        {100000, 0.123456789, 1.23457},
        {1, 1.0, 0.0001},              {123456789, 1.0, 12345.6789},
        {1, 0.25, 0.00002},            {1, 0.75, 0.00008},      // halves of the fifth decimal go to even
        {-1, 0.25, -0.00002},          {25, 0.1, 0.00025},
        // The amount in units times the rate, as doubles: 125 × 0.181299 is 22.662375 in decimal
        // but a little less in binary, 125 × 1.151869 a little more than 143.983625.
        {1250000, 0.181299, 22.66237}, {1250000, 1.151869, 143.98363},
        {-10000, 0.0, 0.0},            // a debit at a zero rate: 0, not a negative zero
    };
    for (const auto& c : cases) {
        const double r = ArrondiMontant(c.dixMillieme, c.taux);
        // The 1e-12 tolerance is far below the 0.00001 step, so any wrong fifth decimal still
        // fails.
        EXPECT_NEAR(r, c.attendu, 1e-12) << c.dixMillieme << " × " << c.taux;
        EXPECT_EQ(std::signbit(r), std::signbit(c.attendu)) << c.dixMillieme << " × " << c.taux;
    }
}

// Frequency codes 0, 6 and -1 give period 0. Within a code the count per instance picks the
// period: code 3 gives 9 for 0.25, 5 for 0.5, 4 for 1.0 and 0.3, and 3 for 2.0.
TEST(EcheanceTest, MoneyFrequencyGivesDossierPeriod) {
    struct Case { int frq; double cFrqInst; int periode; };
    const Case cases[] = {
        {1, 7.0, 1},   {2, 0.5, 3},  {2, 0.25, 4}, {2, 1.0, 2},  {3, 0.25, 9}, {3, 0.5, 5},
        {3, 2.0, 3},   {3, 1.0, 4},  {3, 0.3, 4},  {4, 9.0, 6},  {5, 0.5, 7},  {5, 2.0, 7},
        {5, 1.0, 8},   {0, 1.0, 0},  {6, 1.0, 0},  {-1, 1.0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PeriodeMoney(c.frq, c.cFrqInst), c.periode) << c.frq << "/" << c.cFrqInst;
}

// Per the table, periods 1, 2, 3, 10, 11, 12 and 13 add 1, 7, 14, 21, 28, 35 and 42 days. Month
// steps clamp to the month's end, so 31 January plus one month gives 28 February in 2005 and 29
// February in 2004. Periods 0 and below give today, and 16 leaves the date as it was.
TEST(EcheanceTest, EachPeriodAdvancesByItsStep) {
    // Today is passed in, so the cases that resolve to today have a fixed expected value.
    const int32_t aujourdhui = JourOle(2026, 12, 12);
    struct Case { int periode; int32_t depart; int32_t attendu; };
    const Case cases[] = {
        {1, JourOle(2005, 1, 31), JourOle(2005, 2, 1)},
        {2, JourOle(2005, 1, 31), JourOle(2005, 2, 7)},
        {3, JourOle(2005, 1, 31), JourOle(2005, 2, 14)},
        {4, JourOle(2005, 1, 31), JourOle(2005, 2, 28)},
        {4, JourOle(2004, 1, 31), JourOle(2004, 2, 29)},
        {4, JourOle(2005, 12, 15), JourOle(2006, 1, 15)},
        {5, JourOle(2005, 12, 31), JourOle(2006, 2, 28)},
        {6, JourOle(2005, 11, 30), JourOle(2006, 2, 28)},
        {7, JourOle(2005, 8, 31), JourOle(2006, 2, 28)},
        {8, JourOle(2004, 2, 29), JourOle(2005, 2, 28)},
        {8, JourOle(2005, 3, 10), JourOle(2006, 3, 10)},
        {9, JourOle(2005, 10, 31), JourOle(2006, 2, 28)},
        {10, JourOle(2005, 1, 1), JourOle(2005, 1, 22)},
        {11, JourOle(2005, 1, 1), JourOle(2005, 1, 29)},
        {12, JourOle(2005, 1, 1), JourOle(2005, 2, 5)},
        {13, JourOle(2005, 1, 1), JourOle(2005, 2, 12)},
        {14, JourOle(2005, 1, 31), JourOle(2005, 6, 30)},
        {15, JourOle(2004, 2, 29), JourOle(2006, 2, 28)},
        {0, JourOle(2005, 1, 1), aujourdhui},
        {-3, JourOle(2005, 1, 1), aujourdhui},
        {16, JourOle(2005, 1, 1), JourOle(2005, 1, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AvanceDate(c.periode, c.depart, aujourdhui), c.attendu) << "period " << c.periode;
}

// Without a previous instance, or when it lies before the bill date, the bill date itself is due.
// Otherwise steps from the bill date until they pass dtdernech: every two months (code 3, 0.5)
// goes from 15 January through 15 March, the latest, to 15 May. Frequencies 0 and 7 give today
// whatever the dates.
TEST(EcheanceTest, NextDueDateStepsFromEachPreviousResult) {
    const int32_t aujourdhui = JourOle(2026, 12, 12);
    struct Case { const char* nom; int32_t dt; std::optional<int32_t> dtdernech; int frq; double inst; int32_t attendu; };
    const Case cases[] = {
        // 31 January monthly: 28 February, 28 March, then 28 April after the 31 March instance.
        {"monthly end of month", JourOle(2005, 1, 31), JourOle(2005, 3, 31), 3, 1.0, JourOle(2005, 4, 28)},
        {"no transaction yet", JourOle(2005, 6, 1), std::nullopt, 3, 1.0, JourOle(2005, 6, 1)},
        {"every two months", JourOle(2005, 1, 15), JourOle(2005, 3, 15), 3, 0.5, JourOle(2005, 5, 15)},
        {"latest before the bill date", JourOle(2005, 6, 1), JourOle(2005, 5, 1), 3, 1.0, JourOle(2005, 6, 1)},
        {"weekly", JourOle(2005, 1, 3), JourOle(2005, 1, 10), 2, 1.0, JourOle(2005, 1, 17)},
        {"yearly", JourOle(2003, 5, 5), JourOle(2005, 5, 5), 5, 1.0, JourOle(2006, 5, 5)},
        {"period 0, latest in the past", JourOle(2005, 1, 1), JourOle(2005, 3, 1), 0, 1.0, aujourdhui},
        {"period 0, latest in the future", JourOle(2005, 1, 1), JourOle(2030, 1, 1), 7, 1.0, aujourdhui},
        {"period 0, latest is today", JourOle(2026, 12, 12), aujourdhui, 0, 1.0, aujourdhui},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProchaineEcheance(c.dt, c.dtdernech, c.frq, c.inst, aujourdhui), c.attendu) << c.nom;
}

// Day 0 is 30 December 1899. A fractional day is truncated, so 38353.75 gives 38353, and AnneeOle
// is checked on both sides of a year boundary.
TEST(EcheanceTest, OleDaysDropTheTimeOfDay) {
    EXPECT_EQ(JourOle(1899, 12, 30), 0);
    EXPECT_EQ(JourOle(38353.75), 38353);           // 2005-01-01 18:00
    EXPECT_EQ(JourOle(2005, 1, 1), 38353);
    EXPECT_EQ(AnneeOle(JourOle(2200, 1, 1)), 2200);
    EXPECT_EQ(AnneeOle(JourOle(2199, 12, 31)), 2199);
}

}  // namespace
}  // namespace fvd
