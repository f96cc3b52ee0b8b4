// Arithmetic on engine values: the left operand is updated in place, in the common type.
#include "engine/access/values/VariantAccess.h"
#include "engine/storage/base/FVDException.h"

#include <cmath>

namespace fvd {

namespace {

enum class Op { Add, Sub, Mul, Div };

// Maps an operator to the symbol shown in the error raised for it; Div falls to the default
// branch.
const char* OpName(Op op) {
    switch (op) {
        case Op::Add: return "+";
        case Op::Sub: return "-";
        case Op::Mul: return "*";
        default: return "/";
    }
}

// Raises error 30132 with the operator symbol, for operand types or operators the arithmetic does
// not support.
[[noreturn]] void NotNumeric(Op op) { throw EFVDException(native::NonNumericOperand_30132, OpName(op)); }

[[noreturn]] void DivisionError(const char* what) { throw EFVDException(native::DivisionFailed, what); }

// Works on the full 64-bit values; the narrowing happens later in SetInt. For example, int8 127 +
// 1 gives 128 here, and SetInt keeps its low byte as -128.
int64_t IntegerOp(Op op, int64_t a, int64_t b) {
    // Wrapping in the type's width is done by the caller; unsigned arithmetic avoids overflow traps.
    uint64_t ua = uint64_t(a), ub = uint64_t(b);
    switch (op) {
        case Op::Add: return int64_t(ua + ub);
        case Op::Sub: return int64_t(ua - ub);
        case Op::Mul: return int64_t(ua * ub);
        default:
            if (b == 0) DivisionError("Division by zero");
            // INT64_MIN / -1 would be 2^63, which int64 cannot hold.
            if (a == INT64_MIN && b == -1) DivisionError("Integer overflow");
            return a / b;  // truncates toward zero
    }
}

long double FloatOp(Op op, long double a, long double b) {
    switch (op) {
        case Op::Add: return a + b;
        case Op::Sub: return a - b;
        case Op::Mul: return a * b;
        default:
            // The check b == 0 also matches -0.0, so no infinity or NaN is produced.
            if (b == 0) DivisionError("Floating point division by zero");
            return a / b;
    }
}

// Carries whole days out of ms and keeps ms in [0, kMsPerDay). For days 5 and ms -1000, the
// division carries 0 because it truncates toward zero. The remainder is -1000, which becomes
// kMsPerDay - 1000 with days 4.
TFVDDateTime Normalised(int64_t days, int64_t ms) {
    days += ms / kMsPerDay;
    ms %= kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    return {int32_t(days), int32_t(ms)};
}

// Null rules: Add with a null right leaves left as it is. A null left takes a string right and
// otherwise stays null. Every other operator with a null side leaves a null of the common type, or
// of left's own type when the types are incompatible.
void Apply(TFVDVariant& left, const TFVDVariant& right, Op op) {
    if (op == Op::Add) {
        if (right.IsNull()) return;
        if (left.IsNull()) {
            if (right.IsStringDataType()) left = right;
            return;
        }
    } else if (left.IsNull() || right.IsNull()) {
        TFVDBaseFieldType common = CommonDataType(left.DataType(), right.DataType(), false);
        left.SetNull(common == bftUnknown ? left.DataType() : common);
        return;
    }
    TFVDBaseFieldType t = CommonDataType(left.DataType(), right.DataType(), false);
    if (t == bftUnknown) NotNumeric(op);
    // Both operands are cast on copies, so a CannotCast thrown here leaves left untouched.
    TFVDVariant a = left, b = right;
    a.Cast(t);
    b.Cast(t);
    // Both copies now share type t, so the recursive call takes only the null branch and cannot
    // recurse again.
    if (a.IsNull() || b.IsNull()) {  // a date with no text, for instance
        Apply(a, b, op);
        left = std::move(a);
        return;
    }
    TFVDVariant out;
    if (IsNarrowStringType(t) || t == bftClob) {
        if (op != Op::Add) NotNumeric(op);
        VariantAccess::SetBytes(out, t, a.RawBytes() + b.RawBytes());
    } else if (IsWideStringType(t) || t == bftWideClob) {
        if (op != Op::Add) NotNumeric(op);
        VariantAccess::SetWide(out, t, a.RawWide() + b.RawWide());
    } else if (IsIntegerType(t)) {
        // SetInt wraps the 64-bit result into t's width.
        VariantAccess::SetInt(out, t, IntegerOp(op, a.RawInt(), b.RawInt()));
    } else if (IsFloatType(t) || t == bftCurrency) {
        VariantAccess::SetFloat(out, t, FloatOp(op, a.RawFloat(), b.RawFloat()));
    } else if (t == bftLogical) {
        if (op != Op::Add) NotNumeric(op);
        // Adding logicals is an OR: True + False gives True.
        VariantAccess::SetInt(out, t, a.RawInt() || b.RawInt());
    } else if (IsDateTimeType(t)) {
        if (op != Op::Add && op != Op::Sub) NotNumeric(op);
        int64_t sign = op == Op::Add ? 1 : -1;
        TFVDDateTime x = a.RawDateTime(), y = b.RawDateTime();
        // A time of day added to a date-time moves it by that time, not from 1899.
        if (left.DataType() == bftTime) x.Date = 0;
        if (right.DataType() == bftTime) y.Date = 0;
        // Date minus date gives the difference in days, stored as a date. Day 45000 - day 44990
        // gives day 10.
        if (t == bftDate) {
            VariantAccess::SetDateTime(out, t, {int32_t(int64_t(x.Date) + sign * y.Date), 0});
        } else if (t == bftTime) {
            // A time wraps around midnight and drops any carried day. 23:00 + 02:00 gives 01:00.
            VariantAccess::SetDateTime(out, t, {0, Normalised(0, int64_t(x.Time) + sign * y.Time).Time});
        } else {
            // A date-time carries an ms overflow or underflow into its day number.
            VariantAccess::SetDateTime(out, t, Normalised(int64_t(x.Date) + sign * y.Date, int64_t(x.Time) + sign * y.Time));
        }
    } else {
        NotNumeric(op);
    }
    left = std::move(out);
}

}  // namespace

void TFVDVariant::Add(const TFVDVariant& b) { Apply(*this, b, Op::Add); }
void TFVDVariant::Sub(const TFVDVariant& b) { Apply(*this, b, Op::Sub); }
void TFVDVariant::Mul(const TFVDVariant& b) { Apply(*this, b, Op::Mul); }
void TFVDVariant::Division(const TFVDVariant& b) { Apply(*this, b, Op::Div); }

// A non-numeric type raises even when the value is null. A numeric null stays null.
void TFVDVariant::InvertValue() {
    if (!IsNumericType(FDataType)) throw EFVDException(native::CannotNegateNonNumeric, BaseTypeName(FDataType));
    if (IsNull()) return;
    // Negation goes through unsigned arithmetic, so the minimum stays itself after narrowing. int8
    // -128 becomes 128, which SetInt narrows back to -128.
    if (IsIntegerType(FDataType)) VariantAccess::SetInt(*this, FDataType, int64_t(0 - uint64_t(FInt)));
    else VariantAccess::SetFloat(*this, FDataType, -FFloat);
}

}  // namespace fvd
