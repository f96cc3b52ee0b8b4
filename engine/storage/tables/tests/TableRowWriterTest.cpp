// Each row operation runs its steps in order and commits, and a failed row leaves nothing behind.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/btree/RecordPageIndexDirectory.h"
#include "engine/storage/tables/TableRowWriter.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using namespace fvd::test;

namespace {

// Every call uses the same session, so HasChanges reports only this test's pending work.
constexpr int32_t kSession = 1;

// Logs each step with the record count the record manager shows at that moment and the
// key (first int32 field) of the record it was handed; can fail on a chosen key.
class LoggingParts : public TableRowParts {
public:
    // Holds references to the record manager and layout, which must outlive it; Table declares rm
    // before parts, so parts is destroyed first.
    LoggingParts(const TFVDDiskRecordManager& rm, const RecordLayout& l) : rm(rm), layout(l) {}
    std::vector<std::string> log;
    // -1 matches none of the keys the tests write, so by default no step fails.
    int32_t failKeysOn = -1;

    void WriteBlobs(int32_t, uint8_t* r) override { Log("blobs", r); }
    void DeleteBlobs(int32_t, const uint8_t* r) override { Log("delete blobs", r); }
    void InsertKeys(int32_t, const uint8_t* r, const TFVDPageItemID&) override {
        Log("keys", r);
        // The step is logged before the throw, so a failed insert still shows its "keys" entry.
        if (Key(r) == failKeysOn) throw EFVDException(NativeError{20114, ErrorKind::KeyViolation, "Key violation"});
    }
    void BeforeUpdateKeys(int32_t, const uint8_t* r, const TFVDPageItemID&) override { Log("keys before", r); }
    void AfterUpdateKeys(int32_t, const uint8_t* r, const TFVDPageItemID&) override { Log("keys after", r); }
    void DeleteKeys(int32_t, const uint8_t* r, const TFVDPageItemID&) override { Log("delete keys", r); }
    // Counter writes get no record, so only the count is logged.
    void WriteCounters(int32_t) override { log.push_back("counters n=" + std::to_string(rm.RecordCount())); }

private:
    int32_t Key(const uint8_t* r) const {
        int32_t k;
        // memcpy reads the key without assuming the buffer is aligned for int32_t.
        std::memcpy(&k, r + layout.Field(0).MemoryOffset, 4);
        return k;
    }
    void Log(const char* what, const uint8_t* r) {
        log.push_back(std::string(what) + " " + std::to_string(Key(r)) + " n=" + std::to_string(rm.RecordCount()));
    }
    const TFVDDiskRecordManager& rm;
    const RecordLayout& layout;
};

struct Table {
    ScratchDir dir;
    TFVDDiskPageManager pm;
    RecordLayout layout{{{bftSignedInt32}, {bftDouble}}};
    std::unique_ptr<TFVDDiskRecordManager> rm;
    std::unique_ptr<LoggingParts> parts;
    std::unique_ptr<TableRowWriter> writer;

    // The record page index is created and committed here, before the writer exists, so each test
    // starts with no pending changes.
    Table() {
        pm.CreateAndOpenDatabase(dir.File("rows.fvd"), "");
        rm = std::make_unique<TFVDDiskRecordManager>(&pm, 3, RecordPageIndexFactory(pm));
        rm->Init(layout);
        rm->CreateRecordPageIndex(kSession);
        pm.ApplyChanges(kSession);
        parts = std::make_unique<LoggingParts>(*rm, layout);
        writer = std::make_unique<TableRowWriter>(pm, *rm, *parts);
    }
    std::vector<uint8_t> Record(int32_t key) const {
        std::vector<uint8_t> r(size_t(layout.MemoryRecordSize()), 0);
        std::memcpy(r.data() + layout.Field(0).MemoryOffset, &key, 4);
        return r;
    }
    int64_t StoredRows() {
        int64_t n = 0;
        TFVDNavigationInfo nav;
        nav.FirstPosition = true;
        nav.GetRecordMode = grmNext;
        // Steps forward from the first position until the result stops being grrOK, counting rows
        // actually stored rather than trusting RecordCount.
        for (rm->GetRecordBuffer(kSession, nav); nav.GetRecordResult == grrOK; rm->GetRecordBuffer(kSession, nav)) ++n;
        return n;
    }
};

}  // namespace

TEST(TableRowWriter, EachRowOperationRunsItsStepsInOrderAndCommits) {
    Table t;
    auto r1 = t.Record(1), r2 = t.Record(2);
    TFVDPageItemID id1, id2;
    ASSERT_TRUE(t.writer->InsertRecord(kSession, r1.data(), id1));
    ASSERT_TRUE(t.writer->InsertRecord(kSession, r2.data(), id2));
    EXPECT_FALSE(t.pm.HasChanges(kSession)) << "committed at once";
    auto r3 = t.Record(3);
    ASSERT_TRUE(t.writer->UpdateRecord(kSession, r3.data(), id1));
    ASSERT_TRUE(t.writer->DeleteRecord(kSession, id2));
    EXPECT_FALSE(t.pm.HasChanges(kSession));

    // Insert writes blobs before the record exists (n=0) and keys after it is counted. Update
    // removes keys using old key 1, then writes blobs and keys for new key 3 with the count
    // unchanged. Delete removes blobs and keys while n=2, and counters then see n=1.
    const std::vector<std::string> expected = {
        "blobs 1 n=0", "keys 1 n=1", "counters n=1",
        "blobs 2 n=1", "keys 2 n=2", "counters n=2",
        "keys before 1 n=2", "blobs 3 n=2", "keys after 3 n=2", "counters n=2",
        "delete blobs 2 n=2", "delete keys 2 n=2", "counters n=1",
    };
    EXPECT_EQ(t.parts->log, expected);
    EXPECT_EQ(t.StoredRows(), 1);
    // A missing item is reported by returning false, not by throwing.
    EXPECT_FALSE(t.writer->DeleteRecord(kSession, id2)) << "already deleted";
}

TEST(TableRowWriter, AFailedRowLeavesNothingBehind) {
    Table t;
    auto r1 = t.Record(1);
    TFVDPageItemID id;
    ASSERT_TRUE(t.writer->InsertRecord(kSession, r1.data(), id));
    const int32_t stateBefore = t.rm->TableState();

    t.parts->failKeysOn = 2;
    auto r2 = t.Record(2);
    TFVDPageItemID bad;
    // The key violation reaches the caller with its native code, 20114. The checks that follow
    // show the row was rolled back: no pending changes, count 1 and the same table state.
    EXPECT_EQ(NativeCodeOf([&] { t.writer->InsertRecord(kSession, r2.data(), bad); }), 20114);
    EXPECT_FALSE(t.pm.HasChanges(kSession));
    EXPECT_EQ(t.rm->RecordCount(), 1);
    EXPECT_EQ(t.rm->TableState(), stateBefore);
    EXPECT_EQ(t.StoredRows(), 1);

    // A later commit does not carry the abandoned record, and its slot is free again.
    auto r4 = t.Record(4);
    TFVDPageItemID id4;
    ASSERT_TRUE(t.writer->InsertRecord(kSession, r4.data(), id4));
    // The abandoned insert's slot is handed to the next insert, which gets the same item ID.
    EXPECT_EQ(id4, bad);
    EXPECT_EQ(t.StoredRows(), 2);
    // Runs the record manager's own consistency check over the page index after the rollback and
    // reuse.
    t.rm->ValidateRecordPageIndex(kSession);
}

TEST(TableRowWriter, DeferredRowsWaitForTheCallersCommit) {
    Table t;
    for (int32_t k = 0; k < 3; ++k) {
        auto r = t.Record(k);
        TFVDPageItemID id;
        // The fourth argument defers the commit, so three inserts stay pending in the page
        // manager.
        ASSERT_TRUE(t.writer->InsertRecord(kSession, r.data(), id, true));
    }
    EXPECT_TRUE(t.pm.HasChanges(kSession));
    t.pm.CancelChanges(kSession);
    // The record manager's counters are reset separately, using an 8-byte zeroed block, before the
    // rows are counted.
    t.rm->LoadMostUpdated(std::vector<uint8_t>(8, 0).data(), 0);
    EXPECT_EQ(t.StoredRows(), 0) << "rolled back as one transaction";
}
