/*
 * Orders the values of index key parts. CompareKeyPart reads each part's null marker, passes the
 * non-null values to a TFVDKeyValueComparer, reduces the result to -1, 0 or 1 and then applies
 * Descending. The binary comparer here picks a comparison by the part's base type number. Text is
 * compared up to the first zero byte. Each fixed-size type first checks that the value area holds
 * enough bytes.
 */
#include "engine/storage/btree/KeyCompare.h"

#include <cmath>
#include <cstring>

#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Base field type numbers as records store them.
enum : uint8_t {
    kChar = 1, kWideChar = 2, kVarchar = 3, kWideVarchar = 4,
    kInt8 = 5, kInt16 = 6, kInt32 = 7, kInt64 = 8,
    kUInt8 = 9, kUInt16 = 10, kUInt32 = 11,
    kSingle = 12, kDouble = 13, kExtended = 14,
    kDate = 15, kTime = 16, kDateTime = 17,
    kBlob = 18, kClob = 19, kWideClob = 20,
    kLogical = 21, kCurrency = 22, kBytes = 23, kVarBytes = 24,
};

template <typename T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
int Sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Doubles compare numerically; a NaN (never written by the engine) sorts after numbers
// so that the order stays total.
int CompareDoubles(double a, double b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    // int(na) - int(nb) is 1 when only a is NaN and 0 when both are, so NaNs sit together after
    // every number.
    if (na || nb) return int(na) - int(nb);
    return Sign(a, b);
}

// The 80-bit x87 format, read without relying on long double being that format.
double ExtendedToDouble(const uint8_t* p) {
    uint64_t mantissa = Load<uint64_t>(p);
    uint16_t se = Load<uint16_t>(p + 8);
    int exponent = se & 0x7FFF;
    // The x87 mantissa keeps its integer bit at bit 63, so value = mantissa * 2^(exponent - 16383
    // - 63); for 1.0 the mantissa is 2^63 and the exponent 16383, giving 2^0.
    double v = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return (se & 0x8000) ? -v : v;
}

int CompareAnsi(const uint8_t* a, const uint8_t* b, size_t size, bool caseInsensitive) {
    for (size_t i = 0; i < size; ++i) {
        uint8_t ca = a[i], cb = b[i];
        if (caseInsensitive) { ca = Cp1252ToLower(ca); cb = Cp1252ToLower(cb); }
        if (ca != cb) return ca < cb ? -1 : 1;
        // The bytes are equal at this point, so a zero ends both strings together and any bytes
        // after it are not compared.
        if (ca == 0) return 0;
    }
    return 0;
}

// Latin letters of the first 256 code points; other wide characters are left as they are.
uint16_t WideToLower(uint16_t c) {
    // The range 0xC0–0xDE holds the Latin-1 capitals except 0xD7, the multiplication sign; adding
    // 32 gives the lower-case letter.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return uint16_t(c + 32);
    return c;
}

int CompareWide(const uint8_t* a, const uint8_t* b, size_t size, bool caseInsensitive) {
    // Units are 2 bytes wide, so an odd last byte of the area is never compared.
    for (size_t i = 0; i + 1 < size; i += 2) {
        uint16_t ca = Load<uint16_t>(a + i), cb = Load<uint16_t>(b + i);
        if (caseInsensitive) {
            ca = WideToLower(ca);
            cb = WideToLower(cb);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

}  // namespace

uint8_t Cp1252ToLower(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return uint8_t(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return uint8_t(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;  // Š
    case 0x8C: return 0x9C;  // Œ
    case 0x8E: return 0x9E;  // Ž
    case 0x9F: return 0xFF;  // Ÿ
    default: return c;
    }
}

std::string BaseFieldTypeName(int dataType) {
    static const char* const names[] = {
        "bftUnknown", "bftChar", "bftWideChar", "bftVarchar", "bftWideVarchar", "bftSignedInt8",
        "bftSignedInt16", "bftSignedInt32", "bftSignedInt64", "bftUnsignedInt8", "bftUnsignedInt16",
        "bftUnsignedInt32", "bftSingle", "bftDouble", "bftExtended", "bftDate", "bftTime",
        "bftDateTime", "bftBlob", "bftClob", "bftWideClob", "bftLogical", "bftCurrency", "bftBytes",
        "bftVarBytes"};
    // The array position equals the type number, so names[7] is "bftSignedInt32"; numbers outside
    // the table come back as decimal text.
    if (dataType >= 0 && dataType < int(sizeof names / sizeof names[0])) return names[dataType];
    return std::to_string(dataType);
}

int TFVDBinaryKeyComparer::CompareValues(const TFVDKeyPart& part, const uint8_t* a, const uint8_t* b,
                                         size_t size) const {
    // A value area too small for a fixed-size type raises the same error as an unknown type.
    auto need = [&](size_t n) {
        if (size < n) throw EFVDException(native::UnknownDataType_30047, BaseFieldTypeName(part.DataType));
    };
    switch (part.DataType) {
    case kChar: case kVarchar: case kBytes:
        // Byte strings are never case-folded, even on a part marked CaseInsensitive.
        return CompareAnsi(a, b, size, part.CaseInsensitive && part.DataType != kBytes);
    case kWideChar: case kWideVarchar:
        return CompareWide(a, b, size, part.CaseInsensitive);
    case kInt8: need(1); return Sign(Load<int8_t>(a), Load<int8_t>(b));
    case kInt16: need(2); return Sign(Load<int16_t>(a), Load<int16_t>(b));
    case kInt32: case kDate: case kTime: need(4); return Sign(Load<int32_t>(a), Load<int32_t>(b));
    case kInt64: need(8); return Sign(Load<int64_t>(a), Load<int64_t>(b));
    case kUInt8: need(1); return Sign(a[0], b[0]);
    case kUInt16: need(2); return Sign(Load<uint16_t>(a), Load<uint16_t>(b));
    case kUInt32: need(4); return Sign(Load<uint32_t>(a), Load<uint32_t>(b));
    case kSingle: need(4); return CompareDoubles(Load<float>(a), Load<float>(b));
    case kDouble: case kCurrency: need(8); return CompareDoubles(Load<double>(a), Load<double>(b));
    case kExtended: need(10); return CompareDoubles(ExtendedToDouble(a), ExtendedToDouble(b));
    case kDateTime: {
        need(8);
        int c = Sign(Load<int32_t>(a), Load<int32_t>(b));
        // The two int32 halves are compared in order; the second decides only when the first ties.
        return c != 0 ? c : Sign(Load<int32_t>(a + 4), Load<int32_t>(b + 4));
    }
    // Any nonzero word counts as true, so false sorts before true.
    case kLogical: need(2); return Sign(Load<uint16_t>(a) != 0, Load<uint16_t>(b) != 0);
    default:
        throw EFVDException(native::UnknownDataType_30047, BaseFieldTypeName(part.DataType));
    }
}

const TFVDBinaryKeyComparer& TFVDBinaryKeyComparer::Instance() {
    // A function-local static is built once, even when several threads call Instance at once.
    static const TFVDBinaryKeyComparer instance;
    return instance;
}

int CompareKeyPart(const TFVDKeyValueComparer& comparer, const TFVDKeyPart& part, const uint8_t* a,
                   const uint8_t* b, bool full) {
    bool aNull = a[0] != 0, bNull = b[0] != 0;
    int c;
    // b null and a not gives -1 - 0 = ... rather: a null and b not gives 0 - 1 = -1, so nulls sort
    // first; two nulls give 0.
    if (aNull || bNull) c = int(bNull) - int(aNull);  // null first
    else c = comparer.CompareValues(part, a + 1, b + 1, part.ValueSize(full));
    // Clamping first keeps the Descending negation well defined for any magnitude a comparer
    // returns, INT_MIN included.
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return part.Descending ? -c : c;
}

}  // namespace fvd
