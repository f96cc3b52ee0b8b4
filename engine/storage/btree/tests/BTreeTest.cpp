// The tree algorithms on page-number keys and on record keys, in small pages so that a
// few hundred entries already make several levels.
#include "engine/storage/btree/BTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "engine/storage/btree/BTreeMemoryPageSource.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;

namespace {

// Every tree and page call in this file runs under this one session number.
constexpr int32_t kSession = 1;

// The key bytes are the value as it lies in memory, read back by Int32At.
std::vector<uint8_t> Int32Bytes(int32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
// memcpy reads the value without assuming the page bytes are aligned.
int32_t Int32At(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
uint16_t UInt16At(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }

// A tree of page-number keys with a 16-bit reference, checked against a std::map.
struct PageKeyTree {
    TFVDBTreeMemoryPageSource pages;
    TFVDPageKeyRef keyRef;
    TFVDBTree tree;
    // Model of the tree contents: each key with its 16-bit reference, kept in key order for
    // comparison with leaf walks.
    std::map<int32_t, uint16_t> model;

    explicit PageKeyTree(uint16_t dataSize)
        : pages(dataSize), tree(pages, keyRef, TFVDBTree::InitAsRoot(pages, kSession, keyRef)) {}

    void Insert(int32_t key, uint16_t ref) {
        auto k = Int32Bytes(key);
        uint8_t r[2];
        std::memcpy(r, &ref, 2);
        // The model is updated only after the tree insert returns, so a throwing insert leaves the
        // model as it was.
        tree.InsertLeafEntry(kSession, {k.data(), nullptr, r, 0});
        model[key] = ref;
    }
    // The reference to delete is taken from the model; an absent key is tried with reference 0 and
    // the model is changed only when the tree reports the deletion.
    bool Delete(int32_t key) {
        auto it = model.find(key);
        auto k = Int32Bytes(key);
        uint8_t r[2] = {0, 0};
        if (it != model.end()) std::memcpy(r, &it->second, 2);
        bool done = tree.DeleteLeafEntry(kSession, {k.data(), nullptr, r, 0});
        if (done) model.erase(key);
        return done;
    }
    // Every key found by search and the leaves in model order, the tree checked.
    void Verify() {
        ASSERT_NO_THROW(tree.CheckIntegrity(kSession));
        // Every page fetched during the operations before this check must have been released.
        ASSERT_EQ(pages.PinnedCount(), 0);
        for (const auto& [key, ref] : model) {
            auto k = Int32Bytes(key);
            TFVDKeyPath path;
            ASSERT_TRUE(tree.FindEntry(kSession, {k.data()}, path)) << "key " << key;
            std::vector<uint8_t> foundKey, foundRef;
            tree.GetEntry(kSession, path, &foundKey, &foundRef);
            ASSERT_EQ(Int32At(foundKey.data()), key);
            ASSERT_EQ(UInt16At(foundRef.data()), ref);
        }
        std::vector<int32_t> walked;
        TFVDKeyPath path;
        for (bool ok = tree.GetFirstPosition(kSession, path); ok; ok = tree.Next(kSession, path)) {
            std::vector<uint8_t> key;
            tree.GetEntry(kSession, path, &key, nullptr);
            walked.push_back(Int32At(key.data()));
        }
        std::vector<int32_t> expected;
        for (const auto& kv : model) expected.push_back(kv.first);
        ASSERT_EQ(walked, expected);
        std::vector<int32_t> backwards;
        // A backward walk must give the same keys as the forward walk, so the left and right leaf
        // links agree.
        for (bool ok = tree.GetLastPosition(kSession, path); ok; ok = tree.Prior(kSession, path)) {
            std::vector<uint8_t> key;
            tree.GetEntry(kSession, path, &key, nullptr);
            backwards.push_back(Int32At(key.data()));
        }
        std::reverse(backwards.begin(), backwards.end());
        ASSERT_EQ(backwards, expected);
    }
};

// Data size giving `leafEntries` page-key entries per leaf (6 bytes each).
uint16_t DataSizeFor(int leafEntries) { return uint16_t(18 + 6 * leafEntries); }

}  // namespace

TEST(BTree, NewRootIsAnEmptyLeafWithNoSiblings) {
    TFVDBTreeMemoryPageSource pages;
    TFVDPageKeyRef keyRef;
    int32_t root = TFVDBTree::InitAsRoot(pages, kSession, keyRef);
    auto p = pages.GetPage(kSession, root);
    // The 18 header bytes of a fresh root are compared whole.
    const uint8_t expected[18] = {1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 4, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(p.Data, expected, 18));
    pages.PutPage(p, false);
    TFVDBTree tree(pages, keyRef, root);
    TFVDKeyPath path;
    EXPECT_FALSE(tree.GetFirstPosition(kSession, path));
    EXPECT_FALSE(tree.GetLastPosition(kSession, path));
    EXPECT_NO_THROW(tree.CheckIntegrity(kSession));
}

TEST(BTree, RootSplitsIntoTwoHalvesAndKeepsItsNumber) {
    // 4096-byte pages: an 11-byte key with a 6-byte reference makes 17-byte entries, 237 a page.
    TFVDBTreeMemoryPageSource pages(4096 - 40);
    TFVDRecordKeyRef keyRef({{"Code", 1, 7, 10, 0}});  // bftSignedInt32 of 10 bytes: key 11 bytes
    ASSERT_EQ(keyRef.FShortKeySize, 11);
    int32_t root = TFVDBTree::InitAsRoot(pages, kSession, keyRef);
    TFVDBTree tree(pages, keyRef, root);
    auto insert = [&](int32_t i) {
        uint8_t key[11] = {0};
        std::memcpy(key + 1, &i, 4);
        uint8_t ref[6] = {0};
        std::memcpy(ref, &i, 4);
        tree.InsertLeafEntry(kSession, {key, nullptr, ref, 0});
    };
    for (int32_t i = 0; i < 237; ++i) insert(i);
    EXPECT_EQ(tree.Depth(kSession), 1);
    EXPECT_EQ(pages.PageCount(), 1u);
    insert(237);
    ASSERT_EQ(tree.Depth(kSession), 2);
    // The root splits in place: its page number stays and its halves go to new pages.
    EXPECT_EQ(tree.RootPageNo(), root);
    auto rp = pages.GetPage(kSession, root);
    TFVDBTreePage rootPage(rp.Data, pages.PageDataSize(), 6);
    ASSERT_EQ(rootPage.EntryCount(), 2);
    EXPECT_TRUE(rootPage.IsRoot());
    EXPECT_FALSE(rootPage.IsLeaf());
    const uint8_t zeroKey[11] = {0};
    EXPECT_EQ(0, std::memcmp(rootPage.Key(0), zeroKey, 11));
    // 238 entries split into 119 and 119, so the second half begins at key 119.
    EXPECT_EQ(Int32At(rootPage.Key(1) + 1), 119);  // the second half's first key
    for (int i = 0; i < 2; ++i) {
        auto cp = pages.GetPage(kSession, TFVDBTreeNodeController(rootPage).GetChildPageNo(i));
        TFVDBTreePage child(cp.Data, pages.PageDataSize(), 6);
        EXPECT_EQ(child.EntryCount(), 119);
        EXPECT_FALSE(child.IsRoot());
        EXPECT_TRUE(child.IsLeaf());
        pages.PutPage(cp, false);
    }
    pages.PutPage(rp, false);
    EXPECT_NO_THROW(tree.CheckIntegrity(kSession));
}

TEST(BTree, RandomInsertsAndDeletesKeepTheTreeWhole) {
    struct Case { int leafEntries; int keyRange; int rounds; uint32_t seed; };
    const Case cases[] = {
        {6, 2000, 12, 1},      // tiny pages: deep trees, many merges across parents
        {7, 400, 12, 2},       // dense key range: pages fill and empty again
        {673, 100000, 4, 3},   // real 4096-byte pages (673 entries fill a page exactly)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leafEntries);
        PageKeyTree t(DataSizeFor(c.leafEntries));
        std::mt19937 rng(c.seed);
        // Keys lie in -keyRange/2..keyRange/2, so 600 draws repeat keys; repeated keys are skipped
        // to keep one reference per key.
        std::uniform_int_distribution<int32_t> keyDist(-c.keyRange / 2, c.keyRange / 2);
        for (int round = 0; round < c.rounds; ++round) {
            // Grow, then shrink past where we started so that merges and collapses happen.
            for (int i = 0; i < 600; ++i) {
                int32_t key = keyDist(rng);
                if (!t.model.count(key)) t.Insert(key, uint16_t(rng()));
            }
            t.Verify();
            std::vector<int32_t> keys;
            for (const auto& kv : t.model) keys.push_back(kv.first);
            std::shuffle(keys.begin(), keys.end(), rng);
            // Every third round deletes all keys, emptying the tree before it grows again.
            size_t toDelete = round % 3 == 2 ? keys.size() : keys.size() * 2 / 3;
            for (size_t i = 0; i < toDelete; ++i) ASSERT_TRUE(t.Delete(keys[i]));
            t.Verify();
        }
    }
}

TEST(BTree, DeletingEveryEntryLeavesAnEmptyRootLeafAndReleasesAllOtherPages) {
    PageKeyTree t(DataSizeFor(6));
    int32_t root = t.tree.RootPageNo();
    // 7 and 500 share no factor, so i * 7 % 500 visits each key 0..499 once, in scattered order.
    for (int32_t i = 0; i < 500; ++i) t.Insert(i * 7 % 500, 1);
    ASSERT_GE(t.tree.Depth(kSession), 3);
    for (int32_t i = 0; i < 500; ++i) ASSERT_TRUE(t.Delete(i));
    EXPECT_EQ(t.tree.RootPageNo(), root);
    EXPECT_EQ(t.tree.Depth(kSession), 1);
    // Only the root page remains; every page freed by merges and collapses is gone from the store.
    EXPECT_EQ(t.pages.PageCount(), 1u);
    t.Verify();
    auto p = t.pages.GetPage(kSession, root);
    TFVDBTreePage page(p.Data, t.pages.PageDataSize(), 2);
    EXPECT_TRUE(page.IsRoot());
    EXPECT_TRUE(page.IsLeaf());
    EXPECT_EQ(page.EntryCount(), 0);
    EXPECT_EQ(page.LeftPageNo(), -1);
    EXPECT_EQ(page.RightPageNo(), -1);
    t.pages.PutPage(p, false);
}

TEST(BTree, MergeIntoRightSiblingKeepsEveryMovedKeyFindable) {
    // Deleting from the left end makes the leftmost pages merge into their right
    // neighbours again and again; the moved keys must stay reachable through the parents.
    PageKeyTree t(DataSizeFor(6));
    for (int32_t i = 0; i < 300; ++i) t.Insert(i, uint16_t(i));
    for (int32_t i = 0; i < 300; i += 2) {
        ASSERT_TRUE(t.Delete(i));
        if (i % 20 == 0) t.Verify();
    }
    t.Verify();
    // And in an order that hits the right-hand merges in the middle of the tree.
    for (int32_t i = 1; i < 300; i += 4) ASSERT_TRUE(t.Delete(i));
    t.Verify();
}

TEST(BTree, DeleteOfAMissingEntryIsRefusedAndChangesNothing) {
    PageKeyTree t(DataSizeFor(6));
    for (int32_t i = 0; i < 50; ++i) t.Insert(i * 2, 5);
    size_t pagesBefore = t.pages.PageCount();
    EXPECT_FALSE(t.Delete(7));
    auto k = Int32Bytes(8);
    uint8_t wrongRef[2] = {9, 9};
    // Key 8 is present but with reference 5, so a delete with reference 9, 9 finds nothing.
    EXPECT_FALSE(t.tree.DeleteLeafEntry(kSession, {k.data(), nullptr, wrongRef, 0}));
    EXPECT_EQ(t.pages.PageCount(), pagesBefore);
    t.Verify();
    // The same key and reference twice is refused.
    uint8_t ref[2] = {5, 0};
    // Key 8 with bytes 5, 0 repeats the stored reference 5 on a little-endian host, so the insert
    // throws.
    EXPECT_THROW(t.tree.InsertLeafEntry(kSession, {k.data(), nullptr, ref, 0}), EFVDException);
}

TEST(BTree, FindByConditionOnEveryConditionAndEnd) {
    PageKeyTree t(DataSizeFor(6));
    // Twenty keys at six a leaf span several leaves, so conditions must cross leaf borders.
    for (int32_t i = 10; i <= 200; i += 10) t.Insert(i, 0);  // 10, 20, ..., 200 over several leaves
    struct Case { int condition; bool first; int32_t key; int32_t expected; };  // -1: not found
    // Passing true asks for the first match in key order, false for the last: below 50 gives 10 as
    // first and 40 as last.
    const Case cases[] = {
        {scEqual, true, 50, 50},    {scEqual, false, 50, 50},   {scEqual, true, 55, -1},
        {scBelow, true, 50, 10},    {scBelow, false, 50, 40},   {scBelow, false, 10, -1},
        {scBelow, true, 10, -1},    {scAbove, true, 50, 60},    {scAbove, false, 50, 200},
        {scAbove, true, 200, -1},   {scAbove, false, 200, -1},  {scNotAbove, true, 50, 10},
        {scNotAbove, false, 50, 50}, {scNotAbove, false, 55, 50}, {scNotAbove, false, 5, -1},
        {scNotBelow, true, 50, 50}, {scNotBelow, true, 55, 60}, {scNotBelow, false, 55, 200},
        {scNotBelow, true, 201, -1}, {scEqual, false, 205, -1}, {scAbove, true, -5, 10},
    };
    for (const auto& c : cases) {
        auto k = Int32Bytes(c.key);
        TFVDKeyPath path;
        bool found = t.tree.FindByCondition(kSession, c.first, path, c.condition, {k.data()});
        SCOPED_TRACE(testing::Message() << "condition " << c.condition << " first " << c.first << " key " << c.key);
        ASSERT_EQ(found, c.expected != -1);
        if (found) {
            std::vector<uint8_t> key;
            t.tree.GetEntry(kSession, path, &key, nullptr);
            EXPECT_EQ(Int32At(key.data()), c.expected);
        }
    }
    TFVDKeyPath path;
    auto k = Int32Bytes(1);
    // Condition 6 is outside the conditions used above, and FindByCondition throws for it.
    EXPECT_THROW(t.tree.FindByCondition(kSession, true, path, 6, {k.data()}), EFVDException);
    TFVDKeyPath empty;
    try {
        // A path never positioned by a search or walk is refused by Next with an exception.
        t.tree.Next(kSession, empty);
        FAIL();
    } catch (const EFVDException& e) {
        EXPECT_STREQ(e.what(), "Index error: invalid position - Native error: 20099");
    }
}

TEST(BTree, FreeAllPagesKeepsOrReleasesTheRoot) {
    for (bool keepRoot : {true, false}) {
        PageKeyTree t(DataSizeFor(6));
        for (int32_t i = 0; i < 200; ++i) t.Insert(i, 1);
        t.tree.FreeAllPages(kSession, keepRoot);
        // With keepRoot the empty root page stays and the tree stays usable; otherwise no page is
        // left.
        EXPECT_EQ(t.pages.PageCount(), keepRoot ? 1u : 0u);
        if (keepRoot) {
            t.model.clear();
            t.Verify();
            t.Insert(3, 3);
            t.Verify();
        }
    }
}

TEST(BTree, IntegrityCheckNamesTheEntryOutOfOrder) {
    PageKeyTree t(DataSizeFor(6));
    for (int32_t i = 0; i < 5; ++i) t.Insert(i * 10, 0);
    TFVDKeyPath path;
    auto k = Int32Bytes(30);
    ASSERT_TRUE(t.tree.FindEntry(kSession, {k.data()}, path));
    auto low = Int32Bytes(5);
    // Entry 3 (from 0) in the root leaf now holds 5, between 20 and 40, so the keys read 0, 10,
    // 20, 5, 40.
    t.tree.UpdateKey(kSession, path, low.data());  // 0, 10, 20, 5, 40
    std::string message;
    EXPECT_EQ(NativeCodeOf([&] { t.tree.CheckIntegrity(kSession); }, &message), 20028);
    // All five entries sit in the root leaf, so the message names the root page and entry 3.
    EXPECT_EQ(message, "Index integrity error. PageNo=" + std::to_string(t.tree.RootPageNo()) + " EntryNo=3");
}

TEST(BTree, DamagedTreesAreReportedNotFollowed) {
    // Each damage is applied to a fresh three-level tree; every operation must end with an
    // engine error (no hang, no crash) and leave no page pinned.
    struct Damage { const char* what; std::function<void(PageKeyTree&, int32_t root, int32_t firstLeaf)> apply; };
    // The page is put back marked changed at once; writes through the returned pointer still reach
    // it because the memory store keeps buffers in place.
    auto data = [](PageKeyTree& t, int32_t pageNo) {
        auto p = t.pages.GetPage(kSession, pageNo);
        t.pages.PutPage(p, true);
        return p.Data;  // the memory store keeps buffers in place
    };
    const Damage damages[] = {
        {"garbage root", [&](PageKeyTree& t, int32_t root, int32_t) { std::memset(data(t, root), 0xAB, t.pages.PageDataSize()); }},
        {"child pointing back at the root", [&](PageKeyTree& t, int32_t root, int32_t) {
             // Writes the root's own number into the child field of its first entry, 4 bytes after
             // the key that begins at offset 18.
             std::memcpy(data(t, root) + 18 + 4, &root, 4);  // entry 0: key, then child
         }},
        {"leaf links in a loop", [&](PageKeyTree& t, int32_t, int32_t firstLeaf) {
             TFVDBTreePage leaf(data(t, firstLeaf), t.pages.PageDataSize(), 2);
             int32_t second = leaf.RightPageNo();
             TFVDBTreePage next(data(t, second), t.pages.PageDataSize(), 2);
             // The second leaf's right link now points back at the first leaf, so walking right
             // would loop.
             next.SetRightPageNo(firstLeaf);
         }},
        {"suffixes set", [&](PageKeyTree& t, int32_t, int32_t firstLeaf) { data(t, firstLeaf)[11] = 1; }},
        {"entry count beyond the page", [&](PageKeyTree& t, int32_t, int32_t firstLeaf) {
             uint16_t n = 60000;
             // Writes 60000 into the entry count field at offset 14 of the first leaf.
             std::memcpy(data(t, firstLeaf) + 14, &n, 2);
         }},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        PageKeyTree t(DataSizeFor(6));
        // 100 keys at six a leaf give the three-level tree the damages assume.
        for (int32_t i = 0; i < 100; ++i) t.Insert(i, 1);
        TFVDKeyPath first;
        ASSERT_TRUE(t.tree.GetFirstPosition(kSession, first));
        d.apply(t, t.tree.RootPageNo(), first.Leaf().PageNo);
        auto k = Int32Bytes(0);
        uint8_t ref[2] = {1, 0};
        int failures = 0;
        const std::function<void()> operations[] = {
            [&] { t.tree.CheckIntegrity(kSession); },
            [&] { t.tree.FreeAllPages(kSession, true); },
            [&] { t.tree.ForEachLeaf(kSession, true, [](int32_t, TFVDBTreePage&, TFVDBTreePin&) { return true; }); },
            [&] {
                TFVDKeyPath path;
                for (bool ok = t.tree.GetFirstPosition(kSession, path); ok; ok = t.tree.Next(kSession, path)) {
                    std::vector<uint8_t> key;
                    t.tree.GetEntry(kSession, path, &key, nullptr);
                }
                t.tree.DeleteLeafEntry(kSession, {k.data(), nullptr, ref, 0});
            },
        };
        // The operations run in turn on the same damaged tree; each may throw, but none may leave
        // a page pinned.
        for (const auto& op : operations) {
            try {
                op();
            } catch (const EFVDException&) {
                ++failures;
            }
            EXPECT_EQ(t.pages.PinnedCount(), 0);
        }
        // Each damage must be detected by at least one of the four operations.
        EXPECT_GE(failures, 1);
    }
}
