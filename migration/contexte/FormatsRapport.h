// The user's locale for the report: its short date and its decimal separator, read through ICU
// from the environment (LC_ALL, LC_TIME/LC_NUMERIC, LANG). A locale that gives none (C, POSIX)
// falls back to French, the language of the program.
#pragma once

#include <cstdint>
#include <string>

namespace fvd {

// An OLE date (days since 1899-12-30) in the locale's short date format, "31/12/2005".
std::string DateCourte(double oleDate);

// Today in the locale's short date format.
std::string DateDuJour();

// An exact amount in ten-thousandths with two decimals, rounded half away from zero, and the
// locale's decimal separator: -455000 -> "-45,50".
std::string MontantDeuxDecimales(int64_t tenThousandths);

// The OLE date of a moment given in seconds since the Unix epoch (UTC).
double DateOleDeUnix(double unixSeconds);

}  // namespace fvd
