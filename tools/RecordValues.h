// Field values in a table's memory records as the tool writes and prints them: 8-bit texts
// (Windows-1252, zero-terminated, cut to the declared size; an empty text is stored as
// null), integers, floating-point numbers, dates and date-times (day number + milliseconds).
// Callers pass a field of the right kind; a mismatch raises EFVDException.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/catalogue/FieldDef.h"

namespace fvd {

using FieldDefs = std::vector<TFVDFieldDef>;

void SetTextValue(const FieldDefs& fields, uint8_t* record, int32_t fieldNo, const std::string& cp1252);
void SetIntegerValue(const FieldDefs& fields, uint8_t* record, int32_t fieldNo, int64_t value);
void SetFloatValue(const FieldDefs& fields, uint8_t* record, int32_t fieldNo, double value);
// A date (day number from 0001-01-01 = 1) and, for date-times, milliseconds since midnight.
void SetDateValue(const FieldDefs& fields, uint8_t* record, int32_t fieldNo, int32_t dayNumber, int32_t ms = 0);

// A field's value as JSON (null, a number, or a string in UTF-8; dates as "YYYY-MM-DD",
// date-times as "YYYY-MM-DDTHH:MM:SS" with ".mmm" when there are milliseconds). BLOB fields
// are not read here.
std::string FieldValueJson(const FieldDefs& fields, const uint8_t* record, int32_t fieldNo);
// A number as people read it: the shortest text that reads back to the same value, without
// an exponent for ordinary magnitudes (2850, 0.1, 1e+20). A computed value (a sum, a product)
// is first rounded to 15 significant digits, so 33791259.329200014 reads 33791259.3292.
// Empty for NaN and infinities.
std::string NumberText(double value, bool computed = false);
// JSON of a number (null for NaN and infinities), of a date and of a date with its time.
std::string NumberJson(double value, bool computed = false);
std::string DateJson(int32_t dayNumber);
std::string DateTimeJson(int32_t dayNumber, int32_t ms);
// A JSON string literal of a UTF-8 text.
std::string JsonString(const std::string& utf8);

}  // namespace fvd
