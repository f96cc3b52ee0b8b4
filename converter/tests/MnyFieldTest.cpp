// Each Money field type decodes to its exported form.
#include "converter/MnyError.h"
#include "converter/MnyRow.h"
#include "MnyTestFile.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fvd;
using namespace fvd::test;

TEST(MnyField, DecodesEachTypeToTheExportedForm) {
    MnyFile file = MnyFile::FromBytes(MoneyFile("", {}), "");
    // Builds a column with a one-letter name and only the fields the decoder reads here; the scale
    // is set only for the numeric cases.
    auto column = [](uint8_t type, uint8_t scale = 0) {
        MnyColumn c{std::string(1, 'c')};
        c.type = type;
        c.scale = scale;
        return c;
    };
    // 1.5 as a binary32, -2.25 as a binary64, 2 January 1900 12:00 as an OLE date.
    Bytes single = {0x00, 0x00, 0xC0, 0x3F};
    Bytes dbl = {0, 0, 0, 0, 0, 0, 0x02, 0xC0};
    Bytes date = {0, 0, 0, 0, 0, 0, 0x0C, 0x40};
    Bytes guid = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    Bytes numeric(17, 0);
    numeric[0] = 1;             // negative
    numeric[13] = 0x39;         // magnitude 12345 in the least significant word
    numeric[14] = 0x30;
    Bytes currency = {0xA8, 0x0E, 0xF9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // -455000

    // Only the member that matches the expected kind is compared, so in each row the zeros and
    // empty strings for the other kinds are placeholders.
    struct Case { const char* what; MnyColumn col; Bytes bytes; MnyValue::Kind kind; int64_t i; double d; const char* text; };
    // The integer types are read as signed except byte: 0xFF gives 255 as a byte, but four 0xFF
    // bytes give -1 as a long. Currency keeps its raw 64-bit integer, -455000, with no scaling,
    // and the date stays a Real day number rather than becoming text.
    const Case cases[] = {
        {"byte", column(kMnyByte), {0xFF}, MnyValue::Kind::Integer, 255, 0, ""},
        {"integer", column(kMnyInteger), {0xFE, 0xFF}, MnyValue::Kind::Integer, -2, 0, ""},
        {"long", column(kMnyLong), {0xFF, 0xFF, 0xFF, 0xFF}, MnyValue::Kind::Integer, -1, 0, ""},
        {"currency", column(kMnyCurrency), currency, MnyValue::Kind::Integer, -455000, 0, ""},
        {"single", column(kMnySingle), single, MnyValue::Kind::Real, 0, 1.5, ""},
        {"double", column(kMnyDouble), dbl, MnyValue::Kind::Real, 0, -2.25, ""},
        {"date", column(kMnyDateTime), date, MnyValue::Kind::Real, 0, 3.5, ""},
        {"guid", column(kMnyGuid), guid, MnyValue::Kind::Text, 0, 0, "{12345678-9ABC-DEF0-0102-030405060708}"},
        {"numeric", column(kMnyNumeric, 2), numeric, MnyValue::Kind::Text, 0, 0, "-123.45"},
        {"text", column(kMnyText), Utf16(u"Ça"), MnyValue::Kind::Text, 0, 0, "Ça"},
        {"binary", column(kMnyBinary), {1, 2}, MnyValue::Kind::Blob, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // The shared file gives the decoder a context, but none of these values needs any of its
        // pages.
        MnyValue v = DecodeMnyField(file, c.col, c.bytes);
        EXPECT_EQ(v.kind, c.kind) << c.what;
        if (c.kind == MnyValue::Kind::Integer) {
            EXPECT_EQ(v.integer, c.i) << c.what;
        } else if (c.kind == MnyValue::Kind::Real) {
            EXPECT_DOUBLE_EQ(v.real, c.d) << c.what;
        } else if (c.kind == MnyValue::Kind::Text) {
            EXPECT_EQ(v.text, c.text) << c.what;
        }
    }
    // The scale places the decimal point inside the magnitude and pads with leading zeros.
    // Magnitude 5 at scale 4 gives 0.0005, just as 12345 at scale 2 gave -123.45 once the sign
    // byte was set.
    Bytes small(17, 0);
    small[13] = 5;
    EXPECT_EQ(DecodeMnyField(file, column(kMnyNumeric, 4), small).text, "0.0005");

    // A fixed-size value of the wrong size is damage, not a value.
    for (uint8_t type : {kMnyLong, kMnyCurrency, kMnyDateTime, kMnyGuid})
        EXPECT_THROW(DecodeMnyField(file, column(type), Bytes(3, 0)), MnyError) << int(type);
    // A type code that no case above uses is refused with MnyError too, so an unknown type never
    // comes back as a value.
    EXPECT_THROW(DecodeMnyField(file, column(0x33), Bytes(3, 0)), MnyError);
}
