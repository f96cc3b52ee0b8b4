// Value order inside index keys: every base type the binary comparer knows, nulls and
// descending parts, and unknown types refused with their name.
#include "engine/storage/btree/KeyCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/base/FVDException.h"

using namespace fvd;

namespace {

// A part's bytes: null marker then the value, zero-padded to `size`.
std::vector<uint8_t> PartBytes(const void* value, size_t valueSize, size_t size, bool isNull = false) {
    std::vector<uint8_t> b(size + 1, 0);
    b[0] = isNull ? 1 : 0;
    if (!isNull) std::memcpy(b.data() + 1, value, valueSize);
    return b;
}

template <typename T>
std::vector<uint8_t> Num(T v) { return PartBytes(&v, sizeof v, sizeof v); }

std::vector<uint8_t> Text(const char* s, size_t size = 10) { return PartBytes(s, std::strlen(s), size); }

std::vector<uint8_t> Extended(double v) {
    // x87 80-bit: 64-bit mantissa with explicit integer bit, 15-bit exponent, sign.
    uint8_t b[10] = {0};
    if (v != 0) {
        int exp;
        double m = std::frexp(std::fabs(v), &exp);  // m in [0.5, 1)
        uint64_t mantissa = uint64_t(std::ldexp(m, 64));
        uint16_t se = uint16_t(exp - 1 + 16383) | (v < 0 ? 0x8000 : 0);
        std::memcpy(b, &mantissa, 8);
        std::memcpy(b + 8, &se, 2);
    }
    return PartBytes(b, 10, 10);
}

}  // namespace

TEST(KeyCompare, EachBaseTypeComparesByItsValue) {
    struct Case { const char* what; uint8_t type; std::vector<uint8_t> a, b; int expected; bool caseInsensitive = false; };
    int32_t dt1[2] = {738000, 5000}, dt2[2] = {738000, 4000}, dt3[2] = {737999, 9000};
    const Case cases[] = {
        {"int8", 5, Num<int8_t>(-3), Num<int8_t>(2), -1},
        {"int16", 6, Num<int16_t>(-300), Num<int16_t>(-2), -1},
        {"int32", 7, Num<int32_t>(70000), Num<int32_t>(-70000), 1},
        {"int64", 8, Num<int64_t>(1LL << 40), Num<int64_t>(1LL << 40), 0},
        {"uint8", 9, Num<uint8_t>(200), Num<uint8_t>(100), 1},
        {"uint16", 10, Num<uint16_t>(40000), Num<uint16_t>(2), 1},
        {"uint32", 11, Num<uint32_t>(3000000000u), Num<uint32_t>(1), 1},
        {"single", 12, Num<float>(-1.5f), Num<float>(0.25f), -1},
        {"double", 13, Num<double>(2.5), Num<double>(2.25), 1},
        {"currency", 22, Num<double>(-0.01), Num<double>(0.0), -1},
        {"extended", 14, Extended(-2.0), Extended(1.0), -1},
        {"extended magnitudes", 14, Extended(1000.0), Extended(3.0), 1},
        {"date", 15, Num<int32_t>(738000), Num<int32_t>(738001), -1},
        {"time", 16, Num<int32_t>(86399999), Num<int32_t>(0), 1},
        {"datetime: time decides", 17, PartBytes(dt1, 8, 8), PartBytes(dt2, 8, 8), 1},
        {"datetime: date decides", 17, PartBytes(dt1, 8, 8), PartBytes(dt3, 8, 8), 1},
        {"logical: false before true", 21, Num<uint16_t>(0), Num<uint16_t>(7), -1},
        {"logical: any nonzero is true", 21, Num<uint16_t>(1), Num<uint16_t>(0xFFFF), 0},
        {"text prefix first", 3, Text("abc"), Text("abcd"), -1},
        {"text by byte", 3, Text("Zeta"), Text("alpha"), -1},
        {"text high bytes after ASCII", 1, Text("\xE9t\xE9"), Text("ete"), 1},
        {"text ignoring case", 3, Text("\xC9T\xC9"), Text("\xE9t\xE9"), 0, true},
        {"bytes stay case-sensitive", 23, Text("A"), Text("a"), -1, true},
    };
    for (const auto& c : cases) {
        TFVDKeyPart part;
        part.DataType = c.type;
        part.ShortSize = part.FullSize = uint16_t(c.a.size());
        part.CaseInsensitive = c.caseInsensitive;
        EXPECT_EQ(CompareKeyPart(TFVDBinaryKeyComparer::Instance(), part, c.a.data(), c.b.data(), false), c.expected)
            << c.what;
        EXPECT_EQ(CompareKeyPart(TFVDBinaryKeyComparer::Instance(), part, c.b.data(), c.a.data(), false), -c.expected)
            << c.what;
    }
}

TEST(KeyCompare, WideTextComparesByUnitsAndFoldsLatinLetters) {
    auto wide = [](const std::u16string& s) { return PartBytes(s.data(), s.size() * 2, 20); };
    TFVDKeyPart part;
    part.DataType = 4;  // bftWideVarchar
    part.ShortSize = part.FullSize = 21;
    const TFVDKeyValueComparer& cmp = TFVDBinaryKeyComparer::Instance();
    EXPECT_LT(CompareKeyPart(cmp, part, wide(u"ab").data(), wide(u"abc").data(), true), 0);
    EXPECT_GT(CompareKeyPart(cmp, part, wide(u"\u20AC").data(), wide(u"z").data(), true), 0);
    EXPECT_NE(CompareKeyPart(cmp, part, wide(u"\u00C9T\u00C9").data(), wide(u"\u00E9t\u00E9").data(), true), 0);
    part.CaseInsensitive = true;
    EXPECT_EQ(CompareKeyPart(cmp, part, wide(u"\u00C9T\u00C9").data(), wide(u"\u00E9t\u00E9").data(), true), 0);
}

TEST(KeyCompare, NullsSortFirstAndDescendingInvertsEverything) {
    TFVDKeyPart part;
    part.DataType = 7;
    part.ShortSize = part.FullSize = 5;
    int32_t one = 1;
    auto null = PartBytes(&one, 4, 4, true);
    auto nullOtherBytes = null;
    nullOtherBytes[2] = 0x55;  // bytes after a null marker never count
    auto value = Num<int32_t>(-5);
    auto bigger = Num<int32_t>(5);
    const TFVDKeyValueComparer& cmp = TFVDBinaryKeyComparer::Instance();
    for (bool descending : {false, true}) {
        part.Descending = descending;
        int sign = descending ? -1 : 1;
        EXPECT_EQ(CompareKeyPart(cmp, part, null.data(), nullOtherBytes.data(), false), 0);
        EXPECT_EQ(CompareKeyPart(cmp, part, null.data(), value.data(), false), -1 * sign);
        EXPECT_EQ(CompareKeyPart(cmp, part, bigger.data(), null.data(), false), 1 * sign);
        EXPECT_EQ(CompareKeyPart(cmp, part, value.data(), bigger.data(), false), -1 * sign);
    }
}

TEST(KeyCompare, UnknownTypesAreRefusedByName) {
    struct Case { uint8_t type; const char* message; };
    const Case cases[] = {
        {18, "Unknown DataType: 'bftBlob'"},
        {24, "Unknown DataType: 'bftVarBytes'"},
        {0, "Unknown DataType: 'bftUnknown'"},
        {99, "Unknown DataType: '99'"},
    };
    for (const auto& c : cases) {
        TFVDKeyPart part;
        part.DataType = c.type;
        part.ShortSize = part.FullSize = 5;
        auto v = Num<int32_t>(1);
        try {
            CompareKeyPart(TFVDBinaryKeyComparer::Instance(), part, v.data(), v.data(), false);
            ADD_FAILURE() << int(c.type);
        } catch (const EFVDException& e) {
            EXPECT_EQ(e.NativeCode(), 30047);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}
