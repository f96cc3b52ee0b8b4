// Inside view of TFVDVariant for the files that implement it (conversion, comparison,
// arithmetic): stores a non-null value of a given type in its canonical form.
#pragma once

#include "engine/access/values/Variant.h"

namespace fvd {

class VariantAccess {
public:
    // Integers are narrowed to their type's width; logicals become 0 or 1.
    static void SetInt(TFVDVariant& v, TFVDBaseFieldType t, int64_t i);
    // Single and double (and currency) are rounded to their precision.
    static void SetFloat(TFVDVariant& v, TFVDBaseFieldType t, long double f);
    static void SetDateTime(TFVDVariant& v, TFVDBaseFieldType t, TFVDDateTime dt);
    // Strings: an empty text leaves a null of the type.
    static void SetBytes(TFVDVariant& v, TFVDBaseFieldType t, std::string s);
    static void SetWide(TFVDVariant& v, TFVDBaseFieldType t, std::u16string s);
};

// Integer range of each integer storage type.
int64_t IntegerTypeMin(TFVDBaseFieldType t);
int64_t IntegerTypeMax(TFVDBaseFieldType t);
// The value converted to type t; false when it cannot be (the caller raises).
bool ConvertValue(const TFVDVariant& src, TFVDBaseFieldType t, TFVDVariant& out);

}  // namespace fvd
