/*
 * Orders one key part of two index keys. Text and byte parts go through the locale collation, each
 * part read at its stored width, and every other type gets the binary comparer's result.
 */
#include "engine/access/values/CollatingKeyComparer.h"

#include "engine/access/values/Collation.h"
#include "engine/storage/records/FieldTypes.h"

#include <string>

namespace fvd {

namespace {

// Reads a stored wide value as UTF-16LE pairs up to the first zero unit. An odd last byte is
// dropped, so size 5 yields at most two units.
std::u16string WideValue(const uint8_t* p, size_t size) {
    std::u16string s;
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t c = char16_t(p[i] | (p[i + 1] << 8));
        if (!c) break;
        s += c;
    }
    return s;
}

}  // namespace

int TFVDCollatingKeyComparer::CompareValues(const TFVDKeyPart& part, const uint8_t* a, const uint8_t* b,
                                            size_t size) const {
    switch (part.DataType) {
        case bftChar: case bftVarchar: case bftBytes:
            // Byte parts are collated like 8-bit text but are never case-folded, whatever the
            // column says.
            return CompareAnsiText(std::string_view(reinterpret_cast<const char*>(a), size),
                                   std::string_view(reinterpret_cast<const char*>(b), size),
                                   part.CaseInsensitive && part.DataType != bftBytes);
        case bftWideChar: case bftWideVarchar:
            return CompareWideText(WideValue(a, size), WideValue(b, size), part.CaseInsensitive);
        default:
            return TFVDBinaryKeyComparer::Instance().CompareValues(part, a, b, size);
    }
}

const TFVDCollatingKeyComparer& TFVDCollatingKeyComparer::Instance() {
    static const TFVDCollatingKeyComparer instance;
    return instance;
}

}  // namespace fvd
