// Common type of two operands and the comparison of engine values.
#include "engine/access/values/Collation.h"
#include "engine/access/values/VariantAccess.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Rows and columns: I8 I16 I32 I64 U8 U16 U32 (L only as a column).
int IntegerIndex(TFVDBaseFieldType t) {
    switch (t) {
        case bftSignedInt8: return 0;
        case bftSignedInt16: return 1;
        case bftSignedInt32: return 2;
        case bftSignedInt64: return 3;
        case bftUnsignedInt8: return 4;
        case bftUnsignedInt16: return 5;
        case bftUnsignedInt32: return 6;
        case bftLogical: return 7;
        default: return -1;
    }
}

constexpr TFVDBaseFieldType I8 = bftSignedInt8, I16 = bftSignedInt16, I32 = bftSignedInt32, I64 = bftSignedInt64,
                            U8 = bftUnsignedInt8, U16 = bftUnsignedInt16, U32 = bftUnsignedInt32;

// Rows are the first operand's type and columns the second's, so operand order can matter: I8 with
// U32 reads row 0, column 6 and gives U32, while U32 with I8 reads row 6, column 0 and gives I64.
// Column 7 (logical) always gives the row's own type.
const TFVDBaseFieldType kIntegerCommon[7][8] = {
    {I8, I16, I32, I64, I16, U16, U32, I8},
    {I16, I16, I32, I64, I16, U16, U32, I16},
    {I32, I32, I32, I64, I32, I32, I64, I32},
    {I64, I64, I64, I64, I64, I64, I64, I64},
    {I16, I16, I32, I64, U8, U16, U32, U8},
    {I32, I32, I32, I64, U16, U16, U32, U16},
    {I64, I64, I64, I64, U32, U32, U32, U32},
};

bool IsVarying(TFVDBaseFieldType t) { return t == bftVarchar || t == bftWideVarchar; }

// Ranks Single, Double and Extended as 1, 2 and 3 and every other type as 0; WiderFloat keeps the
// first operand on a tie.
int FloatRank(TFVDBaseFieldType t) { return t == bftSingle ? 1 : t == bftDouble ? 2 : t == bftExtended ? 3 : 0; }

TFVDBaseFieldType WiderFloat(TFVDBaseFieldType a, TFVDBaseFieldType b) { return FloatRank(a) >= FloatRank(b) ? a : b; }

// Common type when a is a character type. Another character type gives a character result that is
// wide if either side is wide and varying if either side is varying: Char with Varchar gives
// Varchar, and Char with WideChar gives WideChar. Numbers, logicals and narrow CLOBs keep a, a
// date type wins only when comparing, and a wide CLOB turns a narrow a into WideVarchar.
TFVDBaseFieldType StringWith(TFVDBaseFieldType a, TFVDBaseFieldType b, bool comparing) {
    if (IsNarrowStringType(b)) {
        if (IsWideStringType(a)) return IsVarying(a) || IsVarying(b) ? bftWideVarchar : bftWideChar;
        return IsVarying(a) || IsVarying(b) ? bftVarchar : bftChar;
    }
    if (IsWideStringType(b)) return IsVarying(a) || IsVarying(b) ? bftWideVarchar : bftWideChar;
    if (IsNumericType(b) || b == bftLogical) return a;
    if (IsDateTimeType(b)) return comparing ? b : a;
    if (b == bftClob) return a;
    if (b == bftWideClob) return IsWideStringType(a) ? a : bftWideVarchar;
    return bftUnknown;
}

// Common type when a is a date type. Two different date kinds meet at DateTime, and numbers keep
// the date. Text keeps the date when comparing and becomes the text type otherwise, matching
// StringWith.
TFVDBaseFieldType DateWith(TFVDBaseFieldType a, TFVDBaseFieldType b, bool comparing) {
    if (IsDateTimeType(b)) {
        if (a == b) return a;
        return bftDateTime;  // date with time or date-time, time with date-time
    }
    if (IsNumericType(b)) return a;
    if (IsStringType(b) || b == bftClob || b == bftWideClob) return comparing ? a : b;
    return bftUnknown;
}

}  // namespace

// a's category is tried first, and the numeric branches are reached only once neither side is
// text, CLOB or date. comparing is only forwarded to the text and date helpers. Unknown means the
// pair has no common type, and Compare then throws.
TFVDBaseFieldType CommonDataType(TFVDBaseFieldType a, TFVDBaseFieldType b, bool comparing) {
    if (IsStringType(a)) return StringWith(a, b, comparing);
    if (a == bftClob) {
        if (IsNarrowStringType(b)) return b;
        // Two narrow CLOBs meet at Varchar rather than at the CLOB type.
        if (b == bftClob) return bftVarchar;
        if (IsWideStringType(b) || b == bftWideClob) return bftWideVarchar;
        if (IsNumericType(b) || b == bftLogical) return bftVarchar;
        return bftUnknown;
    }
    if (a == bftWideClob) {
        if (IsStringType(b) || b == bftClob || b == bftWideClob) return bftWideVarchar;
        if (IsNumericType(b) || b == bftLogical) return bftWideVarchar;
        return bftUnknown;
    }
    if (IsDateTimeType(a)) return DateWith(a, b, comparing);
    // Here a is a number, logical, bytes or another type and b is text. The helper is called with
    // the operands swapped so that its first argument is the text side.
    if (IsStringType(b) || b == bftClob || b == bftWideClob) return StringWith(b, a, comparing);
    if (IsIntegerType(a)) {
        int i = IntegerIndex(a), j = IntegerIndex(b);
        // Column 7 is accepted here, so an integer met with a logical keeps the integer type.
        if (j >= 0) return kIntegerCommon[i][j];
        if (IsFloatType(b)) return b;
        if (b == bftCurrency) return bftCurrency;
        if (IsDateTimeType(b)) return b;
        return bftUnknown;
    }
    if (IsFloatType(a)) {
        if (IsIntegerType(b) || b == bftLogical || b == bftCurrency) return a;
        if (IsFloatType(b)) return WiderFloat(a, b);
        if (IsDateTimeType(b)) return b;
        return bftUnknown;
    }
    if (a == bftCurrency) {
        if (IsIntegerType(b) || b == bftLogical || b == bftCurrency) return bftCurrency;
        if (IsFloatType(b)) return b;
        if (IsDateTimeType(b)) return b;
        return bftUnknown;
    }
    if (a == bftLogical) {
        if (b == bftLogical) return bftLogical;
        // A logical met with a number takes the number's type.
        if (IsNumericType(b)) return b;
        return bftUnknown;
    }
    // Two byte types share VarBytes if either side is varying, otherwise Bytes.
    if (IsBytesType(a) && IsBytesType(b)) return a == bftVarBytes || b == bftVarBytes ? bftVarBytes : bftBytes;
    return bftUnknown;
}

namespace {

template <typename T>
TFVDCompareResult Order(T a, T b) {
    // Only operator< is used, so the type needs no operator==.
    return a < b ? cmprLower : (b < a ? cmprGreater : cmprEqual);
}

TFVDCompareResult FromSign(int s) { return s < 0 ? cmprLower : (s > 0 ? cmprGreater : cmprEqual); }

// Both values already have a's type. partial cuts the left text to the right's length first, so
// "abcdef" against "abc" compares "abc" with "abc" and gives equal, while a shorter left stays as
// it is.
TFVDCompareResult CompareSameType(const TFVDVariant& a, const TFVDVariant& b, bool partial, bool ci) {
    TFVDBaseFieldType t = a.DataType();
    if (IsNarrowStringType(t) || IsBytesType(t) || t == bftClob) {
        std::string_view left = a.RawBytes(), right = b.RawBytes();
        if (partial && left.size() > right.size()) left = left.substr(0, right.size());
        return FromSign(CompareAnsiText(left, right, ci));
    }
    if (IsWideStringType(t) || t == bftWideClob) {
        std::u16string_view left = a.RawWide(), right = b.RawWide();
        if (partial && left.size() > right.size()) left = left.substr(0, right.size());
        return FromSign(CompareWideText(left, right, ci));
    }
    if (IsIntegerType(t) || t == bftLogical) return Order(a.RawInt(), b.RawInt());
    // Currency is read through RawFloat, so it is ordered as a floating value.
    if (IsFloatType(t) || t == bftCurrency) return Order(a.RawFloat(), b.RawFloat());
    if (t == bftDate) return Order(a.RawDateTime().Date, b.RawDateTime().Date);
    if (t == bftTime) return Order(a.RawDateTime().Time, b.RawDateTime().Time);
    // The date part decides first, and the time part is read only when the dates are equal.
    if (t == bftDateTime) {
        TFVDCompareResult r = Order(a.RawDateTime().Date, b.RawDateTime().Date);
        return r != cmprEqual ? r : Order(a.RawDateTime().Time, b.RawDateTime().Time);
    }
    throw EFVDException(native::UnknownDataType_30047, BaseTypeName(t));
}

}  // namespace

TFVDCompareResult TFVDVariant::Compare(const TFVDVariant& b, bool threeValued, bool partial, bool caseInsensitive) const {
    // Without threeValued, null sorts below every value and two nulls are equal. With it, the
    // result names which side is null.
    if (IsNull() || b.IsNull()) {
        if (IsNull() && b.IsNull()) return threeValued ? cmprBothNull : cmprEqual;
        if (IsNull()) return threeValued ? cmprLeftNull : cmprLower;
        return threeValued ? cmprRightNull : cmprGreater;
    }
    if (FDataType == b.FDataType) return CompareSameType(*this, b, partial, caseInsensitive);
    // Operands of different types are cast to the type chosen in comparing mode; for example, Char
    // against Date compares as Date.
    TFVDBaseFieldType common = CommonDataType(FDataType, b.FDataType, true);
    if (common == bftUnknown)
        throw EFVDException(native::CannotCompareIncompatibleTypes, BaseTypeName(FDataType), BaseTypeName(b.FDataType));
    TFVDVariant left, right;
    const TFVDVariant* l = this;
    const TFVDVariant* r = &b;
    // Only an operand whose type differs is copied and cast; the other is compared in place
    // through its pointer.
    if (FDataType != common) {
        left = *this;
        left.Cast(common);
        l = &left;
    }
    if (b.FDataType != common) {
        right = b;
        right.Cast(common);
        r = &right;
    }
    // A text that became empty on the way (an empty date) is null now.
    if (l->IsNull() || r->IsNull()) return l->Compare(*r, threeValued, partial, caseInsensitive);
    return CompareSameType(*l, *r, partial, caseInsensitive);
}

}  // namespace fvd
