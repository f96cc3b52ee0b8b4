/*
 * Turns texts into day numbers, milliseconds, integers and floats, and turns values back into
 * texts, reading separators and date order from CurrentLocaleFormats at each call. Each reader
 * trims blanks and control bytes, then tries the fixed ISO shape before the locale shape. Writers
 * produce the locale shape, so a date-time written by DateTimeText is read back by the last branch
 * of ParseDateTimeText.
 */
#include "engine/access/values/ValueText.h"

#include "engine/access/values/LocaleFormats.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace fvd {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes up to the blank count as blanks; the unsigned cast keeps Windows-1252 letters above 127
// from being trimmed.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (unsigned char)s.front() <= ' ') s.remove_prefix(1);
    while (!s.empty() && (unsigned char)s.back() <= ' ') s.remove_suffix(1);
    return s;
}

// Reads exactly n digits at pos.
bool Digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!IsDigit(s[pos + i])) return false;
        out = out * 10 + (s[pos + i] - '0');
    }
    return true;
}

// YYYY?MM?DD at pos, each ? a single non-digit; returns the position after it.
bool IsoDate(std::string_view s, size_t pos, int32_t& day, size_t& end) {
    int y, m, d;
    // For "2008-01-31" the year takes positions 0 to 3, position 4 must exist and be a non-digit,
    // the month takes 5 and 6, position 7 likewise, and the day takes 8 and 9, so end becomes 10;
    // "2008/1/31" fails because the month needs two digits.
    if (!Digits(s, pos, 4, y) || pos + 4 >= s.size() || IsDigit(s[pos + 4])) return false;
    if (!Digits(s, pos + 5, 2, m) || pos + 7 >= s.size() || IsDigit(s[pos + 7])) return false;
    if (!Digits(s, pos + 8, 2, d) || !IsValidCivilDate(y, m, d)) return false;
    day = DayNumberFromCivil(y, m, d);
    end = pos + 10;
    return true;
}

// HH?MM?SS at pos.
bool IsoTime(std::string_view s, size_t pos, int32_t& ms, size_t& end) {
    int h, n, sec;
    if (!Digits(s, pos, 2, h) || pos + 2 >= s.size() || IsDigit(s[pos + 2])) return false;
    if (!Digits(s, pos + 3, 2, n) || pos + 5 >= s.size() || IsDigit(s[pos + 5])) return false;
    if (!Digits(s, pos + 6, 2, sec) || h > 23 || n > 59 || sec > 59) return false;
    ms = MsFromClock(h, n, sec);
    end = pos + 8;
    return true;
}

// Splits s into runs of digits separated by exactly one separator character.
bool NumberGroups(std::string_view s, char sep, std::vector<int>& out) {
    out.clear();
    size_t i = 0;
    while (true) {
        // Each group stops after nine digits so v fits in an int, and a tenth digit then fails the
        // separator test. Empty groups fail too, so "31//2008", "/01/2008" and "31/01/" are
        // refused, while "31/01/2008" gives 31, 1 and 2008.
        size_t start = i;
        int v = 0;
        while (i < s.size() && IsDigit(s[i]) && i - start < 9) v = v * 10 + (s[i++] - '0');
        if (i == start) return false;
        out.push_back(v);
        if (i == s.size()) return true;
        if (s[i] != sep) return false;
        ++i;
    }
}

bool LocaleDate(std::string_view s, int32_t& day) {
    const LocaleFormats& f = CurrentLocaleFormats();
    std::vector<int> g;
    if (!NumberGroups(s, f.DateSeparator, g) || g.size() != 3) return false;
    int y, m, d;
    switch (f.ShortDateOrder) {
        case LocaleFormats::DateOrder::DMY: d = g[0]; m = g[1]; y = g[2]; break;
        case LocaleFormats::DateOrder::MDY: m = g[0]; d = g[1]; y = g[2]; break;
        default: y = g[0]; m = g[1]; d = g[2]; break;
    }
    // Counts the year's digits as written: the first group's length for year-first order, else the
    // characters after the last separator. "31/01/08" has two digits and becomes 2008, "31/01/75"
    // becomes 1975, and "31/01/0008" is not shifted.
    size_t yearDigits = f.ShortDateOrder == LocaleFormats::DateOrder::YMD ? s.find(f.DateSeparator) : s.size() - s.rfind(f.DateSeparator) - 1;
    if (yearDigits <= 2) y += y < 50 ? 2000 : 1900;
    if (!IsValidCivilDate(y, m, d)) return false;
    day = DayNumberFromCivil(y, m, d);
    return true;
}

bool LocaleTime(std::string_view s, int32_t& ms) {
    std::vector<int> g;
    // Groups may have any width up to nine digits, so "9:5" reads as 09:05:00.
    if (!NumberGroups(s, CurrentLocaleFormats().TimeSeparator, g) || g.size() < 2 || g.size() > 3) return false;
    int sec = g.size() == 3 ? g[2] : 0;
    if (g[0] > 23 || g[1] > 59 || sec > 59) return false;
    ms = MsFromClock(g[0], g[1], sec);
    return true;
}

std::string TwoDigits(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

}  // namespace

bool ParseIntegerText(std::string_view text, int64_t minValue, int64_t maxValue, int64_t& out) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars refuses a leading "+", hence its removal above; the whole text must be consumed,
    // and an int64 overflow comes back as an error and fails.
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return false;
    if (v < minValue || v > maxValue) return false;
    out = v;
    return true;
}

bool ParseFloatText(std::string_view text, long double& out) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)  // digits, sign, point and exponent only: no "inf", "nan" or hex
        if (!IsDigit(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') return false;
    long double v = 0;
    // With no format given, from_chars takes fixed or exponent notation, so "1.5e3" gives 1500;
    // "1,5" was already refused by the character check.
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return false;
    out = v;
    return true;
}

bool ParseCurrencyText(std::string_view text, double& out) {
    std::string s(Trimmed(text));
    // With "," as separator, "12,50" is rewritten to "12.50" and read as 12.5, while "12.50" is
    // refused.
    char sep = CurrentLocaleFormats().DecimalSeparator;
    for (char& c : s) {
        if (c == '.') return false;  // only the locale's separator is a decimal point here
        if (c == sep) c = '.';
    }
    long double v;
    if (!ParseFloatText(s, v)) return false;
    out = double(v);
    return true;
}

bool ParseDateText(std::string_view text, int32_t& dayNumber) {
    text = Trimmed(text);
    size_t end;
    if (IsoDate(text, 0, dayNumber, end) && end == text.size()) return true;
    return LocaleDate(text, dayNumber);
}

bool ParseTimeText(std::string_view text, int32_t& ms) {
    text = Trimmed(text);
    size_t end;
    if (IsoTime(text, 0, ms, end) && end == text.size()) return true;
    return LocaleTime(text, ms);
}

bool ParseDateTimeText(std::string_view text, TFVDDateTime& out) {
    text = Trimmed(text);
    size_t end;
    int32_t day, ms;
    // Any single non-digit may stand between date and time, so "2008-01-31T14:05:09" is read too;
    // the second IsoTime call overwrites end with the time's end.
    if (IsoDate(text, 0, day, end) && end + 1 < text.size() && !IsDigit(text[end]) &&
        IsoTime(text, end + 1, ms, end) && end == text.size()) {
        out = {day, ms};
        return true;
    }
    if (ParseDateText(text, day)) {
        out = {day, 0};
        return true;
    }
    // The locale form is split at the first blank and the rest trimmed: "31/01/2008 14:05" gives
    // 14:05:00. This is the shape DateTimeText writes, which the whole-text date reading above
    // refuses.
    size_t blank = text.find(' ');
    if (blank != std::string_view::npos && LocaleDate(text.substr(0, blank), day) &&
        LocaleTime(Trimmed(text.substr(blank + 1)), ms)) {
        out = {day, ms};
        return true;
    }
    return false;
}

std::string FloatText(long double value, TFVDBaseFieldType type) {
    char buf[64];
    std::to_chars_result r;
    // Converting to float first makes to_chars give the shortest text for single precision: a
    // single holding 0.1 reads "0,1", not the digits of its double widening.
    if (type == bftSingle) r = std::to_chars(buf, buf + sizeof buf, float(value));
    else if (type == bftExtended) r = std::to_chars(buf, buf + sizeof buf, value);
    else r = std::to_chars(buf, buf + sizeof buf, double(value));
    std::string s(buf, r.ptr);
    char sep = CurrentLocaleFormats().DecimalSeparator;
    for (char& c : s)
        if (c == '.') c = sep;
    return s;
}

// Rounds with nearbyint under the current rounding mode: 1.23456 becomes 12345.6, then 12346, then
// "1,2346".
std::string CurrencyText(double value) {
    // The platform's currency keeps four decimals.
    return FloatText(std::nearbyint(value * 10000.0) / 10000.0, bftDouble);
}

std::string DateText(int32_t dayNumber) {
    if (dayNumber == kEmptyDate) return "";
    const LocaleFormats& f = CurrentLocaleFormats();
    CivilDate c = CivilFromDayNumber(dayNumber);
    char y[16];
    // The year is padded to four digits so LocaleDate reads it back as written, without its
    // two-digit rule; 31 January 2008 gives "31/01/2008" in DMY order and "2008/01/31" in YMD
    // order.
    std::snprintf(y, sizeof y, "%04d", c.year);
    std::string sep(1, f.DateSeparator);
    switch (f.ShortDateOrder) {
        case LocaleFormats::DateOrder::DMY: return TwoDigits(c.day) + sep + TwoDigits(c.month) + sep + y;
        case LocaleFormats::DateOrder::MDY: return TwoDigits(c.month) + sep + TwoDigits(c.day) + sep + y;
        default: return y + sep + TwoDigits(c.month) + sep + TwoDigits(c.day);
    }
}

std::string TimeText(int32_t ms) {
    ClockTime t = ClockFromMs(ms);
    std::string sep(1, CurrentLocaleFormats().TimeSeparator);
    // The text has hours, minutes and seconds only, each on two digits, so any part below a second
    // is not shown.
    return TwoDigits(t.hour) + sep + TwoDigits(t.minute) + sep + TwoDigits(t.second);
}

std::string DateTimeText(TFVDDateTime dt) {
    if (dt.Date == kEmptyDate) return "";
    return DateText(dt.Date) + " " + TimeText(dt.Time);
}

}  // namespace fvd
