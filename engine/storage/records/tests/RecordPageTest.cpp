// Record layouts in memory and on disk, and the slots of a small record page.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/storage/records/FieldTypes.h"
#include "engine/storage/file/Page.h"
#include "engine/storage/records/RecordLayout.h"
#include "engine/storage/records/SmallRecordPage.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using namespace fvd::test;

TEST(RecordLayout, FieldSizesOnDiskAndInMemory) {
    struct Case { TFVDBaseFieldType type; int32_t n; int32_t disk; int32_t memory; };
    // Character and byte fields take n + 1 bytes on disk, and wide characters take 2n + 2. BLOB
    // and CLOB references take 6 bytes on disk but 10 in memory. Every other type has the same
    // size in both forms.
    const Case cases[] = {
        {bftVarchar, 40, 41, 41},   {bftWideVarchar, 40, 82, 82}, {bftChar, 3, 4, 4},
        {bftWideChar, 0, 2, 2},     {bftSignedInt8, 0, 1, 1},     {bftSignedInt16, 0, 2, 2},
        {bftSignedInt32, 0, 4, 4},  {bftSignedInt64, 0, 8, 8},    {bftUnsignedInt16, 0, 2, 2},
        {bftSingle, 0, 4, 4},       {bftDouble, 0, 8, 8},         {bftExtended, 0, 10, 10},
        {bftDate, 0, 4, 4},         {bftTime, 0, 4, 4},           {bftDateTime, 0, 8, 8},
        {bftBlob, 0, 6, 10},        {bftClob, 0, 6, 10},          {bftWideClob, 0, 6, 10},
        {bftLogical, 0, 2, 2},      {bftCurrency, 0, 8, 8},       {bftBytes, 16, 17, 17},
        {bftVarBytes, 16, 17, 17},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiskDataSize(c.type, c.n), c.disk) << int(c.type);
        EXPECT_EQ(MemoryDataSize(c.type, c.n), c.memory) << int(c.type);
    }
    std::string msg;
    // 30050 is raised for a type number with no size.
    EXPECT_EQ(NativeCodeOf([] { DiskDataSize(TFVDBaseFieldType(25), 0); }, &msg), 30050);
    EXPECT_EQ(msg, "Unknown DataType: '25'");
    // A layout with no fields is refused.
    EXPECT_EQ(NativeCodeOf([] { RecordLayout({}); }, &msg), 20142);
    EXPECT_EQ(msg, "Error creating table - no fields were specified");
}

TEST(RecordLayout, DatesAndTimesAsStored) {
    EXPECT_EQ(EncodeDate(36526.0), 730120);         // 1 January 2000
    EXPECT_EQ(EncodeDate(36526.75), 730120);        // time of day does not count
    EXPECT_EQ(EncodeDate(0.0), 693594);             // 30 December 1899
    // The fraction of a day becomes milliseconds: (0.5 + 1/48) × 86 400 000 = 45 000 000. For
    // 36526.5, only the 0.5 counts, giving 43 200 000.
    EXPECT_EQ(EncodeTime(0.5 + 1.0 / 48), 45000000);  // 12:30:00
    EXPECT_EQ(EncodeTime(36526.5), 43200000);
    // 730120 - 693594 = 36526 days after day 0.
    EXPECT_DOUBLE_EQ(DecodeDate(730120), 36526.0);
    EXPECT_DOUBLE_EQ(DecodeTime(43200000), 0.5);
}

TEST(RecordLayout, NineFieldsWithABlobConvertBetweenMemoryAndDisk) {
    RecordLayout layout({{bftSignedInt32}, {bftVarchar, 5}, {bftClob}, {bftDouble}, {bftDate},
                         {bftDateTime}, {bftSignedInt16}, {bftVarchar, 1}, {bftSignedInt32}});
    // Nine fields need nine null bits, which takes two bytes.
    EXPECT_EQ(layout.NullBitmapSize(), 2);
    EXPECT_EQ(layout.DiskRecordSize(), 2 + 4 + 6 + 6 + 8 + 4 + 8 + 2 + 2 + 4);
    // The only difference is the CLOB's extra 4 bytes in memory.
    EXPECT_EQ(layout.MemoryRecordSize(), layout.DiskRecordSize() + 4);
    EXPECT_EQ(layout.Field(3).DiskOffset, 2 + 4 + 6 + 6);
    // Field 3 starts after the bitmap (2), int32 (4), varchar(5) (6) and CLOB. The CLOB takes 6
    // bytes on disk, giving 18, and 10 in memory, giving 22.
    EXPECT_EQ(layout.Field(3).MemoryOffset, 2 + 4 + 6 + 10);

    // Every field null: bits 0 to 8 set, values zero.
    std::vector<uint8_t> mem(size_t(layout.MemoryRecordSize()), 0xEE), disk(size_t(layout.DiskRecordSize()), 0xAA);
    // Only the bitmap is cleared. The 0xEE field bytes stay as they are.
    std::memset(mem.data(), 0, 2);
    for (int i = 0; i < 9; ++i) RecordLayout::SetNull(mem.data(), i, true);
    EXPECT_EQ(mem[0], 0xFF);
    // Bit 8 is bit 0 of the second byte.
    EXPECT_EQ(mem[1], 0x01);

    // Values land at their disk offsets; a BLOB reference keeps its first 6 bytes only.
    RecordLayout::SetNull(mem.data(), 2, false);
    RecordLayout::SetNull(mem.data(), 3, false);
    const uint8_t blobRef[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::memcpy(mem.data() + layout.Field(2).MemoryOffset, blobRef, 10);
    const double amount = -12.5;
    std::memcpy(mem.data() + layout.Field(3).MemoryOffset, &amount, 8);
    layout.MemoryToDisk(mem.data(), disk.data());
    // Clearing bits 2 and 3 of 0xFF gives 0xF3. The bitmap is copied to disk unchanged.
    EXPECT_EQ(disk[0], 0xF3);
    EXPECT_EQ(disk[1], 0x01);
    EXPECT_EQ(0, std::memcmp(disk.data() + layout.Field(2).DiskOffset, blobRef, 6));
    double back;
    std::memcpy(&back, disk.data() + layout.Field(3).DiskOffset, 8);
    EXPECT_EQ(back, amount);

    std::vector<uint8_t> mem2(mem.size(), 0x77);
    layout.DiskToMemory(disk.data(), mem2.data());
    EXPECT_EQ(0, std::memcmp(mem2.data() + layout.Field(2).MemoryOffset, blobRef, 6));
    // The memory buffer is zeroed before fields are copied back, so the 0x77 fill does not survive
    // in the last 4 reference bytes.
    EXPECT_EQ(mem2[size_t(layout.Field(2).MemoryOffset + 6)], 0) << "rest of the reference is zeroed";
    EXPECT_TRUE(RecordLayout::IsNull(mem2.data(), 8));
    EXPECT_FALSE(RecordLayout::IsNull(mem2.data(), 3));
}

namespace {

struct PageFixture {
    TFVDPage page{nullptr, 4096, 40};
    std::vector<uint8_t> Record(uint8_t fill, int32_t size = 100) { return std::vector<uint8_t>(size_t(size), fill); }
};

}  // namespace

TEST(SmallRecordPage, SlotsOfTheWorkedExample) {
    // 4055 / 100.125 truncates to 40. 4055 / 4054.125 truncates to 1. 4055 / 4055.125 is below 1
    // and raises the error.
    EXPECT_EQ(TFVDSmallRecordPage::MaxRecordsOnPage(4056, 100), 40);
    EXPECT_EQ(TFVDSmallRecordPage::MaxRecordsOnPage(4056, 4054), 1);
    std::string msg;
    EXPECT_EQ(NativeCodeOf([] { TFVDSmallRecordPage::MaxRecordsOnPage(4056, 4055); }, &msg), 20174);
    EXPECT_EQ(msg,
              "Cannot create table. Record is too large to fit in current database page. Please increase page size of "
              "database file or decrease record size");

    PageFixture f;
    TFVDSmallRecordPage view(&f.page, 40, 100);
    // ceil(40 / 8) = 5 bitmap bytes.
    EXPECT_EQ(view.RecordDataOffset(), 5);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(view.AddRecord(f.Record(uint8_t(i + 1)).data()), i);
    EXPECT_TRUE(f.page.IsDirty());
    EXPECT_EQ(f.page.Data()[5], 1) << "slot 0 starts at data byte 5";
    // Slot 39 covers bytes 5 + 39 × 100 through 4004.
    EXPECT_EQ(f.page.Data()[4004], 40) << "slot 39 ends at data byte 4004";
    EXPECT_EQ(f.page.Data()[4005], 0);
    // All 40 bits are set across all 5 bytes, with no padding bits.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.page.Data()[i], 0xFF);
    EXPECT_EQ(NativeCodeOf([&] { view.AddRecord(f.Record(0).data()); }, &msg), 20141);
    EXPECT_EQ(msg, "Cannot add record to page. Page is full");

    // 41 slots need a 6-byte bitmap plus 4100 bytes, which is more than the data area.
    EXPECT_EQ(NativeCodeOf([&] { TFVDSmallRecordPage(&f.page, 41, 100); }), 20140);
}

TEST(SmallRecordPage, AddUpdateDeleteAndSlotNavigation) {
    PageFixture f;
    TFVDSmallRecordPage view(&f.page, 40, 100);
    for (int i = 0; i < 6; ++i) view.AddRecord(f.Record(uint8_t('a' + i)).data());
    // Slots 0 to 5 hold 'a' to 'f'. After these deletes, slots 0, 2, 3 and 5 are in use.
    EXPECT_TRUE(view.DeleteRecord(1));
    EXPECT_TRUE(view.DeleteRecord(4));
    EXPECT_FALSE(view.DeleteRecord(4)) << "already empty";
    EXPECT_FALSE(view.UpdateRecord(1, f.Record('z').data()));
    EXPECT_TRUE(view.UpdateRecord(2, f.Record('Z').data()));
    EXPECT_EQ(view.GetRecordCount(), 4);

    struct Nav { int32_t slot; int32_t next; int32_t prior; int32_t recNoOnPage; };
    // Empty slots 1 and 4 still work as starting points. Next and prior skip unused slots, and
    // recNoOnPage counts the used slots below the given slot.
    const Nav nav[] = {{0, 2, -1, 0}, {2, 3, 0, 1}, {3, 5, 2, 2}, {5, -1, 3, 3}, {1, 2, 0, 1}, {4, 5, 3, 3}};
    for (const auto& n : nav) {
        EXPECT_EQ(view.GetNextRecordID(n.slot), n.next) << n.slot;
        EXPECT_EQ(view.GetPriorRecordID(n.slot), n.prior) << n.slot;
        EXPECT_EQ(view.GetRecNoOnPage(n.slot), n.recNoOnPage) << n.slot;
    }
    EXPECT_EQ(view.GetFirstRecordID(), 0);
    EXPECT_EQ(view.GetLastRecordID(), 5);
    EXPECT_EQ(view.GetRecordID(2), 3);
    // Only four records remain, so index 4 does not exist.
    EXPECT_EQ(view.GetRecordID(4), -1);

    std::vector<uint8_t> out(100);
    EXPECT_TRUE(view.GetRecordBuffer(2, out.data()));
    EXPECT_EQ(out, f.Record('Z'));
    EXPECT_FALSE(view.GetRecordBuffer(1, out.data()));
    // The lowest free slot is reused first.
    EXPECT_EQ(view.AddRecord(f.Record('n').data()), 1);
    EXPECT_EQ(view.AddRecord(f.Record('o').data()), 4);
    // Both holes are filled first, and only then is slot 6 used.
    EXPECT_EQ(view.AddRecord(f.Record('p').data()), 6);
}
