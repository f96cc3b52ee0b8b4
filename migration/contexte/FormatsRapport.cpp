#include "migration/contexte/FormatsRapport.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/LocalTime.h"

namespace fvd {

namespace {

constexpr double kOleEpochUnixDays = 25569.0;   // 1970-01-01 is OLE day 25569

// The locale named by the environment for one category, French when none is named.
icu::Locale UserLocale(const char* category) {
    const char* names[] = {std::getenv("LC_ALL"), std::getenv(category), std::getenv("LANG")};
    for (const char* n : names) {
        if (!n || !*n) continue;
        std::string name(n);
        if (name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return icu::Locale::getFrance();
        name = name.substr(0, name.find_first_of(".@"));
        icu::Locale loc(name.c_str());
        if (!loc.isBogus() && *loc.getLanguage()) return loc;
    }
    return icu::Locale::getFrance();
}

std::string ToUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

std::string DateCourte(double oleDate) {
    // Dates are wall-clock values: format them in UTC so no zone shifts the day.
    const UDate ms = (oleDate - kOleEpochUnixDays) * 86400000.0;
    std::unique_ptr<icu::DateFormat> fmt(icu::DateFormat::createDateInstance(icu::DateFormat::kShort,
                                                                             UserLocale("LC_TIME")));
    if (!fmt) return {};
    fmt->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    // Windows short dates show the year in full; ICU's short pattern may use two digits.
    icu::UnicodeString out;
    icu::UnicodeString pattern;
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(fmt.get())) {
        simple->toPattern(pattern);
        if (pattern.indexOf(u"yyy") < 0) {
            pattern.findAndReplace(u"yy", u"y");
            simple->applyPattern(pattern);
        }
    }
    fmt->format(ms, out);
    return ToUtf8(out);
}

std::string DateDuJour() {
    const std::time_t now = std::time(nullptr);
    // The local wall-clock time as if it were UTC, so that DateCourte shows the local day.
    const double localSeconds = static_cast<double>(now) + static_cast<double>(platform::UtcOffsetSeconds(now));
    return DateCourte(DateOleDeUnix(localSeconds));
}

std::string MontantDeuxDecimales(int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    const uint64_t magnitude = negative ? static_cast<uint64_t>(-(tenThousandths + 1)) + 1 : tenThousandths;
    const uint64_t cents = (magnitude + 50) / 100;
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(UserLocale("LC_NUMERIC"), status);
    std::string separator;
    if (U_SUCCESS(status)) separator = ToUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    if (separator.empty()) separator.push_back(',');
    const uint64_t fraction = cents % 100;
    std::string out;
    if (negative && cents != 0) out.push_back('-');
    out.append(std::to_string(cents / 100));
    out.append(separator);
    out += static_cast<char>('0' + fraction / 10);
    out += static_cast<char>('0' + fraction % 10);
    return out;
}

double DateOleDeUnix(double unixSeconds) { return unixSeconds / 86400.0 + kOleEpochUnixDays; }

}  // namespace fvd
