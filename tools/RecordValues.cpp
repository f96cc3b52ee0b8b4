/*
 * Reads and writes field values in a memory record. The record starts with a null bitmap (bit
 * fieldNo%8 of byte fieldNo/8), and each value sits at its field's MemoryOffset in little-endian
 * order. Each setter checks the field number and type, writes the bytes, then sets or clears the
 * null bit. FieldValueJson reads by the same layout and formats through NumberJson, DateJson,
 * DateTimeJson and JsonString, which ResultPrinter also uses.
 */
#include "tools/RecordValues.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/access/values/Cp1252.h"
#include "engine/access/values/DateTimeValues.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"

namespace fvd {

namespace {

// Negative or too-large numbers throw FieldNumberOutRange, so every caller below indexes the field
// list and the bitmap only within range.
const TFVDFieldDef& Checked(const FieldDefs& fields, int32_t fieldNo) {
    if (fieldNo < 0 || size_t(fieldNo) >= fields.size()) throw EFVDException(native::FieldNumberOutRange, fieldNo);
    return fields[size_t(fieldNo)];
}

// Field 10 is bit 2 of byte 1.
bool IsNull(const uint8_t* record, int32_t fieldNo) { return (record[fieldNo / 8] >> (fieldNo % 8)) & 1; }

void SetNull(uint8_t* record, int32_t fieldNo, bool null) {
    const uint8_t mask = uint8_t(1u << (fieldNo % 8));
    record[fieldNo / 8] = null ? uint8_t(record[fieldNo / 8] | mask) : uint8_t(record[fieldNo / 8] & ~mask);
}

std::string DateText(int32_t dayNumber) {
    // Day numbers outside 1 through 9999-12-31 give empty text, which the JSON wrappers turn into
    // null. Four-digit years keep the text inside the buffer.
    if (dayNumber <= 0 || dayNumber > DayNumberFromCivil(9999, 12, 31)) return {};
    CivilDate d = CivilFromDayNumber(dayNumber);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string TimeText(int32_t ms) {
    // Out-of-day values give empty text. The ".mmm" part appears only when the milliseconds are
    // non-zero, so a whole second prints as HH:MM:SS.
    if (ms < 0 || ms >= kMsPerDay) return {};
    ClockTime t = ClockFromMs(ms);
    char buf[24];
    if (t.msec)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.msec);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

}  // namespace

std::string NumberText(double v, bool computed) {
    if (!std::isfinite(v)) return {};
    // Printing with 15 significant digits and parsing back drops accumulated noise: 0.1+0.2 gives
    // 0.30000000000000004, which becomes "0.3" and then 0.3.
    if (computed) {
        char rounded[40];
        std::snprintf(rounded, sizeof rounded, "%.15g", v);
        v = std::strtod(rounded, nullptr);
    }
    // Negative zero compares equal to 0, so it also prints "0".
    if (v == 0) return "0";
    const double magnitude = std::fabs(v);
    // Most stored numbers are amounts with at most two decimals. Below 1e13 a decimal of at
    // most 15 digits names one double only, so when the cents read back to v exactly, their
    // text is the shortest that does: the same text as below, without its general search.
    if (magnitude < 1e13) {
        // With 12.5, cents is 1250 and 1250/100 equals 12.5, so whole is 12 and fraction is 50.
        // The trailing zero is dropped, giving "12.5". With -0.07, cents is -7, giving "-0.07".
        const long long cents = std::llround(v * 100);
        if (double(cents) / 100 == v) {
            char buf[32];
            char* p = buf;
            if (cents < 0) *p++ = '-';
            // The absolute value is taken in unsigned arithmetic, and the sign was already written
            // on the line above.
            const unsigned long long whole = (cents < 0 ? 0ULL - (unsigned long long)cents : (unsigned long long)cents);
            p = std::to_chars(p, buf + sizeof buf, whole / 100).ptr;
            const unsigned fraction = unsigned(whole % 100);
            if (fraction) {
                *p++ = '.';
                *p++ = char('0' + fraction / 10);
                if (fraction % 10) *p++ = char('0' + fraction % 10);
            }
            return std::string(buf, p);
        }
    }
    // Otherwise to_chars writes the shortest round-tripping text. Fixed notation is used from 1e-5
    // up to 1e16, and general notation elsewhere, so 1e-7 gives "1e-07".
    const auto format = magnitude >= 1e-5 && magnitude < 1e16 ? std::chars_format::fixed : std::chars_format::general;
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, format).ptr;
    return std::string(buf, end);
}

std::string NumberJson(double v, bool computed) {
    std::string text = NumberText(v, computed);
    return text.empty() ? "null" : text;  // JSON has no NaN or infinity
}

std::string DateJson(int32_t dayNumber) {
    std::string d = DateText(dayNumber);
    return d.empty() ? "null" : JsonString(d);
}

std::string DateTimeJson(int32_t dayNumber, int32_t ms) {
    std::string d = DateText(dayNumber), t = TimeText(ms);
    return d.empty() || t.empty() ? "null" : JsonString(d + "T" + t);
}

void SetTextValue(const FieldDefs& fields, uint8_t* record, int32_t fieldNo, const std::string& cp1252) {
    const TFVDFieldDef& f = Checked(fields, fieldNo);
    if (f.BaseFieldType != bftVarchar && f.BaseFieldType != bftChar)
        throw EFVDException(native::FieldDoesNotHoldText, fieldNo);
    // The text is cut to FieldSize bytes. The whole MemoryDataSize area is zeroed first so that a
    // shorter text leaves no tail of an older one. An empty text sets the null bit instead of
    // storing a value.
    std::string text = cp1252.substr(0, size_t(f.FieldSize));
    uint8_t* p = record + f.MemoryOffset;
    std::memset(p, 0, size_t(f.MemoryDataSize));
    std::memcpy(p, text.data(), text.size());
    SetNull(record, fieldNo, text.empty());
}

void SetIntegerValue(const FieldDefs& fields, uint8_t* record, int32_t fieldNo, int64_t value) {
    const TFVDFieldDef& f = Checked(fields, fieldNo);
    uint8_t* p = record + f.MemoryOffset;
    switch (f.BaseFieldType) {
    // Only the low bytes of value are stored, so 300 in an 8-bit field reads back as 44. Unsigned
    // types share the signed writes because the bits are the same.
    case bftSignedInt8: case bftUnsignedInt8: *p = uint8_t(value); break;
    case bftSignedInt16: case bftUnsignedInt16: PutLE<int16_t>(p, int16_t(value)); break;
    case bftSignedInt32: case bftUnsignedInt32: PutLE<int32_t>(p, int32_t(value)); break;
    case bftSignedInt64: PutLE<int64_t>(p, value); break;
    // Any other type, including logical and currency fields, raises FieldDoesNotHoldInteger.
    default:
        throw EFVDException(native::FieldDoesNotHoldInteger, fieldNo);
    }
    SetNull(record, fieldNo, false);
}

void SetFloatValue(const FieldDefs& fields, uint8_t* record, int32_t fieldNo, double value) {
    const TFVDFieldDef& f = Checked(fields, fieldNo);
    // Only bftDouble is accepted; single and currency fields are refused.
    if (f.BaseFieldType != bftDouble) throw EFVDException(native::FieldDoesNotHoldFloat, fieldNo);
    PutLE<double>(record + f.MemoryOffset, value);
    SetNull(record, fieldNo, false);
}

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

void SetDateValue(const FieldDefs& fields, uint8_t* record, int32_t fieldNo, int32_t dayNumber, int32_t ms) {
    const TFVDFieldDef& f = Checked(fields, fieldNo);
    uint8_t* p = record + f.MemoryOffset;
    // A date stores only the day number and ignores ms. A date-time stores the day number, then
    // the milliseconds 4 bytes later.
    if (f.BaseFieldType == bftDate) {
        PutLE<int32_t>(p, dayNumber);
    } else if (f.BaseFieldType == bftDateTime) {
        PutLE<int32_t>(p, dayNumber);
        PutLE<int32_t>(p + 4, ms);
    } else {
        throw EFVDException(native::FieldDoesNotHoldDate, fieldNo);
    }
    SetNull(record, fieldNo, false);
}

std::string FieldValueJson(const FieldDefs& fields, const uint8_t* record, int32_t fieldNo) {
    const TFVDFieldDef& f = Checked(fields, fieldNo);
    // The null bit is tested before the type, so a null field of any type gives null.
    if (IsNull(record, fieldNo)) return "null";
    const uint8_t* p = record + f.MemoryOffset;
    switch (f.BaseFieldType) {
    case bftChar: case bftVarchar: {
        // The text runs to its first zero byte, or fills MemoryDataSize when it has no terminator.
        size_t n = strnlen(reinterpret_cast<const char*>(p), size_t(f.MemoryDataSize));
        return JsonString(Cp1252::ToUtf8(std::string_view(reinterpret_cast<const char*>(p), n)));
    }
    case bftSignedInt8: return std::to_string(int8_t(*p));
    case bftUnsignedInt8: return std::to_string(*p);
    case bftSignedInt16: return std::to_string(GetLE<int16_t>(p));
    case bftUnsignedInt16: return std::to_string(GetLE<uint16_t>(p));
    case bftSignedInt32: return std::to_string(GetLE<int32_t>(p));
    case bftUnsignedInt32: return std::to_string(GetLE<uint32_t>(p));
    case bftSignedInt64: return std::to_string(GetLE<int64_t>(p));
    // A logical value is 16 bits wide, and any non-zero value reads as true.
    case bftLogical: return GetLE<int16_t>(p) ? "true" : "false";
    case bftSingle: return NumberJson(GetLE<float>(p));
    case bftDouble: return NumberJson(GetLE<double>(p));
    case bftCurrency: return NumberJson(GetLE<double>(p));
    case bftDate: return DateJson(GetLE<int32_t>(p));
    case bftTime: {
        std::string t = TimeText(GetLE<int32_t>(p));
        return t.empty() ? "null" : JsonString(t);
    }
    case bftDateTime: return DateTimeJson(GetLE<int32_t>(p), GetLE<int32_t>(p + 4));
    default:
        // Types with no case here print a descriptive string holding the field's name and numeric
        // type instead of throwing.
        return JsonString("(" + f.Name + ": type " + std::to_string(int(f.BaseFieldType)) + ")");
    }
}

}  // namespace fvd
