/*
 * Evaluates comparison and boolean nodes on the current row. Each node rewrites its own Value in
 * place through SetLogical. Results pass between nodes as -1, 0 or 1 through LogicalOf, so NOT,
 * AND, OR and the truth tests carry null (unknown) along instead of treating it as false.
 * Comparisons leave the handling of nulls and ordering to TFVDVariant::Compare, and LIKE widens
 * both sides to UTF-16 before matching.
 */
#include "engine/access/expressions/ExprLogic.h"

#include "engine/access/values/Collation.h"
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/LikeMatcher.h"
#include "engine/access/values/VariantAccess.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Any negative value stores a logical null; 0 stores false and any positive value stores true.
void SetLogical(TFVDVariant& v, int logical) {
    if (logical < 0) v.SetNull(bftLogical);
    else VariantAccess::SetInt(v, bftLogical, logical != 0);  // in place: evaluated per record
}

// Maps a three-way result onto the operator. doNE holds only for lower or greater, and any other
// result makes every operator false; a non-comparison operator throws.
bool Holds(TFVDDataOperator op, TFVDCompareResult r) {
    switch (op) {
        case doEQ: return r == cmprEqual;
        case doNE: return r == cmprLower || r == cmprGreater;
        case doGT: return r == cmprGreater;
        case doLT: return r == cmprLower;
        case doGE: return r == cmprEqual || r == cmprGreater;
        case doLE: return r == cmprEqual || r == cmprLower;
        default:
            throw EFVDException(native::UnknownOperator_30117, OperatorName(op));
    }
}

// Narrow text is read as code page 1252 and widened, so narrow and wide operands match on the same
// characters; null gives an empty string.
std::u16string WideText(const TFVDVariant& v) {
    if (v.IsNull()) return u"";
    if (IsWideStringType(v.DataType()) || v.DataType() == bftWideClob) return v.RawWide();
    return Cp1252::ToUtf16(v.RawBytes());
}

bool IsNarrowText(TFVDBaseFieldType t) { return IsNarrowStringType(t) || t == bftClob; }

bool IsText(TFVDBaseFieldType t) { return IsStringType(t) || t == bftClob || t == bftWideClob; }

}  // namespace

int LogicalOf(const TFVDVariant& v) {
    if (v.IsNull()) return -1;
    if (v.DataType() == bftLogical) return v.RawInt() != 0;
    return v.AsBoolean() ? 1 : 0;
}

TFVDExprNodeComparison::TFVDExprNodeComparison(TFVDDataOperator op, TFVDExprNodePtr left, TFVDExprNodePtr right,
                                               bool threeValued)
    : F3ValueLogic(threeValued) {
    Operator = op;
    Add(std::move(left));
    Add(std::move(right));
}

const TFVDVariant& TFVDExprNodeComparison::GetDataValue() {
    const TFVDVariant& a = Child(0)->GetDataValue();
    const TFVDVariant& b = Child(1)->GetDataValue();
    // Texts tested for (in)equality, the usual filter, need no order.
    if ((Operator == doEQ || Operator == doNE) && !FPartialKey && !a.IsNull() && !b.IsNull() &&
        IsNarrowText(a.DataType()) && IsNarrowText(b.DataType())) {
        // Both sides are non-null narrow texts here, so the bytes are compared directly under
        // FCaseInsensitive; every other case goes through Compare.
        bool equal = AnsiTextEquals(a.RawBytes(), b.RawBytes(), FCaseInsensitive);
        SetLogical(Value, Operator == doEQ ? equal : !equal);
        return Value;
    }
    // Compare gets the node's three-valued, partial-key and case flags and decides how nulls
    // compare, so this node always stores true or false, never null.
    TFVDCompareResult r = a.Compare(b, F3ValueLogic, FPartialKey, FCaseInsensitive);
    SetLogical(Value, Holds(Operator, r));
    return Value;
}

const TFVDVariant& TFVDExprNodeBoolean::GetDataValue() {
    switch (Operator) {
        case doNOT: {
            int v = LogicalOf(Child(0)->GetDataValue());
            SetLogical(Value, v < 0 ? -1 : !v);
            break;
        }
        case doAND: {
            int result = 1;
            for (auto& c : Children) {
                // Index-answered parts are skipped. A false stops the scan, and a null makes the
                // result unknown only if no later child is false: TRUE AND NULL gives null, but
                // TRUE AND NULL AND FALSE gives false.
                if (c->FAnsweredByIndex) continue;
                int v = LogicalOf(c->GetDataValue());
                if (v == 0) {
                    result = 0;
                    break;
                }
                if (v < 0) result = -1;
            }
            SetLogical(Value, result);
            break;
        }
        case doOR: {
            // Mirrors AND with true winning: FALSE OR NULL gives null, and NULL OR TRUE gives
            // true. Index-answered children are not skipped here.
            int result = 0;
            for (auto& c : Children) {
                int v = LogicalOf(c->GetDataValue());
                if (v == 1) {
                    result = 1;
                    break;
                }
                if (v < 0) result = -1;
            }
            SetLogical(Value, result);
            break;
        }
        case doIN: case doNOTIN: {
            const TFVDVariant& v = Child(0)->GetDataValue();
            if (v.IsNull()) {
                SetLogical(Value, -1);
                break;
            }
            bool found = false;
            // Stops at the first list element that compares equal under three-valued,
            // case-insensitive Compare.
            for (size_t i = 1; i < Children.size() && !found; ++i)
                found = v.Compare(Child(i)->GetDataValue(), true, false, true) == cmprEqual;
            SetLogical(Value, Operator == doIN ? found : !found);
            break;
        }
        case doBETWEEN: case doNOTBETWEEN: {
            const TFVDVariant& v = Child(0)->GetDataValue();
            const TFVDVariant& low = Child(1)->GetDataValue();
            const TFVDVariant& high = Child(2)->GetDataValue();
            if (v.IsNull() || low.IsNull() || high.IsNull()) {
                SetLogical(Value, -1);
                break;
            }
            // Both bounds are inclusive. For 5 BETWEEN 1 AND 5, Compare(1, 5) is lower and
            // Compare(5, 5) is equal, so inside is true.
            TFVDCompareResult lo = low.Compare(v, true, false, true), hi = v.Compare(high, true, false, true);
            bool inside = (lo == cmprLower || lo == cmprEqual) && (hi == cmprLower || hi == cmprEqual);
            SetLogical(Value, Operator == doBETWEEN ? inside : !inside);
            break;
        }
        case doLIKE: case doNOTLIKE: {
            // The pattern is evaluated first, and a null pattern gives null without evaluating the
            // tested value.
            const TFVDVariant& pattern = Child(1)->GetDataValue();
            if (pattern.IsNull()) {
                SetLogical(Value, -1);
                break;
            }
            const TFVDVariant& v = Child(0)->GetDataValue();
            if ((!v.IsNull() && !IsText(v.DataType())) || !IsText(pattern.DataType()))
                throw EFVDException(native::FunctionNeedsString, "LIKE");
            char16_t escape = 0;
            // The optional third child is the escape. It must widen to exactly one UTF-16 unit, so
            // an empty or null escape also throws.
            if (Children.size() > 2) {
                std::u16string e = WideText(Child(2)->GetDataValue());
                if (e.size() != 1) throw EFVDException(native::InvalidEscapeCharacterLength);
                escape = e[0];
            }
            bool match = LikeMatch(WideText(v), WideText(pattern), escape, FCaseInsensitive);
            SetLogical(Value, Operator == doLIKE ? match : !match);
            break;
        }
        case doISNULL: case doISNOTNULL: {
            bool isNull = Child(0)->GetDataValue().IsNull();
            SetLogical(Value, Operator == doISNULL ? isNull : !isNull);
            break;
        }
        default:
            throw EFVDException(native::UnknownOperator_30116, OperatorName(Operator));
    }
    return Value;
}

TFVDExprNodeTruthTest::TFVDExprNodeTruthTest(TFVDExprNodePtr value, Truth truth, bool negated)
    : FTruth(truth), FNegated(negated) {
    Add(std::move(value));
}

const TFVDVariant& TFVDExprNodeTruthTest::GetDataValue() {
    int v = LogicalOf(Child(0)->GetDataValue());
    // A null operand gives v = -1, so IS UNKNOWN holds, IS NOT UNKNOWN is false, and IS TRUE and
    // IS FALSE both fail.
    bool holds = FTruth == Truth::Unknown ? v < 0 : FTruth == Truth::True ? v == 1 : v == 0;
    SetLogical(Value, FNegated ? !holds : holds);
    return Value;
}

}  // namespace fvd
