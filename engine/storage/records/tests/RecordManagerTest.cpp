// Records fill pages in order, keep their numbers, reuse free slots and
// survive reopening and rebuilding the page index.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/records/DiskRecordManager.h"
#include "engine/storage/freespace/DatabaseFreeSpaceManager.h"
#include "engine/storage/btree/RecordPageIndexDirectory.h"
#include "engine/storage/records/tests/MapRecordPageDirectory.h"
#include "engine/storage/tests/RecordTableFile.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using namespace fvd::test;

namespace {

constexpr int32_t kSession = 1;
constexpr int32_t kTableID = 7;

// A table of an int32 key and a 94-character text: 1 + 4 + 95 = 100 bytes on disk, so
// M = 40 on 4096-byte pages as in the worked example.
struct TableFixture {
    ScratchDir dir;
    std::string file = dir.File("records.fvd");
    TFVDDiskPageManager pm;
    RecordLayout layout{{{bftSignedInt32}, {bftVarchar, 94}}};
    // Points to the directory the factory made most recently.
    MapRecordPageDirectory* index = nullptr;
    std::unique_ptr<TFVDDiskRecordManager> rm;

    TableFixture() {
        pm.CreateAndOpenDatabase(file, "");
        rm = NewManager();
        rm->Init(layout);
        rm->CreateRecordPageIndex(kSession);
    }
    std::unique_ptr<TFVDDiskRecordManager> NewManager() {
        TFVDDiskRecordManager::IndexFactory f;
        // The first argument is ignored, and m is passed to the map as its page capacity. Open
        // reuses Create, so opening also starts from a new, empty map.
        f.Create = [this](int32_t, int32_t m) {
            auto d = std::make_unique<MapRecordPageDirectory>(m);
            index = d.get();
            return d;
        };
        f.Open = f.Create;
        return std::make_unique<TFVDDiskRecordManager>(&pm, kTableID, f);
    }
    std::vector<uint8_t> Record(int32_t key) const {
        // The buffer is zero-filled, so every null bit is clear and both fields count as set.
        std::vector<uint8_t> r(size_t(layout.MemoryRecordSize()), 0);
        std::memcpy(r.data() + layout.Field(0).MemoryOffset, &key, 4);
        // 95 bytes is the varchar's 94 characters plus the terminator.
        std::snprintf(reinterpret_cast<char*>(r.data() + layout.Field(1).MemoryOffset), 95, "row %d", key);
        return r;
    }
    static int32_t KeyOf(const std::vector<uint8_t>& r, const RecordLayout& l) {
        int32_t k;
        std::memcpy(&k, r.data() + l.Field(0).MemoryOffset, 4);
        return k;
    }
    TFVDPageItemID Insert(int32_t key) {
        TFVDPageItemID id;
        auto r = Record(key);
        EXPECT_TRUE(rm->AddRecord(kSession, r.data(), id)) << rm->LastError();
        // Each insert is committed on its own, so later inserts see the committed pages.
        pm.ApplyChanges(kSession);
        return id;
    }
    // Keys in physical order, walking from one end to the other with grmNext or grmPrior.
    static std::vector<int32_t> Scan(TFVDDiskRecordManager& rm, const RecordLayout& layout, bool forward) {
        std::vector<int32_t> keys;
        std::vector<uint8_t> buf(size_t(layout.MemoryRecordSize()));
        TFVDNavigationInfo nav;
        // The cursor starts before the first record or after the last one. Each call moves one
        // record and keeps its position in nav.
        nav.FirstPosition = forward;
        nav.LastPosition = !forward;
        nav.GetRecordMode = forward ? grmNext : grmPrior;
        nav.RecordBuffer = buf.data();
        for (rm.GetRecordBuffer(kSession, nav); nav.GetRecordResult == grrOK; rm.GetRecordBuffer(kSession, nav))
            keys.push_back(KeyOf(buf, layout));
        // The walk must end by reaching the end of the table, not by an error.
        EXPECT_EQ(nav.GetRecordResult, forward ? grrEOF : grrBOF);
        return keys;
    }
    std::vector<int32_t> ScanForward() { return Scan(*rm, layout, true); }
    std::vector<int32_t> ScanBackward() { return Scan(*rm, layout, false); }
};

}  // namespace

TEST(DiskRecordManager, InsertedRecordsFillPagesInOrderAndReadBack) {
    TableFixture t;
    ASSERT_EQ(t.layout.DiskRecordSize(), 100);
    // 40 slots of 100 bytes fit on each page.
    ASSERT_EQ(t.rm->MaxRecordsOnPage(), 40);
    std::vector<int32_t> expected;
    for (int32_t k = 0; k < 100; ++k) {
        TFVDPageItemID id = t.Insert(k);
        // With 40 records per page, key k goes to slot k % 40. Keys 0-39, 40-79 and 80-99 fill
        // three pages.
        EXPECT_EQ(id.PageItemNo, k % 40) << k;
        expected.push_back(k);
    }
    EXPECT_EQ(t.rm->RecordCount(), 100);
    EXPECT_EQ(t.index->pages.size(), 3u);
    EXPECT_EQ(t.ScanForward(), expected);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(t.ScanBackward(), expected);

    // Record pages carry their type and the table identifier.
    const int32_t first = t.index->pages.begin()->first;
    // The page is fetched with the record page type it is expected to have.
    TFVDPage* p = t.pm.GetPage(kSession, first, false, ptTableRecord);
    EXPECT_EQ(p->ObjectID(), kTableID);
    t.pm.PutPage(p);
}

TEST(DiskRecordManager, RecordNumbersFollowPhysicalOrder) {
    TableFixture t;
    std::vector<TFVDPageItemID> ids;
    for (int32_t k = 0; k < 90; ++k) ids.push_back(t.Insert(k));
    // Holes on the first and second pages.
    for (int32_t k : {0, 5, 41, 42}) ASSERT_TRUE(t.rm->DeleteRecord(kSession, ids[size_t(k)]));
    t.pm.ApplyChanges(kSession);

    struct Case { int64_t recNo; int32_t key; };
    // RecNo is 1-based and counts records in physical order. RecNo 5 skips deleted key 5 and lands
    // on 6. RecNo 38 is the last record of page 1 (key 39). RecNo 39 is the first record of page 2
    // (key 40). RecNo 40 skips the deleted keys 41 and 42 and lands on 43.
    const Case cases[] = {{1, 1}, {4, 4}, {5, 6}, {36, 37}, {37, 38}, {38, 39}, {39, 40}, {40, 43}, {86, 89}};
    for (const auto& c : cases) {
        TFVDPageItemID id = t.rm->SetRecNo(kSession, c.recNo);
        EXPECT_EQ(id, ids[size_t(c.key)]) << c.recNo;
        EXPECT_EQ(t.rm->GetRecNo(kSession, id), c.recNo) << c.recNo;
    }
    std::string msg;
    // 87 is one more than the 86 records left.
    EXPECT_EQ(NativeCodeOf([&] { t.rm->SetRecNo(kSession, 87); }, &msg), 20113);
    EXPECT_EQ(msg, "Cannot set RecNo greater than RecordCount");
    EXPECT_EQ(t.rm->GetApproximateRecNo(), 43);
}

TEST(DiskRecordManager, UpdateAndDeleteKeepSlotsAndReuseTheLowestFreeOne) {
    TableFixture t;
    std::vector<TFVDPageItemID> ids;
    for (int32_t k = 0; k < 5; ++k) ids.push_back(t.Insert(k));
    const int32_t stateBefore = t.rm->TableState();

    auto r = t.Record(200);
    EXPECT_TRUE(t.rm->UpdateRecord(kSession, r.data(), ids[3]));
    EXPECT_TRUE(t.rm->DeleteRecord(kSession, ids[1]));
    // A delete or update that finds an empty slot returns false.
    EXPECT_FALSE(t.rm->DeleteRecord(kSession, ids[1])) << "slot already empty";
    EXPECT_FALSE(t.rm->UpdateRecord(kSession, r.data(), ids[1]));
    t.pm.ApplyChanges(kSession);
    // Only the update and the first delete succeeded, so only those two change the table state.
    EXPECT_EQ(t.rm->TableState(), stateBefore + 2);
    EXPECT_EQ(t.ScanForward(), (std::vector<int32_t>{0, 2, 200, 4}));

    // The new record takes slot 1, before older records.
    TFVDPageItemID id = t.Insert(300);
    EXPECT_EQ(id, ids[1]);
    EXPECT_EQ(t.ScanForward(), (std::vector<int32_t>{0, 300, 2, 200, 4}));

    // Reading the current record and a deleted one.
    std::vector<uint8_t> buf(size_t(t.layout.MemoryRecordSize()));
    TFVDNavigationInfo nav;
    // The record is read directly by its page and slot.
    nav.RecordID = ids[3];
    nav.RecordBuffer = buf.data();
    t.rm->GetRecordBuffer(kSession, nav);
    EXPECT_EQ(nav.GetRecordResult, grrOK);
    EXPECT_EQ(TableFixture::KeyOf(buf, t.layout), 200);
    ASSERT_TRUE(t.rm->DeleteRecord(kSession, ids[3]));
    t.pm.ApplyChanges(kSession);
    // After the delete, the same RecordID reports an error rather than moving to another record.
    t.rm->GetRecordBuffer(kSession, nav);
    EXPECT_EQ(nav.GetRecordResult, grrError);
}

TEST(DiskRecordManager, EmptiedPageLeavesTheIndexAndIsReleasedAtCommit) {
    TableFixture t;
    std::vector<TFVDPageItemID> ids;
    // Page A is full at 40 records, so key 40 starts page B.
    for (int32_t k = 0; k < 45; ++k) ids.push_back(t.Insert(k));  // page A: 0-39, page B: 40-44
    const int32_t pageB = ids[40].PageNo;
    for (int32_t k = 40; k < 45; ++k) ASSERT_TRUE(t.rm->DeleteRecord(kSession, ids[size_t(k)]));
    // Page B leaves the index as soon as its count reaches 0, before the commit.
    EXPECT_EQ(t.index->pages.count(pageB), 0u);
    t.pm.ApplyChanges(kSession);
    const auto bytes = ReadAll(t.file);
    // This checks a field of page B in the written file, but only when the file still extends that
    // far.
    if (bytes.size() > 380 + size_t(pageB) * 4096) {
        EXPECT_EQ(I32At(bytes, 380 + size_t(pageB) * 4096 + 4), 0x7FFFFFFF);
    }
    EXPECT_EQ(t.rm->RecordCount(), 40);

    // Navigation from the last record of page A reaches the end; a later insert adds a page.
    std::vector<uint8_t> buf(size_t(t.layout.MemoryRecordSize()));
    TFVDNavigationInfo nav;
    nav.RecordID = ids[39];
    nav.GetRecordMode = grmNext;
    t.rm->GetRecordBuffer(kSession, nav);
    // Page B is no longer listed, so the last record of page A is the end of the table.
    EXPECT_EQ(nav.GetRecordResult, grrEOF);
    TFVDPageItemID id = t.Insert(99);
    // Page A has no free slot, so the insert starts a new page at slot 0.
    EXPECT_EQ(id.PageItemNo, 0);
    EXPECT_EQ(t.index->pages.size(), 2u);
}

TEST(DiskRecordManager, EmptyTableAnswersAtBothEnds) {
    TableFixture t;
    TFVDNavigationInfo nav;
    nav.FirstPosition = true;
    nav.GetRecordMode = grmNext;
    t.rm->GetRecordBuffer(kSession, nav);
    EXPECT_EQ(nav.GetRecordResult, grrEOF);

    t.Insert(1);
    struct Case { bool first; bool last; TFVDGetRecordMode mode; TFVDGetRecordResult result; };
    // From before the first record, Prior reports BOF, Current reports an error because no record
    // is under the cursor, and Next reads the record. The cases after the last record mirror
    // these.
    const Case cases[] = {
        {true, false, grmPrior, grrBOF},  {true, false, grmCurrent, grrError}, {true, false, grmNext, grrOK},
        {false, true, grmNext, grrEOF},   {false, true, grmCurrent, grrError}, {false, true, grmPrior, grrOK},
    };
    for (const auto& c : cases) {
        TFVDNavigationInfo n;
        n.FirstPosition = c.first;
        n.LastPosition = c.last;
        n.GetRecordMode = c.mode;
        t.rm->GetRecordBuffer(kSession, n);
        EXPECT_EQ(n.GetRecordResult, c.result) << c.first << c.last << c.mode;
        if (c.result == grrOK) {
            // Once a record is read, the cursor is on that record and no longer at either end.
            EXPECT_FALSE(n.FirstPosition || n.LastPosition);
        }
    }
    t.rm->Empty(kSession);
    t.pm.ApplyChanges(kSession);
    EXPECT_EQ(t.rm->RecordCount(), 0);
    EXPECT_TRUE(t.index->pages.empty());
}

TEST(DiskRecordManager, CountersRoundTripAndRebuildFindsEveryRecordPage) {
    TableFixture t;
    std::vector<TFVDPageItemID> ids;
    // 130 records fill pages of 40, 40, 40 and 10. Deleting key 3 leaves 129.
    for (int32_t k = 0; k < 130; ++k) ids.push_back(t.Insert(k));
    ASSERT_TRUE(t.rm->DeleteRecord(kSession, ids[3]));
    t.pm.ApplyChanges(kSession);
    // A page of another table must not be picked up.
    TFVDPage* foreign = t.pm.AddPage(kSession, ptTableRecord);
    foreign->SetObjectID(kTableID + 1);
    // The foreign page marks slot 0 as used, so a rebuild that did not check the object ID would
    // count it.
    foreign->Data()[0] = 1;
    foreign->SetDirty();
    t.pm.PutPage(foreign);
    t.pm.ApplyChanges(kSession);

    uint8_t counters[16] = {};
    t.rm->SaveMostUpdated(counters, 4);
    // The saved counters hold the record count at byte 8.
    EXPECT_EQ(I32At(std::vector<uint8_t>(counters, counters + 16), 8), 129);
    const auto before = t.index->pages;

    // The second manager opens an empty map through the factory. Only the rebuild can refill it.
    auto other = t.NewManager();
    other->Init(t.layout);
    other->LoadMostUpdated(counters, 4);
    EXPECT_EQ(other->RecordCount(), 129);
    EXPECT_EQ(other->TableState(), t.rm->TableState());
    other->RebuildRecordPageIndex(kSession, "Ecri");
    t.pm.ApplyChanges(kSession);
    // The rebuild lists exactly the same pages and counts as before, so the foreign page is left
    // out.
    EXPECT_EQ(t.index->pages, before);
    EXPECT_EQ(other->RecordCount(), 129);
    other->ValidateRecordPageIndex(kSession);

    // A counters file that disagrees with the index is reported.
    PutLE<int32_t>(counters + 8, 128);
    other->LoadMostUpdated(counters, 4);
    std::string msg;
    EXPECT_EQ(NativeCodeOf([&] { other->ValidateRecordPageIndex(kSession); }, &msg), 20292);
    EXPECT_EQ(msg, "Invalid table RecordPageIndex or MostUpdated. RecordPageIndex.RecordCount=129, "
                   "MostUpdated.RecordCount=128");
}

TEST(DiskRecordManager, OversizedRecordsAreRefused) {
    ScratchDir dir;
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(dir.File("big.fvd"), "");
    RecordLayout big{{{bftVarchar, 4100}}};
    TFVDDiskRecordManager rm(&pm, 1, {});
    // 4100 characters need more than the page holds, so the slot count comes out as 0 and Init
    // refuses the layout.
    EXPECT_EQ(NativeCodeOf([&] { rm.Init(big); }), 20174);
}

TEST(DiskRecordManager, TableOnTheStoredIndexSurvivesReopenAndRebuild) {
    ScratchDir dir;
    const std::string file = dir.File("stored.fvd");
    RecordLayout layout{{{bftSignedInt32}, {bftVarchar, 94}}};
    auto record = [&](int32_t key) {
        std::vector<uint8_t> r(size_t(layout.MemoryRecordSize()), 0);
        std::memcpy(r.data() + layout.Field(0).MemoryOffset, &key, 4);
        return r;
    };
    auto scan = [&](TFVDDiskRecordManager& rm) { return TableFixture::Scan(rm, layout, true); };

    RecordTableFile::Saved stored;
    std::vector<int32_t> expected;
    {
        RecordTableFile table(file, kTableID, layout, kSession);
        TFVDDiskPageManager& pm = table.pm;
        TFVDDiskRecordManager& rm = *table.rm;
        std::vector<TFVDPageItemID> ids;
        for (int32_t k = 0; k < 500; ++k) {
            TFVDPageItemID id;
            auto r = record(k);
            ASSERT_TRUE(rm.AddRecord(kSession, r.data(), id)) << rm.LastError();
            pm.ApplyChanges(kSession);
            ids.push_back(id);
        }
        for (int32_t k = 0; k < 500; ++k) {
            // Every seventh key is deleted, along with keys 80-119. Those are forty consecutive
            // keys, one page's worth at 40 records per page.
            if (k % 7 == 0 || (k >= 80 && k < 120)) ASSERT_TRUE(rm.DeleteRecord(kSession, ids[size_t(k)]));
            else expected.push_back(k);
        }
        pm.ApplyChanges(kSession);
        EXPECT_EQ(scan(rm), expected);
        // Close returns what must be kept to reopen the table on its stored index.
        stored = table.Close();
    }
    RecordTableFile table(file, kTableID, layout, stored);
    EXPECT_FALSE(table.repairNeeded);
    TFVDDiskPageManager& pm = table.pm;
    TFVDDiskRecordManager& rm = *table.rm;
    EXPECT_EQ(rm.RecordCount(), int64_t(expected.size()));
    rm.ValidateRecordPageIndex(kSession);
    EXPECT_EQ(scan(rm), expected);
    // SetRecNo and GetRecNo round-trip on the reopened table.
    EXPECT_EQ(rm.GetRecNo(kSession, rm.SetRecNo(kSession, 200)), 200);

    // Rebuilding from the pages (index pages are skipped) gives the same table.
    rm.RebuildRecordPageIndex(kSession, "Ecri");
    pm.ApplyChanges(kSession);
    EXPECT_EQ(rm.RecordCount(), int64_t(expected.size()));
    EXPECT_EQ(scan(rm), expected);
}
