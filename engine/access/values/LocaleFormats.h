// The locale's number, date and time texts, fixed here instead of read from the operating
// system: French by default (1234,5; 31/01/2008; 14:05:09). Only the locale-dependent paths
// use them; ISO dates and "." decimals are read whatever the settings.
#pragma once

#include <string>

namespace fvd {

struct LocaleFormats {
    enum class DateOrder { DMY, MDY, YMD };
    char DecimalSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    DateOrder ShortDateOrder = DateOrder::DMY;
    std::string ShortMonthNames[12] = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                       "juil.", "août", "sept.", "oct.", "nov.", "déc."};
    std::string LongMonthNames[12] = {"janvier", "février", "mars", "avril", "mai", "juin",
                                      "juillet", "août", "septembre", "octobre", "novembre", "décembre"};
    // Sunday first, as the platform lists them.
    std::string ShortDayNames[7] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
    std::string LongDayNames[7] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
};

// Names are kept in Windows-1252, as every 8-bit text of the engine.
const LocaleFormats& CurrentLocaleFormats();
void SetLocaleFormats(const LocaleFormats& formats);

}  // namespace fvd
