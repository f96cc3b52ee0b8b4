// Record and BLOB page indexes: counters per page, finding a page with room, page
// navigation and record numbers, and the index kept through commits of a dossier file.
#include "engine/storage/btree/BTreePageIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/storage/btree/BTreeMemoryPageSource.h"
#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;

namespace {

constexpr int32_t kSession = 1;
// 6 entries a leaf, 4 a node: a few dozen pages make a three-level tree.
constexpr uint16_t kTinyDataSize = 18 + 6 * 6;

}  // namespace

TEST(BTreeRecordPageIndex, CountsRecordsPerPageAndRefusesAFullPage) {
    TFVDBTreeMemoryPageSource pages;
    TFVDBTreeRecordPageIndex index(pages, 3);
    index.CreateIndex(kSession);
    // A new index holds no pages, so none has room.
    EXPECT_EQ(index.FindPageForNewRecord(kSession), -1);
    index.AddRecord(kSession, 10);
    index.AddRecord(kSession, 10);
    index.AddRecord(kSession, 10);
    EXPECT_EQ(index.GetCounter(kSession, 10), 3);
    // The constructor's 3 is the per-page capacity, so three records fill page 10.
    EXPECT_EQ(index.FindPageForNewRecord(kSession), -1) << "the only page is full";
    std::string message;
    // The failed add raises 20106 and leaves the counter as it was, as checked below.
    EXPECT_EQ(NativeCodeOf([&] { index.AddRecord(kSession, 10); }, &message), 20106);
    EXPECT_EQ(message, "Cannot add data item to page. Page is full");
    EXPECT_EQ(index.GetCounter(kSession, 10), 3);

    // The third argument is the page's new count: going from 3 to 2 leaves room, so page 10 is
    // offered.
    index.DeleteRecord(kSession, 10, 2);
    EXPECT_EQ(index.FindPageForNewRecord(kSession), 10);
    index.DeleteRecord(kSession, 10, 0);
    EXPECT_EQ(index.GetCounter(kSession, 10), -1) << "a page without records leaves the index";
    // After it is dropped the page is unknown, so deleting from it raises 20119.
    EXPECT_EQ(NativeCodeOf([&] { index.DeleteRecord(kSession, 10, 1); }, &message), 20119);
    EXPECT_EQ(message, "Invalid page number");
}

TEST(BTreeRecordPageIndex, PageWithRoomIsLookedForInTheLastThenTheFirstLeafOnly) {
    TFVDBTreeMemoryPageSource pages(kTinyDataSize);
    TFVDBTreeRecordPageIndex index(pages, 2);
    index.CreateIndex(kSession);
    // Thirty pages, each at its capacity of 2, spread over several of the tiny tree's six-entry
    // leaves.
    for (int32_t p = 100; p < 130; ++p) index.AddRecord(kSession, p, 2);  // all full, several leaves
    ASSERT_EQ(index.FindPageForNewRecord(kSession), -1);

    index.DeleteRecord(kSession, 115, 1);  // a middle leaf: not looked at
    EXPECT_EQ(index.FindPageForNewRecord(kSession), -1);
    index.DeleteRecord(kSession, 101, 1);  // first leaf
    EXPECT_EQ(index.FindPageForNewRecord(kSession), 101);
    index.DeleteRecord(kSession, 127, 1);  // last leaf wins, from its last entry backwards
    index.DeleteRecord(kSession, 128, 1);
    EXPECT_EQ(index.FindPageForNewRecord(kSession), 128);
}

TEST(BTreeRecordPageIndex, NavigatesPagesAndMapsRecordNumbers) {
    TFVDBTreeMemoryPageSource pages;
    TFVDBTreeRecordPageIndex index(pages, 10);
    index.CreateIndex(kSession);
    index.AddRecord(kSession, 12, 4);
    index.AddRecord(kSession, 5, 3);
    index.AddRecord(kSession, 9, 1);
    EXPECT_EQ(index.GetFirstRecordPage(kSession), 5);
    EXPECT_EQ(index.GetLastRecordPage(kSession), 12);
    EXPECT_EQ(index.GetNextRecordPage(kSession, 5), 9);
    EXPECT_EQ(index.GetNextRecordPage(kSession, 12), -1);
    EXPECT_EQ(index.GetPriorRecordPage(kSession, 12), 9);
    EXPECT_EQ(index.GetPriorRecordPage(kSession, 5), -1);
    EXPECT_EQ(index.GetNextRecordPage(kSession, 6), 9) << "from a page not in the index";

    struct Case { int64_t recNo; int32_t page; int32_t rank; };
    // Record numbers run from 1 through the pages in ascending page order: page 5 holds 1–3, page
    // 9 holds 4 and page 12 holds 5–8. The rank is the 0-based slot in the page, so record 8 is
    // rank 3 of page 12.
    const Case cases[] = {{1, 5, 0}, {3, 5, 2}, {4, 9, 0}, {5, 12, 0}, {8, 12, 3}};
    for (const auto& c : cases) {
        int32_t page = -1, rank = -1;
        index.GetRecordByRecNo(kSession, c.recNo, page, rank);
        EXPECT_EQ(page, c.page) << c.recNo;
        EXPECT_EQ(rank, c.rank) << c.recNo;
        // The reverse mapping must give back the same record number.
        EXPECT_EQ(index.GetRecNoByRecord(kSession, c.page, c.rank), c.recNo);
    }
    std::string message;
    int32_t page, rank;
    // There are 8 records in all, so record 9 raises 20075.
    EXPECT_EQ(NativeCodeOf([&] { index.GetRecordByRecNo(kSession, 9, page, rank); }, &message), 20075);
    EXPECT_EQ(message, "Cannot set RecNo greater than RecordCount");
    // Page 7 holds no records, so any nonzero code passes.
    EXPECT_NE(NativeCodeOf([&] { index.GetRecNoByRecord(kSession, 7, 0); }), 0);
    // Validate returns the total record count, 3 + 1 + 4.
    EXPECT_EQ(index.Validate(kSession), 8);
}

TEST(BTreeRecordPageIndex, RecordNumbersHoldAcrossAManyLevelIndex) {
    TFVDBTreeMemoryPageSource pages(kTinyDataSize);
    TFVDBTreeRecordPageIndex index(pages, 7);
    index.CreateIndex(kSession);
    std::map<int32_t, int32_t> model;
    // A fixed seed keeps the operation sequence, and so the tree's shape, the same on every run.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        // Pages 3–402. A step adds a record, two times in three, while the page is below capacity;
        // otherwise it removes the page's last record.
        int32_t page = int32_t(rng() % 400) + 3;
        int32_t& count = model[page];
        if (count < 7 && rng() % 3 != 0) {
            index.AddRecord(kSession, page);
            ++count;
        } else if (count > 0) {
            index.DeleteRecord(kSession, page, --count);
        }
        // The index drops pages that reach zero records, so the model drops them too.
        if (count == 0) model.erase(page);
    }
    int64_t recNo = 0;
    // std::map iterates pages in ascending order, the same order the index numbers records in.
    for (const auto& [page, count] : model) {
        for (int32_t rank = 0; rank < count; ++rank) {
            ++recNo;
            int32_t foundPage, foundRank;
            index.GetRecordByRecNo(kSession, recNo, foundPage, foundRank);
            ASSERT_EQ(foundPage, page);
            ASSERT_EQ(foundRank, rank);
            ASSERT_EQ(index.GetRecNoByRecord(kSession, page, rank), recNo);
        }
    }
    EXPECT_EQ(index.Validate(kSession), recNo);
    // Pages in physical order, forwards and backwards.
    std::vector<int32_t> forward, backward;
    for (int32_t p = index.GetFirstRecordPage(kSession); p != -1; p = index.GetNextRecordPage(kSession, p))
        forward.push_back(p);
    for (int32_t p = index.GetLastRecordPage(kSession); p != -1; p = index.GetPriorRecordPage(kSession, p))
        backward.insert(backward.begin(), p);
    std::vector<int32_t> expected;
    for (const auto& kv : model) expected.push_back(kv.first);
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
    // No page may stay pinned after all these lookups and walks.
    EXPECT_EQ(pages.PinnedCount(), 0);
}

TEST(BTreeBlobPageIndex, CountsBytesAndFindsAPageWithRoom) {
    TFVDBTreeMemoryPageSource pages(4056);  // a page takes up to 4053 bytes of entries
    TFVDBTreeBlobPageIndex index(pages);
    index.CreateIndex(kSession);
    EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 7), -1);
    EXPECT_EQ(index.FindPageForNewBlob(kSession, 100), -1);

    // Here the counters are bytes, so the page holds 4000 + 50 = 4050.
    index.AddBlob(kSession, 4000, 7);
    index.AddBlob(kSession, 50, 7);
    EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 7), 4050);
    std::string message;
    EXPECT_EQ(NativeCodeOf([&] { index.AddBlob(kSession, 4, 7); }, &message), 20106) << "4054 is not below 4054";
    // 4050 + 3 = 4053 reaches the limit exactly.
    index.AddBlob(kSession, 3, 7);
    EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 7), 4053);

    index.AddBlob(kSession, 1000, 8);
    index.AddBlob(kSession, 3000, 9);
    struct Case { int32_t size; int32_t page; };
    // The last leaf from its last entry backwards: page 9 first, then 8.
    const Case cases[] = {{1000, 9}, {1053, 9}, {1054, 8}, {3053, 8}, {3054, -1}};
    for (const auto& c : cases) EXPECT_EQ(index.FindPageForNewBlob(kSession, c.size), c.page) << c.size;

    // Removing all 1000 bytes empties page 8.
    index.DeleteBlob(kSession, 1000, 8);
    EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 8), -1) << "an emptied page leaves the index";
    index.DeleteBlob(kSession, 53, 7);
    EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 7), 4000);

    EXPECT_EQ(NativeCodeOf([&] { index.DeleteBlob(kSession, 10, 8); }, &message), 20121);
    EXPECT_EQ(message, "Invalid page number");
    // Removing 4001 bytes from a page holding 4000 raises 20078 and leaves the count unchanged.
    EXPECT_EQ(NativeCodeOf([&] { index.DeleteBlob(kSession, 4001, 7); }), 20078) << "the counter must not wrap";
    EXPECT_EQ(index.GetBlobPageAllocatedSpace(kSession, 7), 4000);
}

TEST(BTreePageIndex, SurvivesCommitReopenAndForgetsRolledBackChanges) {
    fvd::test::ScratchDir dir;
    const std::string file = dir.File("index.fvd");
    int32_t root;
    {
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(file, "");
        TFVDBTreeRecordPageIndex index(pm, 50);
        index.CreateIndex(kSession);
        root = index.RootPageNo();
        // Counts from 1 to 50 on each of 2000 pages, far more than one page of entries holds.
        for (int32_t p = 1000; p < 3000; ++p) index.AddRecord(kSession, p, p % 50 + 1);  // several levels
        pm.ApplyChanges(kSession);
        // Changes rolled back leave the committed tree as it was.
        for (int32_t p = 1000; p < 2000; ++p) index.DeleteRecord(kSession, p, 0);
        pm.CancelChanges(kSession);
        pm.CloseDatabase();
    }
    TFVDDiskPageManager pm;
    bool readOnly = false, repair = false, multiUser = false;
    pm.OpenDatabase(file, "", readOnly, repair, false, multiUser);
    TFVDBTreeRecordPageIndex index(pm, 50);
    index.OpenIndex(root);
    int64_t expected = 0;
    // The sum covers all 2000 pages, since the rolled-back deletions never reached the file.
    for (int32_t p = 1000; p < 3000; ++p) expected += p % 50 + 1;
    EXPECT_EQ(index.Validate(kSession), expected);
    EXPECT_EQ(index.GetFirstRecordPage(kSession), 1000);
    // 2999 % 50 + 1 = 50, the largest count used.
    EXPECT_EQ(index.GetCounter(kSession, 2999), 2999 % 50 + 1);

    // Emptying keeps the root; dropping releases it as well.
    index.EmptyIndex(kSession);
    EXPECT_EQ(index.Validate(kSession), 0);
    pm.ApplyChanges(kSession);
    // Emptying kept the same root page.
    EXPECT_EQ(index.RootPageNo(), root);
    index.DropIndex(kSession);
    pm.ApplyChanges(kSession);
    // Dropping closes the index, so a later lookup raises an error.
    EXPECT_FALSE(index.IsOpened());
    EXPECT_NE(NativeCodeOf([&] { index.GetFirstRecordPage(kSession); }), 0);
    pm.CloseDatabase();
}
