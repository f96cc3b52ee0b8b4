/*
 * Compiles a date format text once into a token list, then walks that list either to write a
 * date-time or to read one back. At each position the constructor matches the longest keyword in
 * any letter case. Quoted runs and unmatched characters become literal text, and adjacent literals
 * merge into one token. ToString appends each token's rendering, using the current locale's month
 * and day names. ToDate consumes input characters in token order, collects the parts and checks
 * them only at the end.
 */
#include "engine/access/values/DateFormater.h"

#include "engine/access/values/LocaleFormats.h"
#include "engine/storage/base/FVDException.h"

#include <cctype>
#include <cstdio>

namespace fvd {

namespace {

struct Word {
    const char* text;
    TDateFormatType type;
};

const Word kWords[] = {
    {"YYYY", dfYYYY}, {"YY", dfYY}, {"YEAR", dfYEAR}, {"Q", dfQ}, {"MONTH", dfMONTH}, {"MON", dfMON},
    {"MM", dfMM}, {"M", dfM}, {"RM", dfRM}, {"DDD", dfDDD}, {"DD", dfDD}, {"DAY", dfDAY}, {"DY", dfDY},
    {"DW", dfDW}, {"D", dfD}, {"HH12", dfHH12}, {"HH24", dfHH24}, {"HH", dfHH}, {"H12", dfH12},
    {"H24", dfH24}, {"H", dfH}, {"NN", dfNN}, {"N", dfN}, {"SS", dfSS}, {"S", dfS}, {"AMPM", dfAMPM},
};

// Zero-pads to a minimum width: Padded(987, 4) is "0987" and Padded(7, 2) is "07".
std::string Padded(int v, int width) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*d", width, v);
    return b;
}

// Expects a month from 1 to 12.
const char* Roman(int month) {
    static const char* r[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
    return r[month - 1];
}

[[noreturn]] void NotInteger(const std::string& s) { throw EFVDException(native::NotValidIntegerValue, s); }

// Accepts only a non-empty run of decimal digits; "", "1a" or "-1" throw NotValidIntegerValue.
int Number(const std::string& s) {
    if (s.empty()) NotInteger(s);
    int v = 0;
    for (char c : s) {
        if (!std::isdigit((unsigned char)c)) NotInteger(s);
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

TDateFormater::TDateFormater(const std::string& format) {
    size_t i = 0;
    auto literal = [&](const std::string& text) {
        if (!FTokens.empty() && FTokens.back().Type == dfText) FTokens.back().Text += text;
        else FTokens.push_back({dfText, text});
    };
    while (i < format.size()) {
        char c = format[i];
        if (c == '\'' || c == '"') {
            size_t end = format.find(c, i + 1);
            // An unclosed quote takes the rest of the format as literal; i then lands past the end
            // and the loop stops.
            if (end == std::string::npos) end = format.size();
            literal(format.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const Word* best = nullptr;
        size_t bestLen = 0;
        for (const Word& w : kWords) {
            size_t n = std::char_traits<char>::length(w.text);
            // Only words longer than the best so far are tried. So "HH24" wins over "HH" and "H",
            // "MONTH" wins over "MON" and "M", and "DD/MM/YYYY" yields DD, "/", MM, "/", YYYY.
            if (n <= bestLen || i + n > format.size()) continue;
            bool match = true;
            for (size_t k = 0; k < n && match; ++k) match = std::toupper((unsigned char)format[i + k]) == w.text[k];
            if (match) {
                best = &w;
                bestLen = n;
            }
        }
        if (best) {
            FTokens.push_back({best->type, format.substr(i, bestLen)});
            i += bestLen;
        } else {
            literal(std::string(1, c));
            ++i;
        }
    }
}

std::string TDateFormater::ToString(TFVDDateTime value) const {
    const LocaleFormats& f = CurrentLocaleFormats();
    CivilDate d = CivilFromDayNumber(value.Date);
    ClockTime t = ClockFromMs(value.Time);
    int dow = IsoDayOfWeek(value.Date);  // 1 = Monday
    // Monday (1) gives index 1 and Sunday (7) gives 0.
    int sundayFirst = dow % 7;           // the locale's names start on Sunday
    std::string out;
    for (const Token& tok : FTokens) {
        switch (tok.Type) {
            case dfYYYY: case dfYEAR: out += Padded(d.year, 4); break;
            case dfYY: out += Padded(d.year % 100, 2); break;
            // Quarter from month: May gives (5 - 1) / 3 + 1 = 2.
            case dfQ: out += std::to_string((d.month - 1) / 3 + 1); break;
            case dfMONTH: out += f.LongMonthNames[d.month - 1]; break;
            case dfMON: out += f.ShortMonthNames[d.month - 1]; break;
            case dfMM: out += Padded(d.month, 2); break;
            case dfM: out += std::to_string(d.month); break;
            case dfRM: out += Roman(d.month); break;
            case dfDDD: out += f.ShortDayNames[sundayFirst]; break;
            case dfDAY: out += f.LongDayNames[sundayFirst]; break;
            case dfDD: out += Padded(d.day, 2); break;
            case dfD: out += std::to_string(d.day); break;
            // Day of the year, counting January 1 as 1, so February 1 gives 32.
            case dfDY: out += std::to_string(value.Date - DayNumberFromCivil(d.year, 1, 1) + 1); break;
            case dfDW: out += std::to_string(dow); break;
            case dfHH12: case dfHH: out += Padded(t.hour % 12, 2); break;
            case dfHH24: out += Padded(t.hour, 2); break;
            case dfH12: case dfH: out += std::to_string(t.hour % 12); break;
            case dfH24: out += std::to_string(t.hour); break;
            case dfNN: out += Padded(t.minute, 2); break;
            case dfN: out += std::to_string(t.minute); break;
            case dfSS: out += Padded(t.second, 2); break;
            case dfS: out += std::to_string(t.second); break;
            case dfAMPM: out += t.hour > 11 ? "PM" : "AM"; break;
            case dfText: out += tok.Text; break;
        }
    }
    return out;
}

TFVDDateTime TDateFormater::ToDate(const std::string& text) const {
    size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Takes n characters, or fewer near the end. Past the end it yields an empty string, which
    // Number rejects; pos advances by n either way.
    auto take = [&](size_t n) {
        std::string s = pos < text.size() ? text.substr(pos, n) : std::string();
        pos += n;
        return s;
    };
    auto oneOrTwoDigits = [&]() {
        // Reads two digits when the character after the current one is a digit and one otherwise,
        // so "7/" gives 7 and "12" gives 12.
        bool two = pos + 1 < text.size() && std::isdigit((unsigned char)text[pos + 1]);
        return Number(take(two ? 2 : 1));
    };
    for (const Token& tok : FTokens) {
        switch (tok.Type) {
            case dfYYYY: case dfYEAR: year = Number(take(4)); break;
            case dfYY: {
                int v = Number(take(2));
                // Two-digit years pivot at 30: 29 reads as 2029 and 30 as 1930.
                year = v < 30 ? 2000 + v : 1900 + v;
                break;
            }
            case dfMM: month = Number(take(2)); break;
            case dfM: month = oneOrTwoDigits(); break;
            case dfDD: day = Number(take(2)); break;
            case dfD: day = oneOrTwoDigits(); break;
            case dfHH12: case dfHH: case dfH24: hour = oneOrTwoDigits(); break;
            case dfHH24: hour = Number(take(2)); break;
            case dfNN: minute = Number(take(2)); break;
            case dfN: minute = oneOrTwoDigits(); break;
            case dfSS: second = Number(take(2)); break;
            case dfS: second = oneOrTwoDigits(); break;
            case dfAMPM: {
                std::string w = take(2);
                for (char& c : w) c = char(std::toupper((unsigned char)c));
                // PM adds 12 to the hour read by an earlier token, so hour 7 followed by PM gives
                // 19.
                if (w == "PM") hour += 12;
                else if (w != "AM")
                    throw EFVDException(native::AmPmWordExpected, w);
                break;
            }
            // These tokens carry no value read here. Each one skips as many input characters as
            // its own text has in the format, without checking them.
            case dfQ: case dfMONTH: case dfMON: case dfRM: case dfDDD: case dfDAY: case dfDY: case dfDW:
            case dfH12: case dfH: case dfText:
                pos += tok.Text.size();
                break;
        }
    }
    TFVDDateTime r;
    // A text without a full date, such as a time alone, gets the day number of 1899-12-30.
    if (year == 0 || month == 0 || day == 0) {
        r.Date = kDayNumberOf18991230;
    } else {
        if (!IsValidCivilDate(year, month, day)) throw EFVDException(native::NotValidDate, text);
        r.Date = DayNumberFromCivil(year, month, day);
    }
    // Number reads only digits, so no part can be negative and only the upper bounds need
    // checking.
    if (hour > 23 || minute > 59 || second > 59) throw EFVDException(native::NotValidTime, text);
    r.Time = MsFromClock(hour, minute, second);
    return r;
}

}  // namespace fvd
