/*
 * Local time comes from the reentrant localtime_r, and the UTC offset from its tm_gmtoff field.
 */
#include "platform/LocalTime.h"

namespace fvd::platform {

std::tm LocalTime(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

int64_t UtcOffsetSeconds(std::time_t moment) { return int64_t(LocalTime(moment).tm_gmtoff); }

}  // namespace fvd::platform
