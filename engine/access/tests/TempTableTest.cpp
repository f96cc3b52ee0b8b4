// Temporary tables in "TEMP": rows past the memory budget spill to a private file and read
// back identically both ways; no file is left in the temporary folder; with temporary files
// disabled nothing spills; the rows are read-only to cursors; an empty table and a deleted
// one behave as such; a sort order added afterwards holds every row.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "engine/access/cursors/LocalCursor.h"
#include "engine/access/cursors/TemporaryDatabaseData.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

using namespace fvd;
using namespace fvd::test;

namespace {

// Four columns that Fill, Read and the sort test address by position 0 to 3: an integer, a
// 20-character varchar, a double and a memo stored as a clob, so reordering them breaks every
// index used below.
std::vector<TFVDFieldDef> ResultFields() {
    return {TestFieldDef("Compte", aftInteger, bftSignedInt32), TestFieldDef("Lib", aftString, bftVarchar, 20),
            TestFieldDef("Total", aftDouble, bftDouble), TestFieldDef("Memo", aftMemo, bftClob)};
}

// Scatters the labels so that Lib order differs from Compte order. 7919 leaves 919 modulo 1000,
// which shares no factor with 1000, so rows 0 to 999 get distinct labels. Row 3 gives 23757 % 1000
// = 757, which is "compte 757". Rows from 1000 up repeat the labels of rows from 0 up.
std::string LibOf(int i) { return "compte " + std::to_string((i * 7919) % 1000); }

// Fills the table through a cursor: row i has Compte = i and a memo on every tenth row.
void Fill(TFVDLocalCursor& c, int rows) {
    auto buf = c.AllocateRecordBuffer();
    for (int i = 0; i < rows; ++i) {
        c.InternalInitRecord(buf.data(), true);
        c.SetFieldValue(buf.data(), 0, TFVDVariant::Int32(i));
        c.SetFieldValue(buf.data(), 1, TFVDVariant::Ansi(LibOf(i)));
        c.SetFieldValue(buf.data(), 2, TFVDVariant::Double(i * 0.5));
        // The memo has 100 + i bytes of one letter cycling from 'a': row 0 gets 100 'a' and row 10
        // gets 110 'k'. Read rebuilds the same bytes to compare.
        if (i % 10 == 0) c.SetBlobValue(buf.data(), 3, std::vector<uint8_t>(size_t(100 + i), uint8_t('a' + i % 26)));
        // An ASSERT in a void helper returns only from Fill, so the calling test goes on; the
        // streamed i names the row that failed.
        ASSERT_EQ(c.InternalPost(buf.data(), true), crOK) << i;
    }
}

// Compte of every row, walking forward or backward; checks each row's other values.
std::vector<int> Read(TFVDLocalCursor& c, bool forward) {
    std::vector<int> seen;
    auto buf = c.AllocateRecordBuffer();
    // The first grmNext read must yield row 0 and the first grmPrior read the last row, as the
    // expected lists require; the loop stops on any result other than grrOK.
    if (forward) c.InternalFirst();
    else c.InternalLast();
    while (c.GetRecordBuffer(buf.data(), forward ? grmNext : grmPrior) == grrOK) {
        TFVDVariant v;
        c.GetFieldValue(buf.data(), 0, v);
        const int i = v.AsInteger();
        seen.push_back(i);
        c.GetFieldValue(buf.data(), 1, v);
        EXPECT_EQ(v.AsAnsiString(), LibOf(i));
        c.GetFieldValue(buf.data(), 2, v);
        EXPECT_EQ(v.AsDouble(), i * 0.5);
        EXPECT_EQ(c.GetBlobValue(buf.data(), 3),
                  i % 10 == 0 ? std::vector<uint8_t>(size_t(100 + i), uint8_t('a' + i % 26)) : std::vector<uint8_t>{});
    }
    return seen;
}

// Points the temporary folder at a scratch folder for the test's length.
struct TempFolder {
    ScratchDir dir;
    std::string saved;
    // had tells the destructor whether to restore saved or to remove TMPDIR, so a process without
    // the variable is left without it.
    bool had = false;
    TempFolder() {
        if (const char* t = std::getenv("TMPDIR")) {
            had = true;
            saved = t;
        }
        ::setenv("TMPDIR", dir.File("").c_str(), 1);
    }
    ~TempFolder() {
        if (had) ::setenv("TMPDIR", saved.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    size_t Files() const {
        size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.File(""))) ++n;
        return n;
    }
};

}  // namespace

TEST(TempTable, RowsPastTheBudgetSpillAndReadBackIdenticallyBothWays) {
    TempFolder folder;
    TFVDTemporaryDatabaseData temp;
    // The same scenario runs with spilling allowed, then disabled; std::to_string of the bool
    // gives "0" or "1", so the two tables get distinct names.
    for (bool disableTempFiles : {false, true}) {
        const std::string name = "TEMPORARY_TABLE_" + std::to_string(disableTempFiles);
        temp.CreateTemporaryTable(name, ResultFields(), {}, disableTempFiles, 300);
        TFVDLocalCursor c(temp, name);
        c.OpenTable();
        Fill(c, 2000);
        auto& table = static_cast<TFVDTemporaryTableData&>(c.TableData());
        // With 2000 rows, the table spills only when temporary files are allowed.
        EXPECT_EQ(table.Records().HasSpillFile(), !disableTempFiles);
        EXPECT_EQ(folder.Files(), 0u) << "the spill file has no name in the folder";

        std::vector<int> expected(2000);
        for (int i = 0; i < 2000; ++i) expected[size_t(i)] = i;
        EXPECT_EQ(Read(c, true), expected);
        auto backward = Read(c, false);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, expected);
        EXPECT_EQ(c.GetRecordCount(), 2000);
        ASSERT_TRUE(c.SetRecNo(1500));
        EXPECT_EQ(c.GetRecNo(), 1500);

        // A filter over spilled rows.
        c.ActivateFilters("Compte >= 1990 or Compte < 3");
        // Compte >= 1990 keeps 1990 to 1999, which is ten rows, and Compte < 3 keeps 0, 1 and 2,
        // so the count is 13.
        EXPECT_EQ(c.GetRecordCount(), 13);
        c.DeactivateFilters();
        // The cursor is closed before DeleteTable: the next test shows that deleting a table a
        // cursor still holds open raises.
        c.CloseTable();
        temp.DeleteTable(name);
    }
    EXPECT_TRUE(temp.TableNames().empty());
    EXPECT_EQ(folder.Files(), 0u);
}

TEST(TempTable, RowsAreReadOnlyAndAnEmptyTableHasNone) {
    TFVDTemporaryDatabaseData temp;
    temp.CreateTable("TmpTableForInsert1", ResultFields(), {});
    // Opening by the lower-case name, and the upper-case TableExists check below, show that
    // temporary table names ignore case.
    TFVDLocalCursor c(temp, "tmptableforinsert1");
    c.OpenTable();
    auto buf = c.AllocateRecordBuffer();
    c.InternalFirst();
    EXPECT_EQ(c.GetRecordBuffer(buf.data(), grmNext), grrEOF);
    c.InternalLast();
    EXPECT_EQ(c.GetRecordBuffer(buf.data(), grmPrior), grrEOF);
    EXPECT_EQ(c.GetRecordCount(), 0);

    Fill(c, 5);
    c.InternalFirst();
    ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmNext), grrOK);
    // A copy of the first row, kept as the old record for the refused post and delete.
    auto before = buf;
    EXPECT_EQ(c.InternalEdit(), crTemporaryUpdate);
    c.SetFieldValue(buf.data(), 2, TFVDVariant::Double(99));
    EXPECT_EQ(c.InternalPost(buf.data(), false, before.data()), crTemporaryUpdate);
    EXPECT_EQ(c.LastErrorMessage(), "Cannot update record in temporary mode");
    EXPECT_EQ(c.InternalDelete(before.data()), crTemporaryDelete);
    EXPECT_EQ(c.LastErrorMessage(), "Cannot delete record in temporary mode");
    EXPECT_EQ(Read(c, true), (std::vector<int>{0, 1, 2, 3, 4}));

    // Names and lifetime in the temporary database.
    std::string message;
    EXPECT_EQ(NativeCodeOf([&] { temp.DeleteTable("TmpTableForInsert1"); }), 10049) << "in use";
    c.CloseTable();
    EXPECT_TRUE(temp.TableExists("TMPTABLEFORINSERT1")) << "a temporary table outlives its cursors";
    // EmptyTable removes the rows but keeps the table, so it opens again with a count of zero.
    temp.EmptyTable("TmpTableForInsert1");
    c.OpenTable();
    EXPECT_EQ(c.GetRecordCount(), 0);
    c.CloseTable();
    temp.DeleteTable("TmpTableForInsert1");
    TFVDLocalCursor gone(temp, "TmpTableForInsert1");
    EXPECT_EQ(NativeCodeOf([&] { gone.OpenTable(); }, &message), 10028);
    EXPECT_EQ(message, "Table not found, table name = TmpTableForInsert1");
    EXPECT_EQ(NativeCodeOf([&] { temp.CreateTable("T", {}, {}); }), 10132);
}

TEST(TempTable, ASortOrderAddedAfterFillingHoldsEveryRow) {
    TFVDTemporaryDatabaseData temp;
    TempFolder folder;
    // Two index pages in memory: the rest of the sort order lives in the page spill file.
    temp.CreateTemporaryTable("Sorted", ResultFields(), {}, false, 100, 2);
    TFVDLocalCursor c(temp, "Sorted");
    c.OpenTable();
    Fill(c, 700);
    auto& table = static_cast<TFVDTemporaryTableData&>(c.TableData());
    // The index on Lib then Compte is built after all 700 rows are in, so its pages outgrow the
    // two allowed in memory.
    table.AddIndex(TestIndex("ByLib", {"Lib", "Compte"}, false));
    EXPECT_GT(table.Pages().PageCount(), 2);
    EXPECT_TRUE(table.Pages().HasSpillFile());
    EXPECT_EQ(folder.Files(), 0u);
    c.SetIndexName("ByLib");
    std::vector<std::pair<std::string, int>> seen;
    auto buf = c.AllocateRecordBuffer();
    c.InternalFirst();
    while (c.GetRecordBuffer(buf.data(), grmNext) == grrOK) {
        TFVDVariant lib, compte;
        c.GetFieldValue(buf.data(), 1, lib);
        c.GetFieldValue(buf.data(), 0, compte);
        seen.emplace_back(lib.AsAnsiString(), compte.AsInteger());
    }
    ASSERT_EQ(seen.size(), 700u);
    // Pairs compare by Lib, then by Compte, which is the same order as the index key.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The key has only the Lib part. Labels are distinct below row 1000, so the match is the
    // single row with Compte 3.
    ASSERT_TRUE(c.FindKey({TFVDVariant::Ansi(LibOf(3))}));
    ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrOK);
    TFVDVariant compte;
    c.GetFieldValue(buf.data(), 0, compte);
    EXPECT_EQ(compte.AsInteger(), 3);
    // Dropping the sort order gives its pages back.
    table.DeleteIndex("ByLib");
    EXPECT_EQ(table.Pages().PageCount(), 0);
    c.SetIndexName("ByLib");
    // After DeleteIndex the name no longer resolves, so the cursor reports no index.
    EXPECT_EQ(c.IndexID(), -1);
}
