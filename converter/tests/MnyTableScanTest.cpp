// Table scans read definitions, live rows and long values across pages, and report damaged structures as corrupt.
#include "converter/MnyError.h"
#include "converter/MnyFile.h"
#include "converter/MnyLongValue.h"
#include "converter/MnyTableDef.h"
#include "converter/MnyTableScan.h"
#include "MnyTestFile.h"

#include <gtest/gtest.h>

using namespace fvd;
using namespace fvd::test;

namespace {

// Page layout of the hand-made file: 15 table definition, 16 its continuation,
// 17 usage map, 18 and 19 table rows, 20 and 21 long values.
constexpr uint32_t kTdef = 15, kTdefMore = 16, kMapPage = 17, kRows1 = 18, kRows2 = 19, kLval = 20, kLval2 = 21;

// Every column except the Boolean is variable-length, so the Row helper can build these rows.
// varIndex orders a row's values as id, mMemo, szName, amt. fFlag has no stored value and lives
// only in its null-mask bit.
std::vector<ColumnLayout> Columns() {
    // Stored in definition order unlike column-number order, as in the system tables.
    return {{kMnyText, 3, 2, false, 40, u"szName"},
            {kMnyLong, 0, 0, false, 4, u"id"},
            {kMnyMemo, 1, 1, false, 0xFFFF, u"mMemo"},
            {kMnyBoolean, 2, 0, true, 0, u"fFlag"},
            {kMnyCurrency, 4, 3, false, 8, u"amt"}};
}

// The definition over two pages, its column descriptors crossing from one to the next;
// the continuation page starts with its own 8-byte header.
std::pair<Bytes, Bytes> DefinitionPages(uint32_t rowCount, uint32_t nextOfContinuation = 0) {
    // The 330 blank index counters take 12 bytes each, so they put 63 + 3960 = 4023 bytes before
    // the column descriptors; that is what makes the cut at one page size fall among the
    // descriptors.
    Bytes def = TableDefinition(rowCount, RowWord(kMapPage, 0), Columns(), 330);
    const size_t split = kMnyPageSize;
    Bytes first(def.begin(), def.begin() + split);
    first.resize(kMnyPageSize, 0);
    // Bytes 4 to 7 of a definition page name its continuation. TableDefinition leaves them zero,
    // so only this line links page 15 to page 16.
    Put32(first, 4, kTdefMore);
    // The continuation repeats the definition page type 0x02 0x01, then two zero bytes and its own
    // next-page word: eight bytes the reader must skip before the definition resumes.
    Bytes more = {0x02, 0x01, 0, 0};
    Append32(more, nextOfContinuation);
    more.insert(more.end(), def.begin() + split, def.end());
    more.resize(kMnyPageSize, 0);
    return {first, more};
}

// Values are little-endian, as in the file. I64 writes the low word first, so -455000 is stored as
// its 64-bit two's complement.
Bytes I32(int32_t v) { Bytes b; Append32(b, static_cast<uint32_t>(v)); return b; }
Bytes I64(int64_t v) { Bytes b; Append32(b, static_cast<uint32_t>(v)); Append32(b, static_cast<uint32_t>(v >> 32)); return b; }

// This builds a 12-byte long value header: a word whose top bits pick the kind (0x80000000 inline,
// 0x40000000 one row, neither a chain) with the length below, then the row word of the first
// stored piece, then four zero bytes. Any inline data follows.
Bytes LongValueField(uint32_t kindAndLength, uint32_t rowWord, const Bytes& inlineData = {}) {
    Bytes f;
    Append32(f, kindAndLength);
    Append32(f, rowWord);
    Append32(f, 0);
    Append(f, inlineData);
    return f;
}

// The text is the 0xFF 0xFE marker followed by one byte per character, so "court" takes 7 bytes.
Bytes Compressed(const std::string& latin1) {
    Bytes b(2 + latin1.size());
    b[0] = 0xFF;
    b[1] = 0xFE;
    std::copy(latin1.begin(), latin1.end(), b.begin() + 2);
    return b;
}

// pages[i] becomes page 15 + i, because MoneyFile writes the header and pages 1 to 14 before
// these.
struct Fixture {
    std::vector<Bytes> pages;  // pages 15..21
    Bytes file() const { return MoneyFile("", pages); }
};

// Five live rows exercising inline, single-row and chained memos, an overflow row, a
// deleted row, nulls and Booleans; the chained memo is 5000 bytes over two pieces.
Fixture MakeFixture() {
    auto [def, more] = DefinitionPages(5);
    // This is an inline usage map: type byte 0x00, then first page 18, then a bitmap whose bit i
    // stands for page 18 + i.
    Bytes map = {0x00};
    Append32(map, kRows1);
    map.push_back(0x03);  // pages 18 and 19
    Bytes mapPage = DataPage(kTdef, {{map}});

    std::string longText(5000, 'x');
    // Every seventh character becomes a letter: i = 0 gives 'a' and i = 7 gives 'h', so the text
    // starts "axxxxxxh" as the test expects.
    for (size_t i = 0; i < longText.size(); i += 7) longText[i] = static_cast<char>('a' + i % 26);
    Bytes chained = Compressed(longText);  // 5002 bytes
    // Each chain piece starts with the row word of the next piece. Piece 1 holds 3000 bytes and
    // points at page 21 row 0. Piece 2 holds the other 2002 bytes and ends the chain with 0.
    Bytes piece1;
    Append32(piece1, RowWord(kLval2, 0));
    piece1.insert(piece1.end(), chained.begin(), chained.begin() + 3000);
    Bytes piece2;
    Append32(piece2, 0);
    piece2.insert(piece2.end(), chained.begin() + 3000, chained.end());
    Bytes single = Utf16(u"Loyer été €");
    // Long value pages carry "LVAL" at byte 4 instead of an owner. Row 0 is the single-row memo
    // and row 1 is the first chain piece.
    Bytes lval = DataPage(0, {{single}, {piece1}}, true);
    Bytes lval2 = DataPage(0, {{piece2}}, true);

    Bytes inlineMemo = Compressed("court");
    // All five null-mask bits are set, so fFlag reads true. The memo header is 0x80000000 | 7,
    // with the text inline.
    Bytes row0 = Row(5, {I32(1), LongValueField(0x80000000u | inlineMemo.size(), 0, inlineMemo), Utf16(u"Épargne"), I64(-455000)},
                     {0, 1, 2, 3, 4});
    // szName is null (no value, bit 3 clear) and fFlag is false (bit 2 clear), while amt is a
    // present zero. The memo is 22 bytes, in page 20 row 0.
    Bytes row1 = Row(5, {I32(2), LongValueField(0x40000000u | single.size(), RowWord(kLval, 0)), {}, I64(0)},
                     {0, 1, 4});
    Bytes deleted = Row(5, {I32(99)}, {0});
    // The overflow stub holds only the row word of the real row, page 19 row 0.
    Bytes pointer;
    Append32(pointer, RowWord(kRows2, 0));
    // With no kind bits set, the memo is a chain of 5002 bytes starting at page 20 row 1.
    Bytes row3 = Row(5, {I32(3), LongValueField(static_cast<uint32_t>(chained.size()), RowWord(kLval, 1))}, {0, 1, 2});
    // A row stored with fewer columns than the table now has: the later ones are null.
    Bytes row4 = Row(2, {I32(4)}, {0});
    // The slot order gives row 0, row 1, the deleted row, then the overflow stub.
    Bytes rows1 = DataPage(kTdef, {{row0}, {row1}, {deleted, 0x8000}, {pointer, 0x4000}});
    // Row 3 carries the 0x8000 flag on page 19, so it is read only once, through the stub, and
    // comes third in the results.
    Bytes rows2 = DataPage(kTdef, {{row3, 0x8000}, {row4}});
    return {{def, more, mapPage, rows1, rows2, lval, lval2}};
}

// Rows are gathered in scan order, and the table definition is read again from page 15 on each
// call.
std::vector<std::vector<MnyValue>> ReadAll(const MnyFile& file) {
    std::vector<std::vector<MnyValue>> rows;
    ScanMnyTable(file, ReadTableDef(file, kTdef), [&](const std::vector<MnyValue>& r) { rows.push_back(r); });
    return rows;
}

}  // namespace

TEST(MnyTableScan, ReadsDefinitionAcrossContinuationPages) {
    MnyFile file = MnyFile::FromBytes(MakeFixture().file(), "");
    MnyTableDef def = ReadTableDef(file, kTdef);
    EXPECT_EQ(def.rowCount, 5u);
    ASSERT_EQ(def.columns.size(), 5u);
    const char* names[] = {"id", "mMemo", "fFlag", "szName", "amt"};  // by column number
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(def.columns[i].name, names[i]);
    // Find matches names regardless of case, and an unknown name gives nullptr.
    EXPECT_EQ(def.Find("SZNAME")->length, 40);
    EXPECT_EQ(def.Find("nothing"), nullptr);
}

TEST(MnyTableScan, ReadsLiveRowsWithLongValuesOverflowAndDeletedRows) {
    MnyFile file = MnyFile::FromBytes(MakeFixture().file(), "");
    auto rows = ReadAll(file);
    ASSERT_EQ(rows.size(), 4u);  // the deleted row and the overflow target are not read twice

    EXPECT_EQ(rows[0][0].integer, 1);
    EXPECT_EQ(rows[0][1].text, "court");
    EXPECT_EQ(rows[0][2].integer, 1);  // Boolean from the null mask
    EXPECT_EQ(rows[0][3].text, "Épargne");
    EXPECT_EQ(rows[0][4].integer, -455000);

    EXPECT_EQ(rows[1][1].text, "Loyer été €");
    EXPECT_EQ(rows[1][2].integer, 0);
    EXPECT_TRUE(rows[1][3].isNull());
    EXPECT_EQ(rows[1][4].integer, 0);
    EXPECT_FALSE(rows[1][4].isNull());

    EXPECT_EQ(rows[2][0].integer, 3);  // reached through the overflow pointer
    ASSERT_EQ(rows[2][1].text.size(), 5000u);
    EXPECT_EQ(rows[2][1].text.substr(0, 8), "axxxxxxh");
    EXPECT_EQ(rows[2][1].text.back(), 'x');

    EXPECT_EQ(rows[3][0].integer, 4);
    // Row 4 was stored with two columns, so columns 1 to 4 are null, except that the Boolean may
    // read as false.
    for (size_t c = 1; c < 5; ++c)
        EXPECT_TRUE(rows[3][c].isNull() || (c == 2 && rows[3][c].integer == 0)) << c;
}

// Each damage must give MnyError(Corrupt), never a crash, a hang or a wrong read.
TEST(MnyTableScan, DamagedStructuresAreReportedAsCorrupt) {
    // Each case damages a fresh fixture in place, by index: 0 is page 15, 1 page 16, 2 the usage
    // map, 3 page 18 and 5 page 20.
    struct Case { const char* what; void (*damage)(Fixture&); };
    const Case cases[] = {
        {"definition chain loops", [](Fixture& f) { f.pages[1] = DefinitionPages(5, kTdef).second; }},
        {"continuation is not a definition", [](Fixture& f) { f.pages[1][0] = 0x01; }},
        {"definition length past its pages", [](Fixture& f) { Put32(f.pages[0], 8, 3 * kMnyPageSize); }},
        {"usage map names a page past the end", [](Fixture& f) { f.pages[2][kMnyPageSize - 1] = 0x83; }},
        {"unknown usage map type", [](Fixture& f) { f.pages[2][kMnyPageSize - 6] = 7; }},
        {"row count beyond the slot table", [](Fixture& f) { Put16(f.pages[3], 0x0C, 0x9000); }},
        {"row offset before the slot table", [](Fixture& f) { Put16(f.pages[3], 0x0E, 4); }},
        {"overflow pointer to a missing row", [](Fixture& f) {
             // The offset of slot 3 of page 18 sits at 0x0E + 2 × 3 = 0x14. Masking with 0x1FFF
             // drops the flag bits to give the stub's offset. The stub's row word then names row 9
             // of page 19, which holds only two rows.
             Bytes p; Append32(p, RowWord(kRows2, 9));
             std::memcpy(&f.pages[3][(f.pages[3][0x14] | (f.pages[3][0x15] << 8)) & 0x1FFF], p.data(), 4); }},
        {"overflow rows pointing at each other", [](Fixture& f) {
             // The stub now names slot 3 of page 18, which is itself.
             Bytes p; Append32(p, RowWord(kRows1, 3));
             std::memcpy(&f.pages[3][(f.pages[3][0x14] | (f.pages[3][0x15] << 8)) & 0x1FFF], p.data(), 4); }},
        {"long value chain loops", [](Fixture& f) {
             // Slot 1 of page 20 (its offset is at 0x10) is the first chain piece, and its
             // next-row word now points back at itself.
             size_t at = (f.pages[5][0x10] | (f.pages[5][0x11] << 8)) & 0x1FFF;
             Put32(f.pages[5], at, RowWord(kLval, 1)); }},
        {"long value chain ends early", [](Fixture& f) {
             // The chain now stops after 3000 of its 5002 bytes.
             size_t at = (f.pages[5][0x10] | (f.pages[5][0x11] << 8)) & 0x1FFF;
             Put32(f.pages[5], at, 0); }},
        {"long value on a table page", [](Fixture& f) { std::memcpy(&f.pages[5][4], "XXXX", 4); }},
        {"variable offsets past the row", [](Fixture& f) {
             size_t start = (f.pages[3][0x0E] | (f.pages[3][0x0F] << 8)) & 0x1FFF;
             // Row 0 ends the page: its last byte is the one-byte null mask, the two bytes before
             // it are the variable count, and the two before those are the offset of variable 0,
             // set here to 0xFFF0.
             Put16(f.pages[3], kMnyPageSize - 1 - 2 - 2, 0xFFF0); (void)start; }},
    };
    // A case passes only by throwing MnyError of kind Corrupt. Any other exception escapes and
    // fails the test.
    for (const auto& c : cases) {
        Fixture f = MakeFixture();
        c.damage(f);
        try {
            MnyFile file = MnyFile::FromBytes(f.file(), "");
            ReadAll(file);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const MnyError& e) {
            EXPECT_EQ(e.kind(), MnyError::Kind::Corrupt) << c.what << ": " << e.what();
        }
    }
}

TEST(MnyLongValue, RefusesImpossibleHeaders) {
    MnyFile file = MnyFile::FromBytes(MakeFixture().file(), "");
    struct Case { const char* what; Bytes field; };
    const Case cases[] = {
        {"inline longer than the field", LongValueField(0x80000000u | 50, 0, Bytes(10, 'a'))},
        {"unknown kind", LongValueField(0xC0000005u, 0)},
        {"chain longer than the file", LongValueField(0x3FFFFFFFu, RowWord(kLval, 1))},
        {"single row longer than the row", LongValueField(0x40000000u | 4000, RowWord(kLval, 0))},
        {"header cut short", Bytes{0x05, 0x00, 0x00}},
    };
    // Each header is read alone against the intact file. 0x3FFFFFFF asks for about a gigabyte, and
    // 4000 bytes exceed the 22-byte row 0 of page 20.
    for (const auto& c : cases) EXPECT_THROW(ReadLongValue(file, c.field), MnyError) << c.what;
}

TEST(MnyFile, WrongPasswordIsCaughtByTheCatalogueWhenTheHeaderHasNoCheck) {
    // The header has zero check bytes, so only pages 1 to 14, enciphered for "secret", can reveal
    // a wrong password. The test expects "SECRET" to open them as well.
    Bytes bytes = MoneyFile("secret", MakeFixture().pages);
    EXPECT_NO_THROW(MnyFile::FromBytes(bytes, "SECRET"));
    try {
        MnyFile::FromBytes(bytes, "");
        ADD_FAILURE() << "opened with no password";
    } catch (const MnyError& e) {
        EXPECT_EQ(e.kind(), MnyError::Kind::WrongPassword);
    }
}

// Large files map their pages through usage-map pages (type 0x05) instead of an inline bitmap.
TEST(MnyTableScan, FollowsAReferenceUsageMap) {
    Fixture f = MakeFixture();
    // This is a reference usage map: type 0x01 followed by one map-page number per range of pages,
    // with 0 for a range that has none.
    Bytes reference = {0x01};
    Append32(reference, 22);  // the map page for pages 0..32735
    Append32(reference, 0);   // no pages in the next range
    f.pages[2] = DataPage(kTdef, {{reference}});
    Bytes mapPage(kMnyPageSize, 0);
    mapPage[0] = 0x05;
    mapPage[1] = 0x01;
    // A map page's bitmap starts at byte 4, so page 18 is byte 6 bit 2 and page 19 is byte 6 bit
    // 3.
    mapPage[4 + kRows1 / 8] |= static_cast<uint8_t>(1u << (kRows1 % 8));
    mapPage[4 + kRows2 / 8] |= static_cast<uint8_t>(1u << (kRows2 % 8));
    f.pages.push_back(mapPage);  // page 22
    MnyFile file = MnyFile::FromBytes(f.file(), "");
    auto rows = ReadAll(file);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2][0].integer, 3);

    f.pages.back()[0] = 0x01;  // not a usage-map page any more
    EXPECT_THROW(ReadAll(MnyFile::FromBytes(f.file(), "")), MnyError);
}
