// Tables of the "MEMORY" database through cursors: inserts, updates and deletes reaching
// records, indexes and memos; navigation skipping deleted slots both ways; a refused
// duplicate; a batch update undone; constraints the in-memory tables cannot hold.
#include <gtest/gtest.h>
#include <map>

#include "engine/access/cursors/LocalCursor.h"
#include "engine/access/cursors/MemoryDatabaseData.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

using namespace fvd;
using namespace fvd::test;

namespace {

// Builds labels with no zero padding, for example Label("tiers ", 5) gives "tiers 5", so "tiers
// 10" sorts before "tiers 9" in the plain string order that the label checks below use.
std::string Label(const char* prefix, int i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

// Owns a memory database holding one table and a cursor opened on it. The cursor refers to memory,
// which is declared first; members are destroyed in reverse order, so the cursor goes before the
// database.
struct MemoryTable {
    TFVDMemoryDatabaseData memory;
    std::unique_ptr<TFVDLocalCursor> cur;
    MemoryTable() {
        memory.CreateTable("Tiers", TestFields(), TestIndexes());
        // The table is created as "Tiers" but opened as "TIERS". The "twice" case at the end,
        // where "c" is refused after "C", shows that table names compare without regard to case.
        cur = std::make_unique<TFVDLocalCursor>(memory, "TIERS");
        cur->OpenTable();
    }
    // Inserts one row with Num = i and Lib = lib. Every third i also gets a memo of 10 + i bytes,
    // all equal to i; for example, i = 3 gives 13 bytes of value 3. Returns the post's code and
    // cancels the buffer when the post is refused.
    int Insert(int i, const std::string& lib) {
        auto buf = cur->AllocateRecordBuffer();
        cur->InternalInitRecord(buf.data(), true);
        cur->SetFieldValue(buf.data(), fNum, TFVDVariant::Int32(i));
        cur->SetFieldValue(buf.data(), fLib, TFVDVariant::Ansi(lib));
        if (i % 3 == 0) cur->SetBlobValue(buf.data(), fMemo, std::vector<uint8_t>(size_t(10 + i), uint8_t(i)));
        const int result = cur->InternalPost(buf.data(), true);
        if (result != crOK) cur->InternalCancel(buf.data(), true);
        return result;
    }
    // Num -> Lib of every row in the cursor's order, checking memos on the way.
    std::vector<std::pair<int, std::string>> Rows(bool forward = true) {
        std::vector<std::pair<int, std::string>> rows;
        auto buf = cur->AllocateRecordBuffer();
        if (forward) cur->InternalFirst();
        else cur->InternalLast();
        // Reads from First with grmNext, or from Last with grmPrior, until the result is no longer
        // grrOK. Deleted slots must be skipped both ways, or the memo checks below would see stale
        // rows.
        while (cur->GetRecordBuffer(buf.data(), forward ? grmNext : grmPrior) == grrOK) {
            TFVDVariant num, lib;
            cur->GetFieldValue(buf.data(), fNum, num);
            cur->GetFieldValue(buf.data(), fLib, lib);
            rows.emplace_back(num.AsInteger(), lib.AsAnsiString());
            const int i = num.AsInteger();
            auto memo = cur->GetBlobValue(buf.data(), fMemo);
            // Rows renamed in the first test have Num of 1000 or more and a three-byte "uuu" memo.
            // Every other row must still hold exactly what Insert wrote, which is an empty memo
            // when i is not a multiple of 3.
            if (i >= 1000) EXPECT_EQ(memo, std::vector<uint8_t>(3, 'u')) << i;
            else EXPECT_EQ(memo, i % 3 == 0 ? std::vector<uint8_t>(size_t(10 + i), uint8_t(i)) : std::vector<uint8_t>{}) << i;
        }
        // Backward walks are reversed so that both directions can be compared against the same
        // expected sequence.
        if (!forward) std::reverse(rows.begin(), rows.end());
        return rows;
    }
};

}  // namespace

// Labels run downwards, so Num 0 gets "tiers 299", and the label index order differs from the
// insertion order.
TEST(InMemoryTable, RowsAreInsertedUpdatedAndDeletedInPlace) {
    MemoryTable t;
    TFVDLocalCursor& c = *t.cur;
    std::map<int, std::string> expected;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(t.Insert(i, Label("tiers ", 299 - i)), crOK);
        expected[i] = Label("tiers ", 299 - i);
    }
    // Every even row deleted, every fifth renamed (and its memo replaced: Num moves past 1000).
    auto buf = c.AllocateRecordBuffer();
    c.InternalFirst();
    while (c.GetRecordBuffer(buf.data(), grmNext) == grrOK) {
        TFVDVariant num;
        c.GetFieldValue(buf.data(), fNum, num);
        const int i = num.AsInteger();
        if (i % 2 == 0) {
            ASSERT_EQ(c.InternalDelete(buf.data()), crOK);
            expected.erase(i);
        } else if (i % 5 == 0) {
            // The record as it was read, kept before the edits and handed to the non-insert post
            // alongside the edited buffer.
            auto before = buf;
            // Only odd multiples of 5 (5, 15, … 295) reach here. For example, Num 15 becomes 1015
            // with label "aaa 15" and memo "uuu".
            c.SetFieldValue(buf.data(), fNum, TFVDVariant::Int32(1000 + i));
            c.SetFieldValue(buf.data(), fLib, TFVDVariant::Ansi(Label("aaa ", i)));
            c.SetBlobValue(buf.data(), fMemo, {'u', 'u', 'u'});
            ASSERT_EQ(c.InternalPost(buf.data(), false, before.data()), crOK);
            expected.erase(i);
            expected[1000 + i] = Label("aaa ", i);
        }
    }
    // 300 rows minus 150 even ones leaves 150; 30 of them were renamed.
    EXPECT_EQ(c.GetRecordCount(), int64_t(expected.size()));

    // The std::map yields pairs in ascending Num, so the cursor's rows are sorted before being
    // compared with it.
    std::vector<std::pair<int, std::string>> storage(expected.begin(), expected.end());
    auto rows = t.Rows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, storage);
    // Only the count is compared here, but Rows still checks every memo on the backward walk.
    EXPECT_EQ(t.Rows(false).size(), storage.size());

    // The label index follows renames and deletions.
    c.SetIndexName("I_Lib");
    auto byLib = t.Rows();
    ASSERT_EQ(byLib.size(), expected.size());
    // "aaa " sorts before every "tiers " label, so the first row in I_Lib order must be a renamed
    // one.
    EXPECT_EQ(byLib.front().second.substr(0, 4), "aaa ");
    for (size_t i = 1; i < byLib.size(); ++i) EXPECT_LE(byLib[i - 1].second, byLib[i].second);
    // The reversed backward walk must give the same sequence as the forward one, including the
    // order of equal labels.
    EXPECT_EQ(t.Rows(false), byLib);

    // Codes are auto-increments: a duplicate code is refused.
    c.SetIndexName("idxPrimaryKey");
    // Code 2 belongs to the row inserted second (Num 1), which survives because it is odd and not
    // a multiple of 5.
    ASSERT_TRUE(c.FindKey({TFVDVariant::Int32(2)}));
    ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmCurrent), grrOK);
    auto copy = buf;
    // A fresh record given code 2 explicitly collides with the live row found above, so the insert
    // must be refused with crConstraintViolated.
    c.InternalInitRecord(buf.data(), true);
    c.SetFieldValue(buf.data(), fCode, TFVDVariant::Int32(2));
    EXPECT_EQ(c.InternalPost(buf.data(), true), crConstraintViolated);
    EXPECT_FALSE(c.FindKey({TFVDVariant::Int32(1)})) << "row of code 1 (Num 0) was deleted";
}

// Twenty rows are inserted. Inside the batch, the first row is deleted and Num 50 is inserted, so
// the count stays at 20. Cancelling must restore exactly the original rows and memos.
TEST(InMemoryTable, ABatchUpdateIsUndoneWhole) {
    MemoryTable t;
    for (int i = 0; i < 20; ++i) ASSERT_EQ(t.Insert(i, Label("t", i)), crOK);
    const auto before = t.Rows();
    TFVDLocalCursor& c = *t.cur;
    c.BeginBatchUpdate();
    auto buf = c.AllocateRecordBuffer();
    c.InternalFirst();
    ASSERT_EQ(c.GetRecordBuffer(buf.data(), grmNext), grrOK);
    ASSERT_EQ(c.InternalDelete(buf.data()), crOK);
    ASSERT_EQ(t.Insert(50, "t50"), crOK);
    EXPECT_EQ(c.GetRecordCount(), 20);
    c.CancelBatchUpdate();
    EXPECT_EQ(t.Rows(), before);
    // The label index must hold the same number of rows after the cancel as the primary order
    // does.
    c.SetIndexName("I_Lib");
    EXPECT_EQ(t.Rows().size(), before.size()) << "indexes rebuilt with the rows";
}

// Three CreateTable calls, each expected to fail; NativeCodeOf runs the call, and its result is
// compared with the expected native code.
TEST(InMemoryTable, TablesTheMemoryDatabaseCannotHold) {
    TFVDMemoryDatabaseData memory;
    TFVDConstraintDef fk;
    fk.Type = ctFK;
    fk.Name = "FK_Compte";
    struct Case {
        const char* what;
        std::function<void()> run;
        int code;
    };
    const Case cases[] = {
        {"foreign key", [&] { memory.CreateTable("A", TestFields(), {}, {fk}); }, 30040},
        {"no fields", [&] { memory.CreateTable("B", {}, {}); }, 10132},
        {"twice", [&] { memory.CreateTable("C", TestFields(), {}); memory.CreateTable("c", TestFields(), {}); }, 10046},
    };
    for (const auto& k : cases) EXPECT_EQ(NativeCodeOf(k.run), k.code) << k.what;
    // Neither the foreign-key case nor the no-field case leaves a table behind.
    EXPECT_EQ(memory.TableNames(), std::vector<std::string>{"C"});
    EXPECT_EQ(memory.DatabaseName(), "MEMORY");
}
