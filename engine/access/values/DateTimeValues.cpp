/*
 * Converts between civil dates, day numbers counted from 0001-01-01 as 1, millisecond clock times
 * and the platform's day-fraction numbers. The civil conversions work on days since 1970-01-01 and
 * shift by that day's own day number.
 */
#include "engine/access/values/DateTimeValues.h"

#include <cmath>

namespace fvd {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// DaysFromCivil(1970, 1, 1) is 0, so adding this makes 1970-01-01 day 719163 and 0001-01-01 day 1.
constexpr int64_t kDayNumberOf19700101 = 719163;

}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidCivilDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

int32_t DayNumberFromCivil(int year, int month, int day) {
    return int32_t(DaysFromCivil(year, unsigned(month), unsigned(day)) + kDayNumberOf19700101);
}

CivilDate CivilFromDayNumber(int32_t dayNumber) {
    int64_t z = int64_t(dayNumber) - kDayNumberOf19700101 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return CivilDate{int(y + (m <= 2)), int(m), int(d)};
}

int IsoDayOfWeek(int32_t dayNumber) {
    // Day 1 (0001-01-01) was a Monday.
    int64_t r = (int64_t(dayNumber) - 1) % 7;
    // C++ % keeps the sign of a negative dividend, so days before day 1 are brought back into
    // 0..6.
    if (r < 0) r += 7;
    // Example: day 719163 gives 719162 % 7 = 3, so 4, a Thursday.
    return int(r) + 1;
}

int32_t MsFromClock(int hour, int minute, int second, int msec) {
    return ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}

// Expects 0 <= ms; 45296789 splits into 12:34:56.789.
ClockTime ClockFromMs(int32_t ms) {
    ClockTime t;
    t.msec = ms % 1000;
    ms /= 1000;
    t.second = ms % 60;
    ms /= 60;
    t.minute = ms % 60;
    t.hour = ms / 60;
    return t;
}

TFVDDateTime DateTimeFromPlatform(double x) {
    double whole = std::trunc(x);
    // fabs makes the time of a negative x positive: x = -1.25 gives whole -1 and 21600000 ms, so
    // day 693593 (1899-12-29) at 06:00.
    double ms = std::nearbyint(std::fabs(x - whole) * kMsPerDay);  // default mode: ties to even
    TFVDDateTime r{int32_t(whole) + kDayNumberOf18991230, int32_t(ms)};
    // A fraction that rounds to a full day becomes midnight of the neighbouring day away from
    // zero. So x = -1.9999999999 lands on 1899-12-28 at 00:00.
    if (r.Time >= kMsPerDay) {
        r.Time -= kMsPerDay;
        r.Date += x < 0 ? -1 : 1;
    }
    return r;
}

double PlatformFromDateTime(TFVDDateTime dt) {
    double days = double(dt.Date) - kDayNumberOf18991230;
    double frac = double(dt.Time) / kMsPerDay;
    // Mirrors DateTimeFromPlatform: before 1899-12-30 the time is subtracted, so day -1 at 06:00
    // gives -1.25.
    return days < 0 ? days - frac : days + frac;
}

}  // namespace fvd
