#include "platform/LocalTime.h"

namespace fvd::platform {

std::tm LocalTime(std::time_t moment) {
    std::tm local{};
    localtime_s(&local, &moment);
    return local;
}

int64_t UtcOffsetSeconds(std::time_t moment) {
    std::tm utc{};
    gmtime_s(&utc, &moment);
    std::tm local = LocalTime(moment);
    // Both broken-down times read back as UTC: their difference is the zone's offset.
    return int64_t(_mkgmtime(&local)) - int64_t(_mkgmtime(&utc));
}

}  // namespace fvd::platform
