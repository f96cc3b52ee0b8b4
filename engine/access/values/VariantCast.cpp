// Conversions between engine value types.
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/ValueText.h"
#include "engine/access/values/VariantAccess.h"
#include "engine/storage/base/FVDException.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace fvd {

// Unsigned types, and every non-integer type, have a minimum of 0.
int64_t IntegerTypeMin(TFVDBaseFieldType t) {
    switch (t) {
        case bftSignedInt8: return -128;
        case bftSignedInt16: return -32768;
        case bftSignedInt32: return INT32_MIN;
        case bftSignedInt64: return INT64_MIN;
        default: return 0;
    }
}

// bftSignedInt64 and every non-integer type fall to INT64_MAX.
int64_t IntegerTypeMax(TFVDBaseFieldType t) {
    switch (t) {
        case bftSignedInt8: return 127;
        case bftSignedInt16: return 32767;
        case bftSignedInt32: return INT32_MAX;
        case bftUnsignedInt8: return 255;
        case bftUnsignedInt16: return 65535;
        case bftUnsignedInt32: return UINT32_MAX;
        default: return INT64_MAX;
    }
}

// Keeps the low bits of i for the narrow types, so 300 into bftUnsignedInt8 gives 44. A logical
// stores 1 for any nonzero. The other stored forms are left as they were.
void VariantAccess::SetInt(TFVDVariant& v, TFVDBaseFieldType t, int64_t i) {
    switch (t) {
        case bftSignedInt8: i = int8_t(i); break;
        case bftSignedInt16: i = int16_t(i); break;
        case bftSignedInt32: i = int32_t(i); break;
        case bftUnsignedInt8: i = uint8_t(i); break;
        case bftUnsignedInt16: i = uint16_t(i); break;
        case bftUnsignedInt32: i = uint32_t(i); break;
        case bftLogical: i = i != 0; break;
        default: break;
    }
    v.FDataType = t;
    v.FIsNull = false;
    v.FInt = i;
}

// Only bftSingle is rounded to float and only bftExtended keeps full precision. Double, currency
// and any other type are rounded to double.
void VariantAccess::SetFloat(TFVDVariant& v, TFVDBaseFieldType t, long double f) {
    if (t == bftSingle) f = float(f);
    else if (t != bftExtended) f = double(f);
    v.FDataType = t;
    v.FIsNull = false;
    v.FFloat = f;
}

// A date drops its ms and a time drops its day, so equal values compare equal field by field.
void VariantAccess::SetDateTime(TFVDVariant& v, TFVDBaseFieldType t, TFVDDateTime dt) {
    if (t == bftDate) dt.Time = 0;
    if (t == bftTime) dt.Date = 0;
    v.FDataType = t;
    v.FIsNull = false;
    v.FDateTime = dt;
}

// An empty text is null only for string types and CLOB. Empty bytes or BLOB stay a non-null empty
// value. The wide form is cleared so that only one form holds data.
void VariantAccess::SetBytes(TFVDVariant& v, TFVDBaseFieldType t, std::string s) {
    v.FDataType = t;
    v.FIsNull = s.empty() && (IsStringType(t) || t == bftClob);
    v.FBytes = std::move(s);
    v.FWide.clear();
}

// Any empty wide text becomes null, wide CLOB included.
void VariantAccess::SetWide(TFVDVariant& v, TFVDBaseFieldType t, std::u16string s) {
    v.FDataType = t;
    v.FIsNull = s.empty();
    v.FWide = std::move(s);
    v.FBytes.clear();
}

namespace {

// The 8-bit text of any value that has one.
bool AnsiTextOf(const TFVDVariant& v, std::string& out) {
    TFVDBaseFieldType t = v.DataType();
    // Bytes and BLOB give their raw bytes as text, unconverted. Wide text is converted to
    // Windows-1252.
    if (IsNarrowStringType(t) || t == bftClob || IsBytesType(t) || t == bftBlob) out = v.RawBytes();
    else if (IsWideStringType(t) || t == bftWideClob) out = Cp1252::FromUtf16(v.RawWide());
    else if (IsIntegerType(t)) out = std::to_string(v.RawInt());
    else if (IsFloatType(t)) out = FloatText(v.RawFloat(), t);
    else if (t == bftCurrency) out = CurrencyText(double(v.RawFloat()));
    else if (t == bftLogical) out = v.RawInt() ? "True" : "False";
    else if (t == bftDate) out = DateText(v.RawDateTime().Date);
    else if (t == bftTime) out = TimeText(v.RawDateTime().Time);
    else if (t == bftDateTime) out = DateTimeText(v.RawDateTime());
    else return false;
    return true;
}

bool IsTextual(TFVDBaseFieldType t) { return IsStringType(t) || t == bftClob || t == bftWideClob; }

// The number a value stands for, as an integer (floats truncate, dates give the day number).
bool IntegerOf(const TFVDVariant& v, int64_t& out) {
    TFVDBaseFieldType t = v.DataType();
    if (IsIntegerType(t) || t == bftLogical) out = v.RawInt();
    else if (IsFloatType(t) || t == bftCurrency) {
        long double f = std::trunc(v.RawFloat());
        // The negated test also rejects NaN, since every comparison with NaN is false. The range
        // is -2^63 inclusive to 2^63 exclusive, so 1e19 fails.
        if (!(f >= -9223372036854775808.0L && f < 9223372036854775808.0L)) return false;
        out = int64_t(f);
    } else if (t == bftDate || t == bftDateTime) out = v.RawDateTime().Date;
    else if (t == bftTime) out = v.RawDateTime().Time;
    else return false;
    return true;
}

// As a float: a date-time counts its time as a fraction of a day.
bool FloatOf(const TFVDVariant& v, long double& out) {
    TFVDBaseFieldType t = v.DataType();
    if (IsIntegerType(t) || t == bftLogical) out = (long double)v.RawInt();
    else if (IsFloatType(t) || t == bftCurrency) out = v.RawFloat();
    else if (t == bftDate) out = v.RawDateTime().Date;
    else if (t == bftTime) out = v.RawDateTime().Time;
    else if (t == bftDateTime) out = v.RawDateTime().Date + (long double)v.RawDateTime().Time / kMsPerDay;
    else return false;
    return true;
}

// Fills dt for the target type and leaves trimming to SetDateTime. Text is parsed by the target's
// format. A time cannot become a date, nor a date a time.
bool ToDateTimeForm(const TFVDVariant& src, TFVDBaseFieldType to, TFVDDateTime& dt) {
    TFVDBaseFieldType t = src.DataType();
    if (IsTextual(t)) {
        std::string text;
        AnsiTextOf(src, text);
        if (to == bftDate) return ParseDateText(text, dt.Date);
        if (to == bftTime) return ParseTimeText(text, dt.Time);
        return ParseDateTimeText(text, dt);
    }
    if (IsDateTimeType(t)) {
        TFVDDateTime s = src.RawDateTime();
        if (to == bftDate && t == bftTime) return false;
        if (to == bftTime && t == bftDate) return false;
        dt = s;
        // A time becoming a date-time is pinned to the day kDayNumberOf18991230.
        if (t == bftTime && to == bftDateTime) dt.Date = kDayNumberOf18991230;
        return true;
    }
    if (IsIntegerType(t)) {
        int64_t i = src.RawInt();
        if (to == bftTime) {
            // An integer means ms for a time target and a day number otherwise; it must fit the
            // range of the target field.
            if (i < 0 || i >= kMsPerDay) return false;
            dt = {0, int32_t(i)};
        } else {
            if (i < INT32_MIN || i > INT32_MAX) return false;
            dt = {int32_t(i), 0};
        }
        return true;
    }
    if (IsFloatType(t) || t == bftCurrency) {
        long double f = src.RawFloat();
        if (!std::isfinite(f)) return false;
        if (to == bftTime) {
            if (f < 0 || f >= kMsPerDay) return false;
            // For a time target, a float is read as ms and truncated to a whole ms.
            dt = {0, int32_t(f)};
            return true;
        }
        // Floor, not truncation, so -0.25 gives day -1 and fraction 0.75. The ms are clamped below
        // kMsPerDay so that rounding near the end of a day never yields a full day.
        long double day = std::floor(f);
        if (day < INT32_MIN || day > INT32_MAX) return false;
        long double ms = std::nearbyint((f - day) * kMsPerDay);
        dt = {int32_t(day), int32_t(std::min<long double>(ms, kMsPerDay - 1))};
        return true;
    }
    return false;
}

}  // namespace

bool ConvertValue(const TFVDVariant& src, TFVDBaseFieldType to, TFVDVariant& out) {
    TFVDBaseFieldType from = src.DataType();
    // A null gives a null of the target type; the same type gives a plain copy.
    if (src.IsNull() || from == to) {
        out = src;
        if (src.IsNull()) out.SetNull(to);
        return true;
    }
    switch (to) {
        // Every value with a text, raw bytes included, fits a narrow string. An empty text gives a
        // null.
        case bftChar: case bftVarchar: case bftClob: {
            std::string text;
            if (!AnsiTextOf(src, text)) return false;
            VariantAccess::SetBytes(out, to, std::move(text));
            return true;
        }
        case bftWideChar: case bftWideVarchar: case bftWideClob: {
            // Wide to wide copies the units as they are. Bytes and BLOB are refused for wide
            // targets, and other types pass through Windows-1252.
            if (IsWideStringType(from) || from == bftWideClob) {
                VariantAccess::SetWide(out, to, src.RawWide());
                return true;
            }
            std::string text;
            if (IsBytesType(from) || from == bftBlob || !AnsiTextOf(src, text)) return false;
            VariantAccess::SetWide(out, to, Cp1252::ToUtf16(text));
            return true;
        }
        case bftBytes: case bftVarBytes: case bftBlob:
            if (IsNarrowStringType(from) || from == bftClob || IsBytesType(from) || from == bftBlob) {
                VariantAccess::SetBytes(out, to, src.RawBytes());
                return true;
            }
            if (IsWideStringType(from) || from == bftWideClob) {
                const std::u16string& w = src.RawWide();
                std::string raw;
                // Each UTF-16 unit is stored low byte first, so u"A" gives the bytes 'A' and 0.
                for (char16_t c : w) {
                    raw += char(c & 0xFF);
                    raw += char(c >> 8);
                }
                VariantAccess::SetBytes(out, to, std::move(raw));
                return true;
            }
            return false;
        case bftSignedInt8: case bftSignedInt16: case bftSignedInt32: case bftSignedInt64:
        case bftUnsignedInt8: case bftUnsignedInt16: case bftUnsignedInt32: {
            int64_t i;
            if (IsTextual(from)) {
                std::string text;
                AnsiTextOf(src, text);
                // Text is parsed with 64-bit bounds for int64 and uint32, because the uint32
                // maximum exceeds INT32_MAX; other targets use 32-bit bounds. "300" for an int8
                // parses and is then refused below.
                bool wide = to == bftSignedInt64 || to == bftUnsignedInt32;
                if (!ParseIntegerText(text, wide ? INT64_MIN : INT32_MIN, wide ? INT64_MAX : INT32_MAX, i)) return false;
            } else if (!IntegerOf(src, i)) {
                return false;
            }
            // A value outside the target's range is refused rather than wrapped.
            if (i < IntegerTypeMin(to) || i > IntegerTypeMax(to)) return false;
            VariantAccess::SetInt(out, to, i);
            return true;
        }
        case bftSingle: case bftDouble: case bftExtended: {
            long double f;
            if (IsTextual(from)) {
                std::string text;
                AnsiTextOf(src, text);
                if (!ParseFloatText(text, f)) return false;
            } else if (!FloatOf(src, f)) {
                return false;
            }
            // SetFloat rounds the value to the target's precision, and to double for currency
            // below.
            VariantAccess::SetFloat(out, to, f);
            return true;
        }
        case bftCurrency: {
            long double f;
            if (IsTextual(from)) {
                std::string text;
                AnsiTextOf(src, text);
                double d;
                if (!ParseCurrencyText(text, d)) return false;
                f = d;
            } else if (!FloatOf(src, f)) {
                return false;
            }
            VariantAccess::SetFloat(out, to, f);
            return true;
        }
        case bftLogical: {
            if (IsTextual(from)) {
                std::string text;
                AnsiTextOf(src, text);
                std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
                // Only "1" or "true" in any case is true. Any other text, "yes" included, gives
                // False without failing.
                VariantAccess::SetInt(out, to, text == "1" || text == "TRUE");
                return true;
            }
            if (IsDateTimeType(from)) {
                // A date-time is true unless its day equals kEmptyDate; a number is true when
                // nonzero.
                VariantAccess::SetInt(out, to, src.RawDateTime().Date != kEmptyDate);
                return true;
            }
            long double f;
            if (!FloatOf(src, f)) return false;
            VariantAccess::SetInt(out, to, f != 0);
            return true;
        }
        case bftDate: case bftTime: case bftDateTime: {
            TFVDDateTime dt;
            if (!ToDateTimeForm(src, to, dt)) return false;
            VariantAccess::SetDateTime(out, to, dt);
            return true;
        }
        default:
            // Unsupported targets return false, and the caller decides whether to raise.
            return false;
    }
}

// The conversion writes to a separate value, so a failure raises CannotCast with both type names
// and leaves this value unchanged.
void TFVDVariant::Cast(TFVDBaseFieldType type) {
    if (type == FDataType) return;
    if (IsNull()) {
        SetNull(type);
        return;
    }
    TFVDVariant out;
    if (!ConvertValue(*this, type, out))
        throw EFVDException(native::CannotCast, BaseTypeName(FDataType), BaseTypeName(type));
    *this = std::move(out);
}

// Unlike Cast, a failed conversion never raises; it leaves a null of the new type.
void TFVDVariant::SetDataType(TFVDBaseFieldType type) {
    if (type == FDataType) return;
    TFVDVariant out;
    if (IsNull() || !ConvertValue(*this, type, out)) {
        SetNull(type);
        return;
    }
    *this = std::move(out);
}

}  // namespace fvd
