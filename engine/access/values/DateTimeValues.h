// Day numbers, milliseconds and the platform's date-time numbers. A day number counts
// from 1 = 0001-01-01 in the proleptic Gregorian calendar; INT32_MIN is the empty date.
// The platform number x counts days from 1899-12-30 with the time as a fraction; dates
// before that day carry their time as a fraction subtracted (x = -1.25 is 1899-12-29 06:00).
#pragma once

#include <cstdint>
#include <limits>

namespace fvd {

constexpr int32_t kEmptyDate = std::numeric_limits<int32_t>::min();
constexpr int32_t kDayNumberOf18991230 = 693594;
constexpr int32_t kMsPerDay = 86400000;

struct TFVDDateTime {
    int32_t Date = 0;  // day number
    int32_t Time = 0;  // milliseconds since midnight
    bool operator==(const TFVDDateTime&) const = default;
};

struct CivilDate {
    int year = 0, month = 0, day = 0;
};

struct ClockTime {
    int hour = 0, minute = 0, second = 0, msec = 0;
};

bool IsLeapYear(int year);
bool IsValidCivilDate(int year, int month, int day);
int DaysInMonth(int year, int month);
// Valid dates only (years 1 to 9999); callers check first.
int32_t DayNumberFromCivil(int year, int month, int day);
CivilDate CivilFromDayNumber(int32_t dayNumber);
// 1 = Monday ... 7 = Sunday.
int IsoDayOfWeek(int32_t dayNumber);

int32_t MsFromClock(int hour, int minute, int second, int msec = 0);
ClockTime ClockFromMs(int32_t ms);

// Platform number <-> engine form. Milliseconds round half to even; a time that rounds to
// a whole day moves to the next day.
TFVDDateTime DateTimeFromPlatform(double x);
double PlatformFromDateTime(TFVDDateTime dt);

}  // namespace fvd
