// Engine values: casts, setters, record-buffer forms, comparisons, common types and arithmetic, nulls included.
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "engine/access/values/LocaleFormats.h"
#include "engine/access/values/Variant.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {
namespace {

// Builds a text value and casts it, so values of types without their own factory come from text; a
// refused cast throws out of Typed.
TFVDVariant Typed(TFVDBaseFieldType t, const char* text) {
    TFVDVariant v = TFVDVariant::Ansi(text);
    v.Cast(t);
    return v;
}

// Returns the native code of the EFVDException that f throws, or 0 when f returns, so a test
// expecting a code fails if the call succeeds; other exceptions pass through.
int NativeCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const EFVDException& e) {
        return e.NativeCode();
    }
    return 0;
}

TEST(VariantCast, TextToEveryKindOfValue) {
    struct Case { const char* text; TFVDBaseFieldType to; const char* expected; };
    // The expected column is the value written back as text under the French locale.
    const Case cases[] = {
        {"42", bftSignedInt32, "42"},
        {" -7 ", bftSignedInt16, "-7"},
        {"9000000000", bftSignedInt64, "9000000000"},
        {"1.5", bftDouble, "1,5"},            // "." whatever the locale
        {"2.5e3", bftSingle, "2500"},
        {"12,25", bftCurrency, "12,25"},       // the locale's separator
        {"TRUE", bftLogical, "True"},
        {"true", bftLogical, "True"},
        {"1", bftLogical, "True"},
        {"yes", bftLogical, "False"},
        {"2008-01-31", bftDate, "31/01/2008"},
        {"2008/01/31", bftDate, "31/01/2008"},
        {"31/01/2008", bftDate, "31/01/2008"},
        {"0987-03-04", bftDate, "04/03/0987"},  // before 1900, before 1000
        {"14:05:09", bftTime, "14:05:09"},
        {"2008-01-31 14:05:09", bftDateTime, "31/01/2008 14:05:09"},
        {"2008-01-31", bftDateTime, "31/01/2008 00:00:00"},
        {"31/01/2008 14:05", bftDateTime, "31/01/2008 14:05:00"},  // the locale's forms
        {"7:05", bftTime, "07:05:00"},
        {"31/01/08", bftDate, "31/01/2008"},
        {"1234,56789", bftCurrency, "1234,5679"},                   // four decimals kept
        {"D\xE9p\xF4t \x80", bftWideVarchar, "D\xE9p\xF4t \x80"},
    };
    // Each case checks the type the cast set as well as the text read back, so a cast that parsed
    // but kept the old type still fails. The "yes" case shows that unknown logical text gives
    // False rather than a refusal.
    for (const auto& c : cases) {
        TFVDVariant v = Typed(c.to, c.text);
        EXPECT_EQ(v.DataType(), c.to) << c.text;
        EXPECT_EQ(v.AsAnsiString(), c.expected) << c.text;
    }
}

TEST(VariantCast, RefusedConversionsRaiseAndKeepTheValue) {
    struct Case { const char* text; TFVDBaseFieldType to; };
    // Each text breaks one rule seen in the accepted casts: a trailing letter, 3000000000 above
    // the Int32 maximum of 2147483647, 300 above 255, a comma for a double, a dot for currency,
    // February 30th, hour 25, text that is no date, and nan.
    const Case cases[] = {
        {"12a", bftSignedInt32}, {"3000000000", bftSignedInt32}, {"300", bftUnsignedInt8},
        {"1,5", bftDouble}, {"1.5", bftCurrency}, {"2008-02-30", bftDate}, {"25:00:00", bftTime},
        {"abc", bftDate}, {"nan", bftDouble},
    };
    for (const auto& c : cases) {
        TFVDVariant v = TFVDVariant::Ansi(c.text);
        try {
            v.Cast(c.to);
            ADD_FAILURE() << c.text << " was converted";
        } catch (const EFVDException& e) {
            // Every refusal raises the same native code and leaves v holding its original text, so
            // a failed Cast does not change the value.
            EXPECT_EQ(e.NativeCode(), 30051) << c.text;
            EXPECT_EQ(v.AsAnsiString(), c.text);
        }
    }
    TFVDVariant v = TFVDVariant::Ansi("abc");
    v.SetDataType(bftSignedInt32);  // setting the type instead leaves a null of the new type
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(v.DataType(), bftSignedInt32);
    EXPECT_STREQ(std::string(EFVDException(native::CannotCast, "STRING", "DATE").what()).c_str(),
                 "Cannot cast from 'STRING' to 'DATE' - Native error: 30051");
}

TEST(VariantCast, NumbersDatesAndLogicalsBetweenThemselves) {
    TFVDVariant d = TFVDVariant::Double(-7.9);
    d.Cast(bftSignedInt32);
    EXPECT_EQ(d.AsInteger(), -7);  // floats truncate
    TFVDVariant b = TFVDVariant::Logical(true);
    EXPECT_EQ(b.AsInteger(), 1);
    EXPECT_DOUBLE_EQ(b.AsDouble(), 1.0);
    EXPECT_FALSE(TFVDVariant::Double(0.0).AsBoolean());
    EXPECT_TRUE(TFVDVariant::Int32(-3).AsBoolean());
    TFVDVariant date = TFVDVariant::Date(2008, 1, 31);
    // The day number is the platform date number plus 693594: 2008-01-31 is 39478 in the next
    // test, and 39478 + 693594 = 733072.
    EXPECT_EQ(date.AsInteger(), 733072);  // the day number, 1 = 0001-01-01
    EXPECT_EQ(TFVDVariant::Date(1, 1, 1).AsInteger(), 1);
    // 1899-12-30 is the platform's day zero, and -693593 + 693594 = 1 gives 0001-01-01, matching
    // the next test.
    EXPECT_EQ(TFVDVariant::Date(1899, 12, 30).AsInteger(), 693594);
    TFVDVariant empty(bftDate);
    empty.SetAsFVDDate(kEmptyDate);
    // The empty date reads as empty text and as false.
    EXPECT_EQ(empty.AsAnsiString(), "");
    EXPECT_FALSE(empty.AsBoolean());
    // Reading an integer from a null raises its own code, while dates out of range or not a number
    // are refused with the cast code.
    EXPECT_EQ(NativeCode([] { TFVDVariant(bftSignedInt32).AsInteger(); }), 30140);
    EXPECT_EQ(NativeCode([] { TFVDVariant().SetAsTDateTime(1e300); }), 30051);
    EXPECT_EQ(NativeCode([] { TFVDVariant().SetAsTDate(NAN); }), 30051);
}

TEST(VariantCast, PlatformDateNumbers) {
    struct Case { double x; int y, m, d; int ms; bool exact = true; };
    // ms is the time of day in milliseconds. The .5 of 39478.5 is 43200000, and the .25 of -1.25
    // is 21600000 after stepping back one day to 1899-12-29.
    const Case cases[] = {
        {0.0, 1899, 12, 30, 0},
        {39478.5, 2008, 1, 31, 43200000},
        {-1.25, 1899, 12, 29, 21600000},   // before 1899: the time is subtracted
        {-693593.0, 1, 1, 1, 0},
        {0.5 / 86400000, 1899, 12, 30, 0, false}, // half a millisecond rounds to even
        {1.5 / 86400000, 1899, 12, 30, 2, false},
    };
    for (const auto& c : cases) {
        TFVDVariant v;
        v.SetAsTDateTime(c.x);
        TFVDDateTime dt = v.AsFVDDateTime();
        EXPECT_EQ(dt.Date, DayNumberFromCivil(c.y, c.m, c.d)) << c.x;
        EXPECT_EQ(dt.Time, c.ms) << c.x;
        // Round trips are checked only for exact cases, since the millisecond rounding changes the
        // value read back.
        if (c.exact) {
            EXPECT_DOUBLE_EQ(v.AsTDateTime(), c.x);
        }
    }
}

TEST(VariantSetters, StoreInTheValuesOwnTypeAndTurnEmptyTextIntoNull) {
    TFVDVariant s(bftVarchar);
    // A setter converts into the value's existing type, so an integer set on a varchar is stored
    // as the text "12". Only an untyped value takes the setter's type.
    s.SetAsInteger(12);
    EXPECT_EQ(s.DataType(), bftVarchar);
    EXPECT_EQ(s.AsAnsiString(), "12");
    s.SetAsAnsiString("");
    EXPECT_TRUE(s.IsNull());
    EXPECT_EQ(s.DataType(), bftVarchar);
    TFVDVariant w(bftWideVarchar);
    w.SetAsWideString(u"");
    EXPECT_TRUE(w.IsNull());
    TFVDVariant untyped;
    untyped.SetAsDouble(2.5);
    EXPECT_EQ(untyped.DataType(), bftDouble);
    TFVDVariant small(bftSignedInt16);
    // 70000 is above 32767, the SignedInt16 maximum, so the setter refuses it with the cast code.
    EXPECT_EQ(NativeCode([&] { small.SetAsInteger(70000); }), 30051);
}

TEST(VariantData, RecordBufferFormsRoundTrip) {
    TFVDVariant values[] = {
        TFVDVariant::Ansi("Caf\xE9"), Typed(bftWideVarchar, "\x80uro"), Typed(bftSignedInt8, "-5"),
        Typed(bftUnsignedInt32, "4000000000"), TFVDVariant::Int64(-1234567890123), Typed(bftSingle, "0.25"),
        TFVDVariant::Double(-3.75), Typed(bftExtended, "1.1"), Typed(bftCurrency, "10,5"),
        TFVDVariant::Date(1650, 6, 1), Typed(bftTime, "23:59:59"), Typed(bftDateTime, "2020-02-29 12:00:00"),
        TFVDVariant::Logical(true), TFVDVariant(bftSignedInt32),
    };
    for (const auto& v : values) {
        std::string stream = v.SaveToStream();
        TFVDVariant back;
        // LoadFromStream advances pos, and pos must end exactly at the stream's end, so each form
        // consumes all it wrote and no more.
        size_t pos = 0;
        ASSERT_TRUE(back.LoadFromStream(stream, pos)) << v.AsAnsiString();
        EXPECT_EQ(pos, stream.size());
        EXPECT_EQ(back.DataType(), v.DataType());
        EXPECT_EQ(back.IsNull(), v.IsNull());
        // Compare with three-valued logic off treats two nulls as equal, which lets the null value
        // in the list pass this check.
        EXPECT_EQ(back.Compare(v, false, false, false), cmprEqual) << v.AsAnsiString();
        size_t truncated = 0;
        // Dropping the last byte must make loading fail; the && !v.IsNull() leaves the null value
        // out of this check.
        EXPECT_FALSE(back.LoadFromStream(std::string_view(stream).substr(0, stream.size() - 1), truncated) && !v.IsNull());
    }
    char small[3];
    EXPECT_THROW(TFVDVariant::Ansi("abc").CopyDataToAddress(small, sizeof small), EFVDException);  // no room for the NUL
}

TEST(VariantCompare, MixedTypesAndNulls) {
    TFVDVariant null32(bftSignedInt32), nullText(bftVarchar);
    // With threeValued on, nulls give the null results. With it off, a null sorts below every
    // value, and two nulls of different types are equal.
    struct Case { TFVDVariant a, b; bool threeValued; TFVDCompareResult expected; };
    const Case cases[] = {
        {TFVDVariant::Ansi("10"), TFVDVariant::Int32(9), true, cmprLower},    // compared as texts
        {TFVDVariant::Int32(9), TFVDVariant::Ansi("10"), true, cmprGreater},
        {TFVDVariant::Int32(2), TFVDVariant::Double(2.0), true, cmprEqual},
        {Typed(bftUnsignedInt32, "4000000000"), TFVDVariant::Int32(-1), true, cmprGreater},
        {TFVDVariant::Int64(-5), Typed(bftUnsignedInt8, "200"), true, cmprLower},
        {TFVDVariant::Logical(false), TFVDVariant::Logical(true), true, cmprLower},
        {TFVDVariant::Date(1850, 3, 1), TFVDVariant::Ansi("1850-03-01"), true, cmprEqual},
        {TFVDVariant::Date(1850, 3, 1), Typed(bftDateTime, "1850-03-01 00:00:01"), true, cmprLower},
        {Typed(bftCurrency, "1,5"), TFVDVariant::Int32(1), true, cmprGreater},
        {TFVDVariant::Ansi("\xE9t\xE9"), Typed(bftWideVarchar, "ete"), true, cmprGreater},
        {null32, TFVDVariant::Int32(0), true, cmprLeftNull},
        {TFVDVariant::Int32(0), nullText, true, cmprRightNull},
        {null32, nullText, true, cmprBothNull},
        {null32, TFVDVariant::Int32(-100), false, cmprLower},   // null lowest
        {TFVDVariant::Ansi("a"), nullText, false, cmprGreater},
        {null32, nullText, false, cmprEqual},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.a.Compare(c.b, c.threeValued, false, false), c.expected) << "case " << i;
    }
}

TEST(VariantCompare, CaseFoldingPartialKeysAndIncompatibleTypes) {
    TFVDVariant abcd = TFVDVariant::Ansi("ABCD");
    // Counting the other value as the first argument, the second turns on three-valued logic, the
    // third allows partial keys and the fourth ignores case. When case counts, upper case sorts
    // after lower case.
    EXPECT_EQ(abcd.Compare(TFVDVariant::Ansi("abcd"), true, false, false), cmprGreater);
    EXPECT_EQ(abcd.Compare(TFVDVariant::Ansi("abcd"), true, false, true), cmprEqual);
    EXPECT_EQ(abcd.Compare(TFVDVariant::Ansi("AB"), true, true, false), cmprEqual);
    EXPECT_EQ(abcd.Compare(TFVDVariant::Ansi("AB"), true, false, false), cmprGreater);
    // Partial matching ignores only the receiver's extra characters: a receiver shorter than the
    // key still sorts lower.
    EXPECT_EQ(TFVDVariant::Ansi("A").Compare(TFVDVariant::Ansi("AB"), true, true, false), cmprLower);
    TFVDVariant blob(bftBlob);
    blob.SetData("xy", 2, bftBlob);
    try {
        blob.Compare(TFVDVariant::Int32(1), true, false, false);
        ADD_FAILURE();
    } catch (const EFVDException& e) {
        // A blob cannot be compared with an integer; the message names both types and the native
        // code.
        EXPECT_EQ(std::string(e.what()), "Cannot compare Incompatible DataTypes: 'BLOB' and 'INTEGER' - Native error: 30044");
    }
}

TEST(VariantCommonType, IntegerTableIsNotSymmetric) {
    // Argument order matters: SignedInt8 then UnsignedInt16 gives UnsignedInt16, but the reverse
    // widens to SignedInt32.
    EXPECT_EQ(CommonDataType(bftSignedInt8, bftUnsignedInt16, true), bftUnsignedInt16);
    EXPECT_EQ(CommonDataType(bftUnsignedInt16, bftSignedInt8, true), bftSignedInt32);
    EXPECT_EQ(CommonDataType(bftSignedInt16, bftUnsignedInt32, true), bftUnsignedInt32);
    EXPECT_EQ(CommonDataType(bftUnsignedInt32, bftSignedInt16, true), bftSignedInt64);
    EXPECT_EQ(CommonDataType(bftUnsignedInt8, bftLogical, true), bftUnsignedInt8);
    EXPECT_EQ(CommonDataType(bftChar, bftVarchar, true), bftVarchar);
    EXPECT_EQ(CommonDataType(bftChar, bftWideChar, true), bftWideChar);
    EXPECT_EQ(CommonDataType(bftVarchar, bftWideChar, true), bftWideVarchar);
    // The third argument decides whether text with a date becomes a date or stays text; text with
    // a blob has no common type.
    EXPECT_EQ(CommonDataType(bftVarchar, bftDate, true), bftDate);
    EXPECT_EQ(CommonDataType(bftVarchar, bftDate, false), bftVarchar);
    EXPECT_EQ(CommonDataType(bftDate, bftTime, true), bftDateTime);
    EXPECT_EQ(CommonDataType(bftSingle, bftExtended, true), bftExtended);
    EXPECT_EQ(CommonDataType(bftSignedInt32, bftCurrency, true), bftCurrency);
    EXPECT_EQ(CommonDataType(bftVarchar, bftBlob, true), bftUnknown);
}

TEST(VariantArithmetic, NullsTypesAndErrors) {
    TFVDVariant x = TFVDVariant::Int32(5);
    x.Add(TFVDVariant(bftSignedInt32));
    EXPECT_EQ(x.AsInteger(), 5);  // x + NULL is x
    x.Sub(TFVDVariant(bftSignedInt32));
    EXPECT_TRUE(x.IsNull());      // x - NULL is null
    TFVDVariant n(bftVarchar);
    // A null left operand behaves by type: null text plus "ab" gives "ab", while a null integer
    // plus 1 stays null.
    n.Add(TFVDVariant::Ansi("ab"));
    EXPECT_EQ(n.AsAnsiString(), "ab");
    TFVDVariant ni(bftSignedInt32);
    ni.Add(TFVDVariant::Int32(1));
    EXPECT_TRUE(ni.IsNull());

    TFVDVariant s = TFVDVariant::Ansi("Total ");
    s.Add(TFVDVariant::Int32(12));
    EXPECT_EQ(s.AsAnsiString(), "Total 12");
    TFVDVariant i = TFVDVariant::Int32(-7);
    i.Division(TFVDVariant::Int32(2));
    EXPECT_EQ(i.AsInteger(), -3);  // toward zero
    EXPECT_EQ(i.DataType(), bftSignedInt32);
    TFVDVariant f = TFVDVariant::Int32(7);
    // An integer divided by a double gives a floating result: 7 / 2.0 = 3.5.
    f.Division(TFVDVariant::Double(2));
    EXPECT_DOUBLE_EQ(f.AsDouble(), 3.5);
    TFVDVariant b = Typed(bftSignedInt8, "100");
    b.Add(Typed(bftSignedInt8, "100"));
    // 100 + 100 = 200, which wraps to 200 - 256 = -56 in a signed 8-bit value.
    EXPECT_EQ(b.AsInteger(), -56);  // in the type's width
    TFVDVariant d = TFVDVariant::Date(2008, 2, 28);
    d.Add(TFVDVariant::Int32(2));
    // 2008 is a leap year, so February 28 plus two days passes February 29 and lands on 01/03/2008
    // in day-first order.
    EXPECT_EQ(d.AsAnsiString(), "01/03/2008");
    TFVDVariant dt = Typed(bftDateTime, "2008-12-31 23:00:00");
    dt.Add(Typed(bftTime, "02:30:00"));
    EXPECT_EQ(dt.AsAnsiString(), "01/01/2009 01:30:00");  // carries a whole day
    TFVDVariant l = TFVDVariant::Logical(false);
    l.Add(TFVDVariant::Logical(true));
    EXPECT_TRUE(l.AsBoolean());
    TFVDVariant neg = TFVDVariant::Double(2.5);
    neg.InvertValue();
    EXPECT_DOUBLE_EQ(neg.AsDouble(), -2.5);

    // Integer division by zero, floating division by zero and INT64_MIN / -1, whose result does
    // not fit in 64 bits, all raise the same code.
    EXPECT_EQ(NativeCode([] { auto v = TFVDVariant::Int32(1); v.Division(TFVDVariant::Int32(0)); }), 30128);
    EXPECT_EQ(NativeCode([] { auto v = TFVDVariant::Double(1); v.Division(TFVDVariant::Double(0)); }), 30128);
    EXPECT_EQ(NativeCode([] { auto v = TFVDVariant::Int64(INT64_MIN); v.Division(TFVDVariant::Int32(-1)); }), 30128);
    // Text cannot be multiplied or negated; both raise another code.
    EXPECT_EQ(NativeCode([] { auto v = TFVDVariant::Ansi("a"); v.Mul(TFVDVariant::Int32(2)); }), 30132);
    EXPECT_EQ(NativeCode([] { auto v = TFVDVariant::Ansi("a"); v.InvertValue(); }), 30132);
}

TEST(VariantText, LocaleChangesOnlyTheLocalePaths) {
    // The locale is global. Saved is restored at the end, and only EXPECTs run before that, so a
    // failed check cannot skip the restore and change later tests.
    LocaleFormats saved = CurrentLocaleFormats();
    LocaleFormats us = saved;
    us.DecimalSeparator = '.';
    us.ShortDateOrder = LocaleFormats::DateOrder::MDY;
    SetLocaleFormats(us);
    EXPECT_EQ(TFVDVariant::Double(1.5).AsAnsiString(), "1.5");
    EXPECT_EQ(Typed(bftDouble, "1.5").AsDouble(), 1.5);
    // ISO text is accepted under any order, while the text written back follows MDY.
    EXPECT_EQ(Typed(bftDate, "2008-01-31").AsAnsiString(), "01/31/2008");
    EXPECT_EQ(Typed(bftDate, "01/31/2008").AsFVDDate(), TFVDVariant::Date(2008, 1, 31).AsFVDDate());
    SetLocaleFormats(saved);
    EXPECT_EQ(TFVDVariant::Double(0.1).AsAnsiString(), "0,1");  // shortest text
}

}  // namespace
}  // namespace fvd
