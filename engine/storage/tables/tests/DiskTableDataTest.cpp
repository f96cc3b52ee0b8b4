// Disk tables through the shared table data: every dossier field type and two indexes, rows
// with memos up to megabytes written, the file closed and reopened and everything read back;
// updates and deletes reaching records, indexes and memos; emptying, renaming, deleting;
// a refused duplicate key leaving the table as it was.
#include <gtest/gtest.h>
#include <map>

#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tables/DiskTableData.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

using namespace fvd;
using namespace fvd::test;

namespace {

// Codes start at 1, so after kRows inserts the highest code is also kRows.
constexpr int kRows = 2500;

// A scratch dossier file, the database data opened over it, and a RawRecord built from the test
// fields to make and read record buffers.
struct Dossier {
    ScratchDir dir;
    std::string file = dir.File("dossier.fvd");
    TFVDDiskDatabaseData db;
    RawRecord raw{TestFields()};

    // Everything read afterwards comes from the file; CloseDatabase raises 10050 while a table
    // data is still open, so every table must be closed first.
    void Reopen() {
        db.CloseDatabase();
        db.OpenDatabase(file);
    }
    // Inserts row i; its generated code goes to `code`.
    TFVDPageItemID Insert(TFVDTableData& t, int i, int32_t* code = nullptr) {
        TestRow row = MakeTestRow(i);
        auto r = raw.New();
        raw.Put(r, fNum, row.num);
        raw.Put(r, fSmall, row.small);
        raw.Put(r, fMt, row.mt);
        raw.PutText(r, fLib, row.lib);
        raw.Put(r, fDt, row.dt);
        raw.Put(r, fDth, row.dth);
        // Code is never put, so ApplyAutoincs gives it the table's next value before the insert.
        t.ApplyAutoincs(r.data());
        // The memo waits with the buffer and is stored by InsertRecord.
        if (!row.memo.empty()) t.WriteBlob(r.data(), fMemo, row.memo);
        TFVDPageItemID id;
        EXPECT_TRUE(t.InsertRecord(r.data(), id));
        // The code is read from the buffer that ApplyAutoincs filled.
        if (code) *code = raw.Get<int32_t>(r.data(), fCode);
        return id;
    }
    // Every record in storage order, by code.
    std::map<int32_t, std::vector<uint8_t>> ReadAll(TFVDTableData& t) {
        std::map<int32_t, std::vector<uint8_t>> rows;
        std::vector<uint8_t> buf(raw.size);
        TFVDNavigationInfo nav;
        // FirstPosition with grmNext starts before the first record; the loop ends at the first
        // result other than grrOK.
        nav.FirstPosition = true;
        nav.GetRecordMode = grmNext;
        nav.RecordBuffer = buf.data();
        for (t.GetRecordBuffer(nav); nav.GetRecordResult == grrOK; t.GetRecordBuffer(nav))
            rows[raw.Get<int32_t>(buf.data(), fCode)] = buf;
        return rows;
    }
    void ExpectRow(TFVDTableData& t, std::vector<uint8_t>& r, int i, const std::string& lib) {
        TestRow row = MakeTestRow(i);
        EXPECT_EQ(raw.Get<int32_t>(r.data(), fNum), row.num) << i;
        EXPECT_EQ(raw.Get<int16_t>(r.data(), fSmall), row.small) << i;
        // Doubles are compared exactly: they must come back bit for bit.
        EXPECT_EQ(raw.Get<double>(r.data(), fMt), row.mt) << i;
        EXPECT_EQ(raw.Text(r.data(), fLib), lib) << i;
        EXPECT_EQ(raw.Get<int32_t>(r.data(), fDt), row.dt) << i;
        EXPECT_EQ(raw.Get<double>(r.data(), fDth), row.dth) << i;
        // The memo is null exactly when the row has no memo.
        EXPECT_EQ(raw.IsNull(r.data(), fMemo), row.memo.empty()) << i;
        if (!row.memo.empty()) {
            // ReadBlob follows the reference stored in the record read from the file.
            EXPECT_EQ(t.ReadBlob(r.data(), fMemo), row.memo) << i;
        }
    }
};

// Labels in index order, walking the index's leaves.
std::vector<std::string> LabelsInIndexOrder(TFVDTableData& t, const RawRecord& raw) {
    // FindIndexID ignores case, so "i_lib" finds the index the other tests name I_Lib.
    TFVDBTreeRecordIndex& index = t.Index(t.FindIndexID("i_lib"));
    std::vector<std::string> labels;
    std::vector<uint8_t> buf(raw.size);
    TFVDKeyPath path;
    // The walk goes leaf by leaf through the tree; RecordIDAt turns each path into the record it
    // points at.
    for (bool ok = index.Tree().GetFirstPosition(TFVDDiskDatabaseData::kSessionID, path); ok;
         ok = index.Tree().Next(TFVDDiskDatabaseData::kSessionID, path)) {
        EXPECT_TRUE(t.ReadRecord(index.RecordIDAt(TFVDDiskDatabaseData::kSessionID, path), buf.data()));
        labels.push_back(raw.Text(buf.data(), fLib));
    }
    return labels;
}

std::string Upper(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST(TableDataDisk, RowsOfEveryFieldTypeSurviveReopeningAndFollowTheirIndexes) {
    Dossier d;
    d.db.CreateDatabase(d.file);
    d.db.CreateTable("Ecri", TestFields(), TestIndexes());
    std::map<int32_t, int> rowOfCode;
    {
        // "ECRI" opens the table created as "Ecri": table names are compared without regard to
        // case.
        TFVDTableData& t = d.db.OpenTableData("ECRI");
        for (int i = 0; i < kRows; ++i) {
            int32_t code = 0;
            d.Insert(t, i, &code);
            rowOfCode[code] = i;
        }
        EXPECT_EQ(t.RecordCount(), kRows);
        d.db.CloseTableData(t);
    }
    // The map would shrink if two rows got the same generated code.
    ASSERT_EQ(rowOfCode.size(), size_t(kRows)) << "auto-increment codes are distinct";
    EXPECT_EQ(rowOfCode.begin()->first, 1);

    d.Reopen();
    // The stored name keeps the case it was created with.
    EXPECT_EQ(d.db.TableNames(), std::vector<std::string>{"Ecri"});
    TFVDTableData& t = d.db.OpenTableData("ecri");
    EXPECT_EQ(t.RecordCount(), kRows);
    auto rows = d.ReadAll(t);
    ASSERT_EQ(rows.size(), size_t(kRows));
    for (auto& [code, r] : rows) d.ExpectRow(t, r, rowOfCode.at(code), MakeTestRow(rowOfCode.at(code)).lib);

    // The label index is in case-insensitive order; the primary index finds every code.
    auto labels = LabelsInIndexOrder(t, d.raw);
    ASSERT_EQ(labels.size(), size_t(kRows));
    // Comparing upper-cased labels checks the order without regard to case, as the index keeps it.
    for (size_t i = 1; i < labels.size(); ++i) ASSERT_LE(Upper(labels[i - 1]), Upper(labels[i])) << i;
    TFVDBTreeRecordIndex& pk = t.Index(t.FindIndexID("IDXPRIMARYKEY"));
    // The first, a middle and the last generated code.
    for (int32_t code : {1, 777, kRows}) {
        auto key = d.raw.New();
        d.raw.Put(key, fCode, code);
        TFVDPageItemID id;
        std::vector<uint8_t> buf(d.raw.size);
        ASSERT_TRUE(pk.FindRecord(TFVDDiskDatabaseData::kSessionID, pk.MakeKeyFromRecord(key.data()), id)) << code;
        ASSERT_TRUE(t.ReadRecord(id, buf.data()));
        EXPECT_EQ(d.raw.Get<int32_t>(buf.data(), fCode), code);
    }
    // The auto-increment goes on after the last stored value.
    int32_t next = 0;
    // After 2500 stored codes the next one must be 2501, read back from the file rather than kept
    // in memory.
    d.Insert(t, 1, &next);
    EXPECT_EQ(next, kRows + 1);
    d.db.CloseTableData(t);
}

TEST(TableDataDisk, UpdatesAndDeletesReachRecordsIndexesAndMemos) {
    Dossier d;
    d.db.CreateDatabase(d.file);
    d.db.CreateTable("Ecri", TestFields(), TestIndexes());
    std::map<int32_t, TFVDPageItemID> ids;
    {
        TFVDTableData& t = d.db.OpenTableData("Ecri");
        for (int i = 0; i < 300; ++i) {
            int32_t code;
            TFVDPageItemID id = d.Insert(t, i, &code);
            ids[code] = id;
        }
        std::vector<uint8_t> buf(d.raw.size);
        for (auto& [code, id] : ids) {
            ASSERT_TRUE(t.ReadRecord(id, buf.data()));
            // 300 rows: a third deleted (100), a third given a new label and a new memo, a third
            // untouched, which leaves 200.
            if (code % 3 == 0) {
                ASSERT_TRUE(t.DeleteRecord(id));
            } else if (code % 3 == 1) {
                d.raw.PutText(buf, fLib, "zz renamed " + std::to_string(code));
                // Each memo has its own length filled with its code's low byte, for example code 4
                // gets 5004 bytes of 4.
                t.WriteBlob(buf.data(), fMemo, std::vector<uint8_t>(5000 + size_t(code), uint8_t(code)));
                ASSERT_TRUE(t.UpdateRecord(buf.data(), id));
            }
        }
        EXPECT_EQ(t.RecordCount(), 200);
        d.db.CloseTableData(t);
    }
    d.Reopen();
    TFVDTableData& t = d.db.OpenTableData("Ecri");
    auto rows = d.ReadAll(t);
    ASSERT_EQ(rows.size(), 200u);
    for (auto& [code, r] : rows) {
        ASSERT_NE(code % 3, 0);
        if (code % 3 == 1) {
            EXPECT_EQ(d.raw.Text(r.data(), fLib), "zz renamed " + std::to_string(code));
            EXPECT_EQ(t.ReadBlob(r.data(), fMemo), std::vector<uint8_t>(5000 + size_t(code), uint8_t(code)));
        } else {
            // Codes are given in insert order from 1 and rows from 0, so the row behind code c is
            // c - 1.
            d.ExpectRow(t, r, code - 1, MakeTestRow(code - 1).lib);
        }
    }
    auto labels = LabelsInIndexOrder(t, d.raw);
    ASSERT_EQ(labels.size(), 200u);
    // The new labels all start with "zz", so they must end the label walk once their keys have
    // moved.
    EXPECT_EQ(labels.back().substr(0, 10), "zz renamed") << "updated keys moved in the index";
    d.db.CloseTableData(t);
}

TEST(TableDataDisk, ADuplicatePrimaryKeyIsRefusedAndLeavesTheTableAsItWas) {
    Dossier d;
    d.db.CreateDatabase(d.file);
    d.db.CreateTable("Ecri", TestFields(), TestIndexes());
    TFVDTableData& t = d.db.OpenTableData("Ecri");
    for (int i = 0; i < 10; ++i) d.Insert(t, i);
    // The state saved here shows that the refused insert changes nothing.
    const int32_t state = t.TableState();

    auto dup = d.raw.New();
    d.raw.Put(dup, fCode, int32_t(4));
    d.raw.PutText(dup, fLib, "doublon");
    // IndexRefusing names the index without writing anything.
    EXPECT_EQ(t.IndexRefusing(dup.data(), nullptr), "idxPrimaryKey");
    TFVDPageItemID id;
    // The insert raises 20114 instead of answering false.
    EXPECT_EQ(NativeCodeOf([&] { t.InsertRecord(dup.data(), id); }), 20114);
    EXPECT_EQ(t.RecordCount(), 10);
    // The change counter did not move either, so cursors see no change.
    EXPECT_EQ(t.TableState(), state);
    d.db.CloseTableData(t);

    d.Reopen();
    TFVDTableData& back = d.db.OpenTableData("Ecri");
    EXPECT_EQ(d.ReadAll(back).size(), 10u);
    auto labels = LabelsInIndexOrder(back, d.raw);
    // After reopening, the refused row has no key left in the label index.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "doublon"), 0);
    d.db.CloseTableData(back);
}

TEST(TableDataDisk, TablesAreEmptiedRenamedAndDeleted) {
    Dossier d;
    d.db.CreateDatabase(d.file);
    d.db.CreateTable("Ecri", TestFields(), TestIndexes());
    d.db.CreateTable("Tiers", TestFields(), {TestIndex("idxPrimaryKey", {"Code"}, true)});
    {
        TFVDTableData& t = d.db.OpenTableData("Ecri");
        for (int i = 0; i < 1200; ++i) d.Insert(t, i);  // takes in one of the megabyte memos
        d.db.CloseTableData(t);
    }
    // The page count with the full table, compared after emptying and deleting.
    const int32_t pagesFull = d.db.PageManager().GetPageCount();
    // Emptying is asked for with a name in another case.
    d.db.EmptyTable("ECRI");
    d.Reopen();
    {
        TFVDTableData& t = d.db.OpenTableData("Ecri");
        EXPECT_EQ(t.RecordCount(), 0);
        EXPECT_TRUE(d.ReadAll(t).empty());
        EXPECT_TRUE(LabelsInIndexOrder(t, d.raw).empty());
        // The emptied table still takes new rows through its indexes.
        d.Insert(t, 3);
        EXPECT_EQ(d.ReadAll(t).size(), 1u);
        d.db.CloseTableData(t);
    }
    // The old name is given in lower case; the new one is stored as written.
    d.db.RenameTable("ecri", "Ecriture");
    EXPECT_FALSE(d.db.TableExists("Ecri"));
    d.Reopen();
    {
        TFVDTableData& t = d.db.OpenTableData("ECRITURE");
        EXPECT_EQ(t.TableName(), "Ecriture");
        EXPECT_EQ(d.ReadAll(t).size(), 1u);
        // A table in use is not deleted from under its cursors.
        std::string message;
        // 10049 while a table data is open on the table.
        EXPECT_EQ(NativeCodeOf([&] { d.db.DeleteTable("Ecriture"); }, &message), 10049);
        EXPECT_EQ(NativeCodeOf([&] { d.db.CloseDatabase(); }), 10050) << "nor closed under them";
        d.db.CloseTableData(t);
    }
    d.db.DeleteTable("Ecriture");
    EXPECT_EQ(d.db.TableNames(), std::vector<std::string>{"Tiers"});
    d.Reopen();
    EXPECT_FALSE(d.db.TableExists("Ecriture"));
    // Emptying and deleting must not leave the file larger than it was with the full table.
    EXPECT_LE(d.db.PageManager().GetPageCount(), pagesFull);

    struct Case {
        const char* what;
        std::function<void()> run;
        int code;
        const char* message;
    };
    // Each case is run, and both its code and its message are compared.
    const Case cases[] = {
        {"open missing", [&] { d.db.OpenTableData("Absent"); }, 10028, "Table not found, table name = Absent"},
        {"empty missing", [&] { d.db.EmptyTable("Absent"); }, 20133, "Table 'Absent' not found"},
        {"rename missing", [&] { d.db.RenameTable("Absent", "X"); }, 10028, "Table not found, table name = Absent"},
        {"rename onto existing", [&] { d.db.CreateTable("Ecri", TestFields(), {}); d.db.RenameTable("Ecri", "TIERS"); },
         10046, "Table TIERS already exists"},
        {"rename into itself", [&] { d.db.RenameTable("Tiers", "tiers"); }, 10047, "Cannot rename table 'Tiers' into itself"},
        {"delete missing", [&] { d.db.DeleteTable("Absent"); }, 10028, "Table not found, table name = Absent"},
        {"create existing", [&] { d.db.CreateTable("tiers", TestFields(), {}); }, 30395,
         "Cannot create table. Table 'tiers' already exists"},
        {"index on unknown field", [&] { d.db.CreateTable("Z", TestFields(), {TestIndex("I", {"Nope"}, false)}); }, 20076,
         "Cannot create index 'I'. Field 'Nope' not found"},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(NativeCodeOf(c.run, &message), c.code) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
    EXPECT_FALSE(d.db.TableExists("Z"));
}

TEST(TableDataDisk, IndexesAddedToATableWithRowsAreKeptOrForgotten) {
    Dossier d;
    d.db.CreateDatabase(d.file);
    d.db.CreateTable("Ecri", TestFields(), {TestIndex("idxPrimaryKey", {"Code"}, true)});
    {
        TFVDTableData& t = d.db.OpenTableData("Ecri");
        for (int i = 0; i < 400; ++i) d.Insert(t, i);
        t.AddIndex(TestIndex("I_Lib", {"Lib"}, false, true));
        TFVDIndexDef sortOrder = TestIndex("Tmp_Mt", {"Mt"}, false);
        sortOrder.Temporary = true;
        t.AddIndex(sortOrder);
        // The temporary sort order takes position 2, after the primary key and I_Lib.
        EXPECT_EQ(t.FindIndexID("tmp_mt"), 2);
        // Small values repeat, so a unique index on them is refused and leaves nothing behind.
        EXPECT_EQ(NativeCodeOf([&] { t.AddIndex(TestIndex("U_Small", {"Small"}, true)); }), 20114);
        EXPECT_EQ(t.FindIndexID("U_Small"), -1);
        t.AddIndex(TestIndex("U_Num", {"Num"}, true));
        t.DeleteIndex("U_Num");
        // "i_lib" clashes with I_Lib whatever its columns are.
        EXPECT_EQ(NativeCodeOf([&] { t.AddIndex(TestIndex("i_lib", {"Num"}, false)); }), 20044);
        d.db.CloseTableData(t);
    }
    d.Reopen();
    TFVDTableData& t = d.db.OpenTableData("Ecri");
    // After reopening, only stored indexes come back.
    EXPECT_EQ(t.FindIndexID("Tmp_Mt"), -1) << "a sort order is not stored";
    // I_Lib keeps position 1, and its 400 entries were stored with it.
    ASSERT_EQ(t.FindIndexID("I_Lib"), 1);
    EXPECT_EQ(LabelsInIndexOrder(t, d.raw).size(), 400u);
    d.Insert(t, 400);
    EXPECT_EQ(LabelsInIndexOrder(t, d.raw).size(), 401u) << "a stored index follows new rows";
    t.DeleteIndex("I_LIB");
    // Deleting the same index again, with another case, raises 20045.
    EXPECT_EQ(NativeCodeOf([&] { t.DeleteIndex("I_Lib"); }), 20045);
    d.db.CloseTableData(t);
    d.Reopen();
    TFVDTableData& back = d.db.OpenTableData("Ecri");
    // Only the primary key remains after the reopen.
    EXPECT_EQ(back.IndexDefs().size(), 1u);
    d.db.CloseTableData(back);
}

TEST(TableDataDisk, ADamagedPageEndsInAnEngineErrorNeverACrash) {
    Dossier d;
    d.db.CreateDatabase(d.file);
    d.db.CreateTable("Ecri", TestFields(), TestIndexes());
    {
        TFVDTableData& t = d.db.OpenTableData("Ecri");
        for (int i = 10; i < 70; ++i) d.Insert(t, i);  // short memos only: a small file
        d.db.CloseTableData(t);
    }
    d.db.CloseDatabase();
    const auto pristine = ReadAll(d.file);
    // The file is damaged in 4096-byte steps, one page per pass.
    const size_t pageSize = 4096;
    int refused = 0, read = 0;
    // Page 0 is never touched; each later page whose start lies inside the file is damaged in its
    // own pass.
    for (size_t page = 1; page * pageSize < pristine.size(); ++page) {
        auto damaged = pristine;
        // Scribble over the middle of the page, header and data alike.
        for (size_t k = 0; k < 64 && page * pageSize + k * 37 < damaged.size(); ++k)
            damaged[page * pageSize + k * 37] ^= uint8_t(0x5A + k);
        // Each pass starts from the pristine copy, so only one page is damaged at a time.
        WriteAll(d.file, damaged);
        try {
            TFVDDiskDatabaseData db;
            db.OpenDatabase(d.file);
            TFVDTableData& t = db.OpenTableData("Ecri");
            std::vector<uint8_t> buf(d.raw.size);
            TFVDNavigationInfo nav;
            nav.FirstPosition = true;
            nav.GetRecordMode = grmNext;
            nav.RecordBuffer = buf.data();
            for (t.GetRecordBuffer(nav); nav.GetRecordResult == grrOK; t.GetRecordBuffer(nav))
                if (!d.raw.IsNull(buf.data(), fMemo)) t.ReadBlob(buf.data(), fMemo);
            // Every entry of the label index, its record read when it still exists.
            TFVDBTreeRecordIndex& index = t.Index(t.FindIndexID("I_Lib"));
            TFVDKeyPath path;
            for (bool ok = index.Tree().GetFirstPosition(TFVDTableData::kSessionID, path); ok;
                 ok = index.Tree().Next(TFVDTableData::kSessionID, path))
                t.ReadRecord(index.RecordIDAt(TFVDTableData::kSessionID, path), buf.data());
            db.CloseTableData(t);
            ++read;
        } catch (const EFVDException&) {
            ++refused;
        }
    }
    // Damage that raises here was detected while reading the file.
    EXPECT_GT(refused, 0) << "some damage is noticed";
    // Damage that was never read lets the pass complete.
    EXPECT_GT(read, 0) << "damage to free or unread parts goes unnoticed";
}
