// Texts of engine values and the reading of texts back into values. Reading never throws:
// it answers false when the text is not of the expected form. Numbers are read with "."
// whatever the locale; currency, dates and times fall back on the locale's forms.
#pragma once

#include "engine/access/values/DateTimeValues.h"
#include "engine/access/values/TypeTable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fvd {

bool ParseIntegerText(std::string_view text, int64_t minValue, int64_t maxValue, int64_t& out);
bool ParseFloatText(std::string_view text, long double& out);
bool ParseCurrencyText(std::string_view text, double& out);
// "YYYY-MM-DD" (any single non-digit separators), else the locale's short date.
bool ParseDateText(std::string_view text, int32_t& dayNumber);
// "HH:MM:SS" (three groups of two digits), else the locale's time form H:N[:S].
bool ParseTimeText(std::string_view text, int32_t& ms);
// "YYYY-MM-DD HH:MM:SS", else a date alone, else the locale's date and time.
bool ParseDateTimeText(std::string_view text, TFVDDateTime& out);

// The shortest text that reads back to the same value in the given float type, with the
// locale's decimal separator.
std::string FloatText(long double value, TFVDBaseFieldType type);
std::string CurrencyText(double value);
std::string DateText(int32_t dayNumber);  // the empty date gives ""
std::string TimeText(int32_t ms);
std::string DateTimeText(TFVDDateTime dt);

}  // namespace fvd
