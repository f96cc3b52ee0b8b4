/*
 * Reads the local clock and turns it into the dossier's date number: the count of days from
 * 1899-12-30 to the civil date, plus, for MaintenantDateHeure, the time of day as a fraction of a
 * day.
 */
#include "migration/etapes/Maintenant.h"

#include <ctime>

#include "engine/access/values/DateTimeValues.h"
#include "platform/LocalTime.h"

namespace fvd {

namespace {

// The local wall clock, as the user reads it.
std::tm HeureLocale() {
    const std::time_t now = std::time(nullptr);
    std::tm local = platform::LocalTime(now);
    return local;
}

double JourDe(const std::tm& t) {
    return double(DayNumberFromCivil(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) - kDayNumberOf18991230);
}

}  // namespace

double DateDuJour() { return JourDe(HeureLocale()); }

double MaintenantDateHeure() {
    const std::tm t = HeureLocale();
    return JourDe(t) + double(MsFromClock(t.tm_hour, t.tm_min, t.tm_sec)) / kMsPerDay;
}

}  // namespace fvd
