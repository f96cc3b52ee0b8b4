/*
 * Evaluates the scalar function nodes of expressions: arithmetic and math functions, string and
 * date functions, system values, CAST, the CASE forms and MIME-to-BLOB decoding. Each node's
 * GetDataType names its result type without evaluating anything. GetDataValue evaluates the
 * children, fills the node's own Value and returns a reference to it, so that result holds only
 * until the node is evaluated again. Apart from CONCAT, the math, string and date functions answer
 * a null argument with a null of the declared result type. Results outside a function's domain
 * raise InvalidArgumentFunction with the function's name.
 */
#include "engine/access/expressions/ExprFunctions.h"

#include "engine/access/values/Cp1252.h"
#include "engine/access/expressions/ExprLogic.h"
#include "engine/storage/base/FVDException.h"
#include "platform/LocalTime.h"

#include <unicode/uchar.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

namespace fvd {

namespace {

// CLOB types count as text along with the string types, so AsText leaves them uncast.
bool IsText(TFVDBaseFieldType t) { return IsStringType(t) || t == bftClob || t == bftWideClob; }
bool IsWideText(TFVDBaseFieldType t) { return IsWideStringType(t) || t == bftWideClob; }

// The operator is ignored; only the given name reaches the error.
[[noreturn]] void BadArgument(TFVDDataOperator op, const char* name) {
    (void)op;
    throw EFVDException(native::InvalidArgumentFunction, name);
}

// Supplies the name used in domain-error messages and falls back to OperatorName for operators not
// listed.
const char* FunctionName(TFVDDataOperator op) {
    switch (op) {
        case doABS: return "ABS";
        case doACOS: return "ACOS";
        case doASIN: return "ASIN";
        case doATAN: return "ATAN";
        case doCEIL: return "CEIL";
        case doCOS: return "COS";
        case doEXP: return "EXP";
        case doFLOOR: return "FLOOR";
        case doLOG: return "LOG";
        case doPOWER: return "POWER";
        case doRAND: return "RAND";
        case doROUND: return "ROUND";
        case doSIGN: return "SIGN";
        case doSIN: return "SIN";
        case doSQR: return "SQR";
        case doSQRT: return "SQRT";
        default: return OperatorName(op);
    }
}

std::mt19937_64& RandomEngine() {
    // A single engine for the process, seeded once from std::random_device on first use.
    static std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

}  // namespace

// Arithmetic --------------------------------------------------------------------------

TFVDBaseFieldType TFVDExprNodeArithmetic::GetDataType() const {
    switch (Operator) {
        case doADD: case doSUB: case doMUL: case doDIV: {
            TFVDBaseFieldType a = Child(0)->GetDataType();
            if (Children.size() == 1) return a;
            // A binary operation takes the common type of both sides; when they have none, the
            // left side's type is kept.
            TFVDBaseFieldType c = CommonDataType(a, Child(1)->GetDataType(), false);
            return c == bftUnknown ? a : c;
        }
        case doABS: {
            TFVDBaseFieldType a = Child(0)->GetDataType();
            // ABS keeps a numeric argument's type and gives double for anything else.
            return IsNumericType(a) ? a : bftDouble;
        }
        case doSIGN: case doRAND: return bftSignedInt32;
        // ROUND without a digits argument returns a whole int32; with digits it stays double.
        case doROUND: return Children.size() == 1 ? bftSignedInt32 : bftDouble;
        default: return bftDouble;
    }
}

const TFVDVariant& TFVDExprNodeArithmetic::GetDataValue() {
    // The range test covers the enumerators from doADD to doDIV.
    if (Operator >= doADD && Operator <= doDIV) {
        Value = Child(0)->GetDataValue();
        // A single child makes this a unary minus, which negates the copied left value in place.
        if (Children.size() == 1) {  // unary minus
            Value.InvertValue();
            return Value;
        }
        // The left value was copied into Value, so the operation combines into that copy and
        // leaves the child's result unchanged.
        const TFVDVariant& right = Child(1)->GetDataValue();
        switch (Operator) {
            case doADD: Value.Add(right); break;
            case doSUB: Value.Sub(right); break;
            case doMUL: Value.Mul(right); break;
            default: Value.Division(right); break;
        }
        return Value;
    }

    const TFVDVariant& arg = Child(0)->GetDataValue();
    TFVDBaseFieldType type = GetDataType();
    if (arg.IsNull()) {
        Value.SetNull(type);
        return Value;
    }
    // Integer ABS stays exact in its own type instead of going through double.
    if (Operator == doABS && IsIntegerType(arg.DataType())) {
        Value = arg;
        if (arg.RawInt() < 0) Value.InvertValue();
        return Value;
    }
    double x = arg.AsDouble();
    double r = 0;
    switch (Operator) {
        case doABS: r = std::fabs(x); break;
        case doACOS: r = std::acos(x); break;
        case doASIN: r = std::asin(x); break;
        case doATAN: r = std::atan(x); break;
        case doCEIL: r = std::ceil(x); break;
        case doCOS: r = std::cos(x); break;
        case doEXP: r = std::exp(x); break;
        case doFLOOR: r = std::floor(x); break;
        case doLOG: r = std::log(x); break;
        case doSIN: r = std::sin(x); break;
        case doSQR: r = x * x; break;
        case doSQRT: r = std::sqrt(x); break;
        // SIGN answers 1, -1 or 0 as int32 and returns before the domain check.
        case doSIGN: Value = TFVDVariant::Int32(x > 0 ? 1 : x < 0 ? -1 : 0); return Value;
        case doPOWER: {
            const TFVDVariant& e = Child(1)->GetDataValue();
            // A null exponent gives a null double, just as a null base does.
            if (e.IsNull()) {
                Value.SetNull(bftDouble);
                return Value;
            }
            r = std::pow(x, e.AsDouble());
            break;
        }
        case doRAND: {
            // A whole number from 0 up to (not including) the argument.
            int64_t n = int64_t(x);
            // Example: RAND(6.9) truncates to 6 and returns a value in 0..5; RAND(0.5) truncates
            // to 0 and raises the argument error.
            if (n < 1 || n > INT32_MAX) BadArgument(Operator, "RAND");
            Value = TFVDVariant::Int32(int32_t(std::uniform_int_distribution<int64_t>(0, n - 1)(RandomEngine())));
            return Value;
        }
        case doROUND: {
            int digits = 0;
            if (Children.size() > 1) {
                const TFVDVariant& d = Child(1)->GetDataValue();
                if (d.IsNull()) {
                    Value.SetNull(bftDouble);
                    return Value;
                }
                digits = d.AsInteger();
                // A digits argument outside -308..308 is refused before any rounding.
                if (digits < -308 || digits > 308) BadArgument(Operator, "ROUND");
            }
            r = RoundDecimal(x, digits, FRoundMode);
            if (Children.size() == 1) {
                // The negated test also catches NaN. Example: ROUND(3e9) is past INT32_MAX and
                // raises the error, while ROUND(3e9, 0) returns a double.
                if (!(r >= INT32_MIN && r <= INT32_MAX)) BadArgument(Operator, "ROUND");
                Value = TFVDVariant::Int32(int32_t(r));
                return Value;
            }
            break;
        }
        default:
            throw EFVDException(native::UnknownOperator_30131, OperatorName(Operator));
    }
    // A result outside the function's domain is an error, not a NaN stored in a dossier.
    if (std::isnan(r) || (std::isinf(r) && std::isfinite(x))) BadArgument(Operator, FunctionName(Operator));
    Value = TFVDVariant::Double(r);
    return Value;
}

// Strings -----------------------------------------------------------------------------

namespace {

TFVDVariant AsText(const TFVDVariant& v) {
    // Null and text values pass through unchanged; any other type is cast to varchar.
    if (v.IsNull() || IsText(v.DataType())) return v;
    TFVDVariant t = v;
    t.Cast(bftVarchar);
    return t;
}

char16_t CaseMapped(char16_t c, bool upper) {
    UChar32 m = upper ? u_toupper(c) : u_tolower(c);
    // u_toupper and u_tolower return a code point, and one above 0xFFFF cannot fit in a single
    // char16_t, so the character is kept as it was.
    return m <= 0xFFFF ? char16_t(m) : c;
}

// Space and every control character below it are trimmed.
bool IsTrimmed(char16_t c) { return c <= 32; }

std::u16string Trim(const std::u16string& s, bool left, bool right) {
    size_t b = 0, e = s.size();
    if (left)
        while (b < e && IsTrimmed(s[b])) ++b;
    if (right)
        while (e > b && IsTrimmed(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace

TFVDBaseFieldType TFVDExprNodeStringFunction::GetDataType() const {
    // LENGTH and POS give numbers; for the other functions a single wide text child makes the
    // result wide.
    if (Operator == doLENGTH || Operator == doPOS) return bftSignedInt32;
    for (const auto& c : Children)
        if (IsWideText(c->GetDataType())) return bftWideVarchar;
    return bftVarchar;
}

const TFVDVariant& TFVDExprNodeStringFunction::GetDataValue() {
    TFVDBaseFieldType type = GetDataType();
    // CONCAT skips the null check below and leaves null handling to the variant's Add.
    if (Operator == doCONCAT) {
        Value = AsText(Child(0)->GetDataValue());
        Value.Add(AsText(Child(1)->GetDataValue()));
        return Value;
    }
    std::vector<TFVDVariant> args;
    for (auto& c : Children) {
        args.push_back(c->GetDataValue());
        // The first null argument ends evaluation with a null result, and later children are not
        // evaluated.
        if (args.back().IsNull()) {
            Value.SetNull(type);
            return Value;
        }
    }
    // POS searches its second argument for its first, so its text comes from args[1]; every other
    // function works on args[0].
    TFVDVariant s = AsText(args[Operator == doPOS ? 1 : 0]);
    bool wide = IsWideText(s.DataType());
    // 8-bit text is widened from code page 1252, so every operation below works on UTF-16 units.
    std::u16string text = wide ? s.RawWide() : Cp1252::ToUtf16(s.RawBytes());
    auto setText = [&](const std::u16string& t) {
        // SetNull fixes the result type before the string is stored, and an 8-bit result is
        // narrowed back to code page 1252.
        Value.SetNull(type);
        if (type == bftWideVarchar) Value.SetAsWideString(t);
        else Value.SetAsAnsiString(Cp1252::FromUtf16(t));
    };
    switch (Operator) {
        case doUPPER: case doLOWER: {
            std::u16string out = text;
            for (char16_t& c : out) {
                char16_t m = CaseMapped(c, Operator == doUPPER);
                // An 8-bit text keeps a character whose other case the code page lacks.
                if (wide || Cp1252::FromUnicode(m) != 0) c = m;
            }
            setText(out);
            break;
        }
        case doTRIM: setText(Trim(text, true, true)); break;
        case doLTRIM: setText(Trim(text, true, false)); break;
        case doRTRIM: setText(Trim(text, false, true)); break;
        // The length counts the UTF-16 units of the text.
        case doLENGTH: Value = TFVDVariant::Int32(int32_t(text.size())); break;
        case doPOS: {
            TFVDVariant p = AsText(args[0]);
            std::u16string part = IsWideText(p.DataType()) ? p.RawWide() : Cp1252::ToUtf16(p.RawBytes());
            size_t at = text.find(part);
            // Positions are 1-based and 0 means not found. Example: POS('lo', 'hello') finds index
            // 3 and returns 4.
            Value = TFVDVariant::Int32(at == std::u16string::npos ? 0 : int32_t(at + 1));
            break;
        }
        case doSUBSTRING: {
            int64_t start = args[1].AsInt64();
            int64_t length = args.size() > 2 ? args[2].AsInt64() : int64_t(text.size());
            // Example: SUBSTRING('hello', 0, 3) moves the start to 1 and gives 'hel'.
            // SUBSTRING('abc', 2) takes length 3 by default, and substr stops at the end, giving
            // 'bc'.
            if (start < 1) start = 1;
            // A negative length or a start past the end gives an empty string, which also keeps
            // substr from being called with an offset beyond the text.
            if (length < 0 || start > int64_t(text.size())) length = 0;
            setText(length == 0 ? std::u16string() : text.substr(size_t(start - 1), size_t(length)));
            break;
        }
        default:
            throw EFVDException(native::UnknownOperator_30131, OperatorName(Operator));
    }
    return Value;
}

// Dates -------------------------------------------------------------------------------

TFVDBaseFieldType TFVDExprNodeDateFunction::GetDataType() const {
    switch (Operator) {
        case doTODATE: return bftDateTime;
        case doTOSTRING: return bftVarchar;
        default: return bftSignedInt32;
    }
}

const TFVDVariant& TFVDExprNodeDateFunction::GetDataValue() {
    const TFVDVariant& arg = Child(0)->GetDataValue();
    if (arg.IsNull()) {
        Value.SetNull(GetDataType());
        return Value;
    }
    switch (Operator) {
        case doTODATE: {
            TFVDVariant v;
            // TODATE parses the argument's ANSI text with FFormat.
            v.SetAsFVDDateTime(FFormat->ToDate(arg.AsAnsiString()));
            Value = v;
            break;
        }
        case doTOSTRING:
            Value.SetNull(bftVarchar);
            // Without a format, TOSTRING uses the value's own text form.
            if (FFormat) Value.SetAsAnsiString(FFormat->ToString(arg.AsFVDDateTime()));
            else Value.SetAsAnsiString(arg.AsAnsiString());
            break;
        case doEXTRACT: {
            // A time-only value is put on the day kDayNumberOf18991230, so its date parts come
            // from that day and its clock parts from the value.
            TFVDDateTime dt = arg.DataType() == bftTime ? TFVDDateTime{kDayNumberOf18991230, arg.RawDateTime().Time}
                                                        : arg.AsFVDDateTime();
            CivilDate d = CivilFromDayNumber(dt.Date);
            ClockTime t = ClockFromMs(dt.Time);
            int v = 0;
            switch (FPart) {
                case Part::Year: v = d.year; break;
                case Part::Month: v = d.month; break;
                case Part::Day: v = d.day; break;
                case Part::Hour: v = t.hour; break;
                case Part::Minute: v = t.minute; break;
                case Part::Second: v = t.second; break;
            }
            Value = TFVDVariant::Int32(v);
            break;
        }
        default:
            throw EFVDException(native::UnknownOperator_30134, OperatorName(Operator));
    }
    return Value;
}

// System values -----------------------------------------------------------------------

TFVDBaseFieldType TFVDExprNodeSystem::GetDataType() const {
    switch (Operator) {
        case doSYSDATE: return bftDateTime;
        case doCURRENT_DATE: return bftDate;
        case doCURRENT_TIME: return bftTime;
        case doLASTAUTOINC: return bftSignedInt64;
        default: return bftSignedInt32;
    }
}

const TFVDVariant& TFVDExprNodeSystem::GetDataValue() {
    switch (Operator) {
        case doSYSDATE: case doCURRENT_DATE: case doCURRENT_TIME: {
            auto now = std::chrono::system_clock::now();
            std::time_t secs = std::chrono::system_clock::to_time_t(now);
            std::tm local = platform::LocalTime(secs);
            // to_time_t drops the fraction, so the milliseconds are taken separately from the
            // epoch count.
            int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
            // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
            TFVDDateTime dt{DayNumberFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                            MsFromClock(local.tm_hour, local.tm_min, local.tm_sec, ms)};
            // All three operators read the same local clock. SetNull gives the value the
            // operator's date, time or date-time type before the moment is stored.
            Value.SetNull(GetDataType());
            Value.SetAsFVDDateTime(dt);
            break;
        }
        case doROWNUM:
            // Without a row source, ROWNUM is 0.
            Value = TFVDVariant::Int32(FSource ? int32_t(FSource->RowNumber()) : 0);
            break;
        case doLASTAUTOINC: {
            int64_t v = 0;
            // The value is null when there is no source or the lookup reports no value.
            if (FSource && FSource->LastAutoInc(FTableName, FFieldName, FMemory, v)) Value = TFVDVariant::Int64(v);
            else Value.SetNull(bftSignedInt64);
            break;
        }
        default:
            throw EFVDException(native::UnknownOperator_30131, OperatorName(Operator));
    }
    return Value;
}

// CAST, CASE, MIMETOBIN ---------------------------------------------------------------

const TFVDVariant& TFVDExprNodeCast::GetDataValue() {
    Value = Child(0)->GetDataValue();
    // The cast works on the node's own copy of the child's value.
    Value.Cast(FType);
    return Value;
}

TFVDBaseFieldType TFVDExprNodeCase::GetDataType() const {
    switch (FKind) {
        // Children are laid out as an optional operand, then WHEN/THEN pairs, then an optional
        // ELSE. The type is taken from the first THEN result: child 2 for simple CASE, child 1 for
        // searched CASE, and child 0 otherwise.
        case Kind::Simple: return Children.size() > 2 ? Child(2)->GetDataType() : bftUnknown;
        case Kind::Searched: return Children.size() > 1 ? Child(1)->GetDataType() : bftUnknown;
        default: return Children.empty() ? bftUnknown : Child(0)->GetDataType();
    }
}

const TFVDVariant& TFVDExprNodeCase::GetDataValue() {
    size_t n = Children.size();
    // COALESCE returns the first non-null child and evaluates none after it.
    if (FKind == Kind::Coalesce) {
        for (auto& c : Children) {
            const TFVDVariant& v = c->GetDataValue();
            if (!v.IsNull()) {
                Value = v;
                return Value;
            }
        }
        Value.SetNull(GetDataType());
        return Value;
    }
    size_t first = FKind == Kind::Simple ? 1 : 0;
    // Example: a simple CASE with an ELSE and six children has pairs (1, 2) and (3, 4), with the
    // ELSE at child 5.
    size_t pairsEnd = FHasElse ? n - 1 : n;
    TFVDVariant operand;
    if (FKind == Kind::Simple) operand = Child(0)->GetDataValue();
    for (size_t i = first; i + 2 <= pairsEnd; i += 2) {
        const TFVDVariant& when = Child(i)->GetDataValue();
        // Simple CASE compares for equality and honours FCaseInsensitive; searched CASE takes a
        // branch only when LogicalOf gives 1 for its condition.
        bool hit = FKind == Kind::Simple ? operand.Compare(when, true, false, FCaseInsensitive) == cmprEqual
                                         : LogicalOf(when) == 1;
        if (hit) {
            Value = Child(i + 1)->GetDataValue();
            return Value;
        }
    }
    if (FHasElse) Value = Child(n - 1)->GetDataValue();
    else Value.SetNull(GetDataType());
    return Value;
}

const TFVDVariant& TFVDExprNodeBlob::GetDataValue() {
    const TFVDVariant& text = Child(0)->GetDataValue();
    if (text.IsNull()) {
        Value.SetNull(bftBlob);
        return Value;
    }
    // Decodes MIME base64 text: each letter, digit, '+' or '/' adds 6 bits, and every full 8 bits
    // yield a byte.
    std::string in = text.AsAnsiString(), out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int v;
        // A '=' pad ends the decoding.
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') break;
        else continue;  // line breaks and blanks inside MIME text
        // Only the low pending bits matter, so older bits shifting out of the 32-bit accumulator
        // do no harm. Example: 'TWE=' gives 19, 22 and 4; after 12 bits the byte 0x4D ('M') is
        // emitted, after 18 bits 0x61 ('a'), and then '=' stops.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    // SetNull gives the value the BLOB type before the decoded bytes are stored.
    Value.SetNull(bftBlob);
    Value.SetData(out.data(), out.size(), bftBlob);
    return Value;
}

}  // namespace fvd
