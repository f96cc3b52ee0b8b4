/*
 * Implements TFVDVariant, a value tagged with a storage type and a null flag, whose payload sits
 * in FInt, FFloat, FDateTime, FBytes or FWide according to that type. Three encodings meet here.
 * The record-buffer form is read by SetData and written by CopyDataToAddress at the width DataSize
 * gives. A stream form is built on the record-buffer form. Typed getters and setters convert
 * through Cast. Getters work on a converted copy and throw ValueIsNull for a null. Setters keep
 * the variant's own type when it has one, so a field's value stays in the field's type.
 */
#include "engine/access/values/Variant.h"

#include <cmath>
#include <cstring>

#include "engine/access/values/Cp1252.h"
#include "engine/access/values/VariantAccess.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Byte width of each fixed-size storage type; 0 for texts, bytes and blobs, whose size comes from
// their content, and for unknown types.
size_t FixedSize(TFVDBaseFieldType t) {
    switch (t) {
        case bftSignedInt8:
        case bftUnsignedInt8:
            return 1;
        case bftSignedInt16:
        case bftUnsignedInt16:
        case bftLogical:
            return 2;
        case bftSignedInt32:
        case bftUnsignedInt32:
        case bftSingle:
        case bftDate:
        case bftTime:
            return 4;
        case bftSignedInt64:
        case bftDouble:
        case bftCurrency:
        case bftDateTime:
            return 8;
        case bftExtended:
            return 10;
        default:
            return 0;
    }
}

// Converts a copy so the original keeps its type; a null source and a conversion that leaves the
// copy null both throw ValueIsNull.
TFVDVariant Converted(const TFVDVariant& v, TFVDBaseFieldType t) {
    if (v.IsNull()) throw EFVDException(native::ValueIsNull);
    TFVDVariant copy = v;
    copy.Cast(t);
    if (copy.IsNull()) throw EFVDException(native::ValueIsNull);
    return copy;
}

}  // namespace

TFVDVariant TFVDVariant::Ansi(std::string_view s) {
    TFVDVariant v;
    VariantAccess::SetBytes(v, bftVarchar, std::string(s));
    return v;
}

TFVDVariant TFVDVariant::Int32(int32_t i) {
    TFVDVariant v;
    VariantAccess::SetInt(v, bftSignedInt32, i);
    return v;
}

TFVDVariant TFVDVariant::Int64(int64_t i) {
    TFVDVariant v;
    VariantAccess::SetInt(v, bftSignedInt64, i);
    return v;
}

TFVDVariant TFVDVariant::Double(double d) {
    TFVDVariant v;
    VariantAccess::SetFloat(v, bftDouble, d);
    return v;
}

TFVDVariant TFVDVariant::Logical(bool b) {
    TFVDVariant v;
    // A boolean is held as the integer 1 or 0.
    VariantAccess::SetInt(v, bftLogical, b);
    return v;
}

TFVDVariant TFVDVariant::Date(int year, int month, int day) {
    TFVDVariant v;
    // The date part is the day number of the civil date, and the time part is 0.
    VariantAccess::SetDateTime(v, bftDate, {DayNumberFromCivil(year, month, day), 0});
    return v;
}

void TFVDVariant::SetNull(TFVDBaseFieldType type) {
    // Keeps the type and clears every payload, so no stale bytes, digits or dates remain under the
    // null.
    FDataType = type;
    FIsNull = true;
    FInt = 0;
    FFloat = 0;
    FDateTime = {};
    FBytes.clear();
    FWide.clear();
}

size_t TFVDVariant::StrLen() const {
    if (FIsNull) return 0;
    // Length in UTF-16 code units for wide texts and wide CLOBs, in bytes otherwise; a null counts
    // 0.
    return IsWideStringType(FDataType) || FDataType == bftWideClob ? FWide.size() : FBytes.size();
}

// Record-buffer encoding ----------------------------------------------------------------

void TFVDVariant::SetData(const void* buffer, size_t size, TFVDBaseFieldType type) {
    const char* p = static_cast<const char*>(buffer);
    // Narrow texts stop at the first zero byte or at size, so a buffer holding "AB", a zero and
    // "CD" gives "AB".
    if (IsNarrowStringType(type) || type == bftClob) {
        size_t n = 0;
        while (n < size && p[n]) ++n;
        VariantAccess::SetBytes(*this, type, std::string(p, n));
        return;
    }
    if (IsWideStringType(type) || type == bftWideClob) {
        std::u16string w;
        // Wide texts are read as little-endian pairs up to a zero unit; an odd last byte is
        // ignored.
        for (size_t i = 0; i + 1 < size; i += 2) {
            char16_t c = char16_t((unsigned char)p[i] | ((unsigned char)p[i + 1] << 8));
            if (!c) break;
            w += c;
        }
        VariantAccess::SetWide(*this, type, std::move(w));
        return;
    }
    if (IsBytesType(type) || type == bftBlob) {
        // Bytes and blobs take all size bytes, zeros included.
        VariantAccess::SetBytes(*this, type, std::string(p, size));
        return;
    }
    size_t need = FixedSize(type);
    // Only fixed-size types remain past this point. A buffer shorter than the width throws, and a
    // longer one is read from its start with the rest ignored.
    if (need == 0) throw EFVDException(native::UnknownDataType_30047, BaseTypeName(type));
    if (size < need) throw EFVDException(native::BufferSizeExceeded);
    switch (type) {
        case bftSignedInt8: {
            int8_t v;
            // memcpy reads in host byte order and puts no alignment demand on the record buffer.
            std::memcpy(&v, p, 1);
            VariantAccess::SetInt(*this, type, v);
            break;
        }
        case bftUnsignedInt8: {
            uint8_t v;
            std::memcpy(&v, p, 1);
            VariantAccess::SetInt(*this, type, v);
            break;
        }
        case bftSignedInt16: {
            int16_t v;
            std::memcpy(&v, p, 2);
            VariantAccess::SetInt(*this, type, v);
            break;
        }
        case bftUnsignedInt16: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            VariantAccess::SetInt(*this, type, v);
            break;
        }
        case bftLogical: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            // Any nonzero 16-bit value reads as true.
            VariantAccess::SetInt(*this, type, v != 0);
            break;
        }
        case bftSignedInt32: {
            int32_t v;
            std::memcpy(&v, p, 4);
            VariantAccess::SetInt(*this, type, v);
            break;
        }
        case bftUnsignedInt32: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            // The unsigned value widens into FInt without sign extension, so 4294967295 stays
            // positive.
            VariantAccess::SetInt(*this, type, v);
            break;
        }
        case bftSignedInt64: {
            int64_t v;
            std::memcpy(&v, p, 8);
            VariantAccess::SetInt(*this, type, v);
            break;
        }
        case bftSingle: {
            float v;
            std::memcpy(&v, p, 4);
            VariantAccess::SetFloat(*this, type, v);
            break;
        }
        case bftDouble:
        case bftCurrency: {
            double v;
            std::memcpy(&v, p, 8);
            VariantAccess::SetFloat(*this, type, v);
            break;
        }
        case bftExtended: {
            long double v = 0;
            std::memcpy(&v, p, 10);
            VariantAccess::SetFloat(*this, type, v);
            break;
        }
        case bftDate: {
            int32_t d;
            std::memcpy(&d, p, 4);
            // A date buffer holds only the day number and a time buffer only the milliseconds; the
            // other part is set to 0.
            VariantAccess::SetDateTime(*this, type, {d, 0});
            break;
        }
        case bftTime: {
            int32_t t;
            std::memcpy(&t, p, 4);
            VariantAccess::SetDateTime(*this, type, {0, t});
            break;
        }
        case bftDateTime: {
            // Eight bytes: the day number first, then the milliseconds.
            TFVDDateTime dt;
            std::memcpy(&dt.Date, p, 4);
            std::memcpy(&dt.Time, p + 4, 4);
            VariantAccess::SetDateTime(*this, type, dt);
            break;
        }
        default:
            break;
    }
}

size_t TFVDVariant::DataSize() const {
    if (FIsNull) return 0;
    // Texts count their zero terminator, so "AB" needs 3 bytes and u"AB" needs 6. Bytes and blobs
    // need exactly their length, and a null needs 0.
    if (IsNarrowStringType(FDataType) || FDataType == bftClob) return FBytes.size() + 1;
    if (IsWideStringType(FDataType) || FDataType == bftWideClob) return 2 * (FWide.size() + 1);
    if (IsBytesType(FDataType) || FDataType == bftBlob) return FBytes.size();
    return FixedSize(FDataType);
}

void TFVDVariant::CopyDataToAddress(void* address, size_t size) const {
    size_t need = DataSize();
    // The size check comes before the null test, so a null needs no room and leaves the buffer
    // untouched.
    if (need > size) throw EFVDException(native::BufferSizeExceeded);
    char* p = static_cast<char*>(address);
    if (FIsNull) return;
    if (IsNarrowStringType(FDataType) || FDataType == bftClob) {
        std::memcpy(p, FBytes.data(), FBytes.size());
        p[FBytes.size()] = 0;
    } else if (IsWideStringType(FDataType) || FDataType == bftWideClob) {
        // Writes each unit low byte first, then one zero unit as terminator, the layout SetData
        // reads back.
        for (size_t i = 0; i <= FWide.size(); ++i) {
            char16_t c = i < FWide.size() ? FWide[i] : 0;
            p[2 * i] = char(c & 0xFF);
            p[2 * i + 1] = char(c >> 8);
        }
    } else if (IsBytesType(FDataType) || FDataType == bftBlob) {
        std::memcpy(p, FBytes.data(), FBytes.size());
    } else {
        switch (FDataType) {
            case bftSignedInt8:
            case bftUnsignedInt8: {
                // Integers are written as the low bytes of FInt at the type's width.
                uint8_t v = uint8_t(FInt);
                std::memcpy(p, &v, 1);
                break;
            }
            case bftSignedInt16:
            case bftUnsignedInt16:
            case bftLogical: {
                uint16_t v = uint16_t(FInt);
                std::memcpy(p, &v, 2);
                break;
            }
            case bftSignedInt32:
            case bftUnsignedInt32: {
                uint32_t v = uint32_t(FInt);
                std::memcpy(p, &v, 4);
                break;
            }
            case bftSignedInt64:
                std::memcpy(p, &FInt, 8);
                break;
            case bftSingle: {
                float v = float(FFloat);
                std::memcpy(p, &v, 4);
                break;
            }
            case bftDouble:
            case bftCurrency: {
                double v = double(FFloat);
                std::memcpy(p, &v, 8);
                break;
            }
            case bftExtended:
                std::memcpy(p, &FFloat, 10);
                break;
            case bftDate:
                std::memcpy(p, &FDateTime.Date, 4);
                break;
            case bftTime:
                std::memcpy(p, &FDateTime.Time, 4);
                break;
            case bftDateTime:
                std::memcpy(p, &FDateTime.Date, 4);
                std::memcpy(p + 4, &FDateTime.Time, 4);
                break;
            default:
                // Reached only for types with no record-buffer form, such as bftUnknown.
                throw EFVDException(native::UnknownDataType_30047, BaseTypeName(FDataType));
        }
    }
}

std::string TFVDVariant::SaveToStream() const {
    std::string out;
    // Layout: one type byte and one null flag, then, for a non-null value, a 4-byte size in host
    // order and that many bytes of record-buffer data. An Int32 of 7 takes 10 bytes, and a null
    // takes 2.
    out += char(FDataType);
    out += char(FIsNull ? 1 : 0);
    if (!FIsNull) {
        int32_t size = int32_t(DataSize());
        out.append(reinterpret_cast<const char*>(&size), 4);
        std::string data(size_t(size), '\0');
        CopyDataToAddress(data.data(), data.size());
        out += data;
    }
    return out;
}

bool TFVDVariant::LoadFromStream(std::string_view bytes, size_t& pos) {
    // On any false return, neither pos nor the variant has changed.
    if (pos + 2 > bytes.size()) return false;
    auto type = TFVDBaseFieldType((unsigned char)bytes[pos]);
    bool isNull = bytes[pos + 1] != 0;
    if (isNull) {
        // A null keeps the type it was saved with.
        SetNull(type);
        pos += 2;
        return true;
    }
    if (pos + 6 > bytes.size()) return false;
    int32_t size;
    std::memcpy(&size, bytes.data() + pos + 2, 4);
    // A negative or overlong size is refused before any payload byte is read.
    if (size < 0 || pos + 6 + size_t(size) > bytes.size()) return false;
    TFVDVariant v;
    // Decoding into a fresh value means that an exception from SetData, such as a too-short buffer
    // for a fixed type, leaves this variant and pos as they were.
    v.SetData(bytes.data() + pos + 6, size_t(size), type);
    *this = std::move(v);
    pos += 6 + size_t(size);
    return true;
}

// Getters ------------------------------------------------------------------------------

int8_t TFVDVariant::AsShortint() const { return int8_t(Converted(*this, bftSignedInt8).FInt); }
// Each getter converts a copy through Converted, then narrows the stored payload to its C++ type.
int16_t TFVDVariant::AsSmallint() const { return int16_t(Converted(*this, bftSignedInt16).FInt); }
int32_t TFVDVariant::AsInteger() const { return int32_t(Converted(*this, bftSignedInt32).FInt); }
int64_t TFVDVariant::AsInt64() const { return Converted(*this, bftSignedInt64).FInt; }
uint8_t TFVDVariant::AsByte() const { return uint8_t(Converted(*this, bftUnsignedInt8).FInt); }
uint16_t TFVDVariant::AsWord() const { return uint16_t(Converted(*this, bftUnsignedInt16).FInt); }
uint32_t TFVDVariant::AsCardinal() const { return uint32_t(Converted(*this, bftUnsignedInt32).FInt); }
float TFVDVariant::AsSingle() const { return float(Converted(*this, bftSingle).FFloat); }
double TFVDVariant::AsDouble() const { return double(Converted(*this, bftDouble).FFloat); }
long double TFVDVariant::AsExtended() const { return Converted(*this, bftExtended).FFloat; }
double TFVDVariant::AsCurrency() const { return double(Converted(*this, bftCurrency).FFloat); }
bool TFVDVariant::AsBoolean() const { return Converted(*this, bftLogical).FInt != 0; }
int32_t TFVDVariant::AsFVDDate() const { return Converted(*this, bftDate).FDateTime.Date; }
int32_t TFVDVariant::AsFVDTime() const { return Converted(*this, bftTime).FDateTime.Time; }
TFVDDateTime TFVDVariant::AsFVDDateTime() const { return Converted(*this, bftDateTime).FDateTime; }
// Platform date numbers come from the engine date through PlatformFromDateTime; AsTTime divides
// the milliseconds by kMsPerDay, giving a fraction of a day.
double TFVDVariant::AsTDate() const { return PlatformFromDateTime({AsFVDDate(), 0}); }
double TFVDVariant::AsTTime() const { return double(AsFVDTime()) / kMsPerDay; }
double TFVDVariant::AsTDateTime() const { return PlatformFromDateTime(AsFVDDateTime()); }

// Null and empty texts read as the empty string, as an empty field does.
std::string TFVDVariant::AsAnsiString() const {
    // Unlike the numeric and date getters, this never throws for null; the conversion goes through
    // Cast on a copy.
    if (FIsNull) return "";
    TFVDVariant copy = *this;
    copy.Cast(bftVarchar);
    return copy.FBytes;
}

std::u16string TFVDVariant::AsWideString() const {
    if (FIsNull) return u"";
    TFVDVariant copy = *this;
    copy.Cast(bftWideVarchar);
    return copy.FWide;
}

// Setters ------------------------------------------------------------------------------

namespace {

// Stores v in target's own type when it has one, else in v's type.
void Store(TFVDVariant& target, TFVDVariant v) {
    // A variant with a type keeps it, so SetAsInteger(3) on a bftDouble variant stores 3 cast to
    // bftDouble, while an untyped variant takes bftSignedInt32.
    if (target.DataType() != bftUnknown) v.Cast(target.DataType());
    target = std::move(v);
}

TFVDVariant IntValue(TFVDBaseFieldType t, int64_t i) {
    TFVDVariant v;
    VariantAccess::SetInt(v, t, i);
    return v;
}

TFVDVariant FloatValue(TFVDBaseFieldType t, long double f) {
    TFVDVariant v;
    VariantAccess::SetFloat(v, t, f);
    return v;
}

TFVDVariant DateTimeValue(TFVDBaseFieldType t, TFVDDateTime dt) {
    TFVDVariant v;
    VariantAccess::SetDateTime(v, t, dt);
    return v;
}

}  // namespace

// Each setter builds a value of its own type and hands it to Store, which converts it to the
// variant's existing type.
void TFVDVariant::SetAsShortint(int8_t v) { Store(*this, IntValue(bftSignedInt8, v)); }
void TFVDVariant::SetAsSmallint(int16_t v) { Store(*this, IntValue(bftSignedInt16, v)); }
void TFVDVariant::SetAsInteger(int32_t v) { Store(*this, IntValue(bftSignedInt32, v)); }
void TFVDVariant::SetAsInt64(int64_t v) { Store(*this, IntValue(bftSignedInt64, v)); }
void TFVDVariant::SetAsByte(uint8_t v) { Store(*this, IntValue(bftUnsignedInt8, v)); }
void TFVDVariant::SetAsWord(uint16_t v) { Store(*this, IntValue(bftUnsignedInt16, v)); }
void TFVDVariant::SetAsCardinal(uint32_t v) { Store(*this, IntValue(bftUnsignedInt32, v)); }
void TFVDVariant::SetAsBoolean(bool v) { Store(*this, IntValue(bftLogical, v)); }
void TFVDVariant::SetAsSingle(float v) { Store(*this, FloatValue(bftSingle, v)); }
void TFVDVariant::SetAsDouble(double v) { Store(*this, FloatValue(bftDouble, v)); }
void TFVDVariant::SetAsExtended(long double v) { Store(*this, FloatValue(bftExtended, v)); }
void TFVDVariant::SetAsCurrency(double v) { Store(*this, FloatValue(bftCurrency, v)); }
void TFVDVariant::SetAsFVDDate(int32_t d) { Store(*this, DateTimeValue(bftDate, {d, 0})); }
void TFVDVariant::SetAsFVDTime(int32_t ms) { Store(*this, DateTimeValue(bftTime, {0, ms})); }
void TFVDVariant::SetAsFVDDateTime(TFVDDateTime dt) { Store(*this, DateTimeValue(bftDateTime, dt)); }
namespace {

// A platform date number outside the day numbers cannot be a date.
TFVDDateTime CheckedDateTime(double x, TFVDBaseFieldType target) {
    // The negated test also throws for NaN, since any comparison with NaN is false, and for
    // infinities; the bound keeps the magnitude plus kDayNumberOf18991230 under the int32 maximum.
    if (!(std::fabs(x) < 2147483647.0 - kDayNumberOf18991230))
        throw EFVDException(native::CannotCast, BaseTypeName(bftDouble), BaseTypeName(target));
    return DateTimeFromPlatform(x);
}

}  // namespace

// Only the date part of x is kept here, and only the time part in SetAsTTime.
void TFVDVariant::SetAsTDate(double x) { SetAsFVDDate(CheckedDateTime(x, bftDate).Date); }
void TFVDVariant::SetAsTTime(double x) { SetAsFVDTime(CheckedDateTime(x, bftTime).Time); }
void TFVDVariant::SetAsTDateTime(double x) { SetAsFVDDateTime(CheckedDateTime(x, bftDateTime)); }

void TFVDVariant::SetAsAnsiString(std::string_view s) {
    TFVDVariant v;
    VariantAccess::SetBytes(v, bftVarchar, std::string(s));
    if (v.IsNull()) {  // an empty text is a null of the value's type
        // An untyped variant becomes a null varchar; a typed one, say bftSignedInt32, keeps that
        // type and only turns null.
        SetNull(FDataType == bftUnknown ? bftVarchar : FDataType);
        return;
    }
    // A non-empty text is cast to the variant's type, so "42" given to an integer variant goes
    // through Cast from bftVarchar.
    Store(*this, std::move(v));
}

void TFVDVariant::SetAsWideString(std::u16string_view s) {
    TFVDVariant v;
    VariantAccess::SetWide(v, bftWideVarchar, std::u16string(s));
    if (v.IsNull()) {
        // The same rule applies, with a wide varchar as the type of an untyped variant.
        SetNull(FDataType == bftUnknown ? bftWideVarchar : FDataType);
        return;
    }
    Store(*this, std::move(v));
}

}  // namespace fvd
