// The local wall clock, as the user reads it: the calendar fields of a moment in the machine's
// time zone, and that zone's offset from UTC at the moment. Thread-safe on every system.
#pragma once

#include <cstdint>
#include <ctime>

namespace fvd::platform {

std::tm LocalTime(std::time_t moment);
// Seconds to add to UTC to get the local time at `moment` (daylight saving included).
int64_t UtcOffsetSeconds(std::time_t moment);

}  // namespace fvd::platform
