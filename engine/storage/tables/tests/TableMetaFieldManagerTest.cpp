// Field managers: auto-increment values on insert, the counters file, defaults and record conversion.
#include <gtest/gtest.h>

#include "engine/storage/tables/BaseFieldManager.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/records/RecordLayout.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;

namespace {

// Builds a field definition whose stored base type is derived from the advanced type through
// StoredBaseTypeOf, so the cases below only name the advanced type; the size defaults to 0 for
// types that take none.
TFVDFieldDef Field(const char* name, TFVDAdvancedFieldType type, int32_t size = 0) {
    TFVDFieldDef f;
    f.Name = name;
    f.AdvancedFieldType = type;
    f.BaseFieldType = StoredBaseTypeOf(type);
    f.FieldSize = size;
    return f;
}

// Produces a zero-filled buffer of MemoryRecordSize bytes with every field's null flag set, so
// every field starts unset; the managers only generate or default fields that are still null.
std::vector<uint8_t> NullRecord(const TFVDBaseFieldManager& m) {
    std::vector<uint8_t> r(size_t(m.MemoryRecordSize()), 0);
    for (int32_t i = 0; i < m.FieldCount(); ++i) RecordLayout::SetNull(r.data(), i, true);
    return r;
}

}  // namespace

TEST(TFVDBaseFieldManager, AutoIncrementValuesOnInsert) {
    // Each insert is either null (generate) or an explicit value; -1 in `expect` = 20160.
    struct Insert { bool explicitValue; int64_t value; int64_t expect; };
    struct Case {
        const char* what; TFVDAdvancedFieldType type; int64_t initial, increment, min, max; bool cycled;
        std::vector<Insert> inserts;
    };
    // Traced examples: "initial and step" gives 100 + 10 = 110 and then 120, so the first
    // generated value is initial plus increment. In the explicit case, 50 lifts the last value so
    // the next one is 51, but a lower 7 does not pull it back, so 52 follows. With max 2, the
    // third insert throws; when cycled it wraps to the min of 10.
    const Case cases[] = {
        {"plain", aftAutoInc, 0, 1, 0, INT64_MAX, false, {{false, 0, 1}, {false, 0, 2}, {false, 0, 3}}},
        {"initial and step", aftAutoIncLargeint, 100, 10, 0, INT64_MAX, false, {{false, 0, 110}, {false, 0, 120}}},
        {"step 0 counts as 1", aftAutoInc, 5, 0, 0, INT64_MAX, false, {{false, 0, 6}, {false, 0, 7}}},
        {"explicit larger value moves the last up", aftAutoInc, 0, 1, 0, INT64_MAX, false,
         {{false, 0, 1}, {true, 50, 50}, {false, 0, 51}, {true, 7, 7}, {false, 0, 52}}},
        {"max exceeded", aftAutoInc, 0, 1, 0, 2, false, {{false, 0, 1}, {false, 0, 2}, {false, 0, -1}}},
        {"max exceeded, cycled", aftAutoInc, 0, 1, 10, 2, true, {{false, 0, 1}, {false, 0, 2}, {false, 0, 10}}},
        {"max 0 means none", aftAutoInc, 0, 1, 0, 0, false, {{false, 0, 1}, {false, 0, 2}}},
        {"byte field keeps the low byte", aftAutoIncByte, 254, 1, 0, INT64_MAX, false, {{false, 0, 255}}},
    };
    for (const auto& c : cases) {
        auto f = Field("Code", c.type);
        f.AutoincInitialValue = c.initial;
        f.AutoincIncrement = c.increment;
        f.AutoincMinValue = c.min;
        f.AutoincMaxValue = c.max;
        f.AutoincCycled = c.cycled;
        // The string field comes first, so Code sits at index 1 and field 0 can show that
        // generation touches only the auto-increment field.
        TFVDBaseFieldManager m({Field("Libelle", aftString, 10), f});
        for (const auto& ins : c.inserts) {
            auto r = NullRecord(m);
            if (ins.explicitValue) {
                TFVDBaseFieldManager::WriteInteger(m.FieldDef(1), r.data(), ins.value);
                // Clearing the null flag is what makes the written value count as explicit.
                RecordLayout::SetNull(r.data(), 1, false);
            }
            // A negative expectation means the call must throw. ADD_FAILURE reports a call that
            // returns, and continue skips the value checks for that insert.
            if (ins.expect < 0) {
                try {
                    m.ApplyAutoincsToRecordBuffer(r.data());
                    ADD_FAILURE() << c.what;
                } catch (const EFVDException& e) {
                    EXPECT_STREQ(e.what(), "Autoinc max value exceeded for field 'Code' - Native error: 20160");
                }
                continue;
            }
            m.ApplyAutoincsToRecordBuffer(r.data());
            EXPECT_FALSE(RecordLayout::IsNull(r.data(), 1)) << c.what;
            EXPECT_TRUE(RecordLayout::IsNull(r.data(), 0)) << c.what;  // other fields untouched
            // ReadInteger reads the field by its definition's width, so the byte case compares 254
            // + 1 = 255.
            EXPECT_EQ(TFVDBaseFieldManager::ReadInteger(m.FieldDef(1), r.data()), ins.expect) << c.what;
        }
    }
}

TEST(TFVDBaseFieldManager, CountersFileCarriesTheLastValues) {
    auto code = Field("Code", aftAutoInc);
    TFVDBaseFieldManager m({Field("Libelle", aftString, 10), code});
    // Asking for the last value before any has been generated raises native code 30012.
    EXPECT_EQ(NativeCodeOf([&] { m.LastAutoincValue(1); }), 30012);
    m.GetNextAutoinc(1);
    m.GetNextAutoinc(1);
    EXPECT_EQ(m.LastAutoincValue(1), 2);
    TFVDTableCounters counters;
    // One slot per field, with 0 for the non-auto-increment Libelle, gives {0, 2}.
    m.SaveMostUpdated(counters);
    EXPECT_EQ(counters.LastAutoIncValues, (std::vector<int64_t>{0, 2}));
    TFVDBaseFieldManager reopened({Field("Libelle", aftString, 10), code});
    // A fresh manager fed these counters resumes after 2 instead of restarting at 1.
    reopened.LoadMostUpdated(counters);
    EXPECT_EQ(reopened.GetNextAutoinc(1), 3);
    // Three slots for two fields make the load fail.
    counters.LastAutoIncValues.push_back(0);
    EXPECT_THROW(reopened.LoadMostUpdated(counters), EFVDException);
}

TEST(TFVDBaseFieldManager, DefaultsAndRecordConversion) {
    auto lib = Field("Libelle", aftString, 5);
    lib.DefaultValue = {bftVarchar, false, {'a', 'b', 0}};
    auto memo = Field("Memo", aftMemo);
    memo.DefaultValue = {bftClob, false, {'x', 0}};  // BLOB fields take no default
    auto qty = Field("Qte", aftInteger);
    // The default's stored type differs from the integer field's. Without an evaluator it is not
    // applied, so Qte stays null.
    qty.DefaultValue = {bftDouble, false, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}};  // needs conversion
    TFVDBaseFieldManager m({lib, memo, qty});
    auto r = NullRecord(m);
    m.ApplyDefaultValuesToRecordBuffer(r.data());
    EXPECT_FALSE(RecordLayout::IsNull(r.data(), 0));
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + m.FieldDef(0).MemoryOffset), "ab");
    EXPECT_TRUE(RecordLayout::IsNull(r.data(), 1));
    EXPECT_TRUE(RecordLayout::IsNull(r.data(), 2));  // no evaluator: left null
    auto r2 = NullRecord(m);
    // The evaluator is asked per field and returns true only when it has written dest itself.
    // Returning false for Libelle and Memo leaves them to the built-in handling.
    m.ApplyDefaultValuesToRecordBuffer(r2.data(), [](const TFVDFieldDef& f, uint8_t* dest) {
        if (f.Name != "Qte") return false;
        PutLE<int32_t>(dest, 1);
        return true;
    });
    EXPECT_FALSE(RecordLayout::IsNull(r2.data(), 2));
    EXPECT_EQ(GetLE<int32_t>(r2.data() + m.FieldDef(2).MemoryOffset), 1);

    // Memory and disk records differ only by the BLOB slot after the reference.
    EXPECT_EQ(m.MemoryRecordSize(), 1 + 6 + 10 + 4);
    // The memo takes 10 bytes in memory but 6 on disk. That 4-byte gap is the whole difference
    // between the two sizes.
    EXPECT_EQ(m.DiskRecordSize(), 1 + 6 + 6 + 4);
    std::vector<uint8_t> mem(size_t(m.MemoryRecordSize()));
    // Each byte holds its index + 1, so the copy can be traced. Disk keeps bytes 1–13, skips 14–17
    // (the memo's in-memory slot) and resumes at 18–21 for Qte.
    for (size_t i = 0; i < mem.size(); ++i) mem[i] = uint8_t(i + 1);
    std::vector<uint8_t> disk(size_t(m.DiskRecordSize()));
    m.MemRecordBufferToDiskRecordBuffer(mem.data(), disk.data());
    EXPECT_EQ(disk, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 19, 20, 21}));
    std::vector<uint8_t> back(mem.size());
    m.DiskRecordBufferToMemRecordBuffer(disk.data(), back.data());
    auto expected = mem;
    // 0-based positions 13–16 are that slot, which comes back zero-filled from disk.
    std::fill(expected.begin() + 13, expected.begin() + 17, 0);  // the cache slot is not stored
    EXPECT_EQ(back, expected);
}
