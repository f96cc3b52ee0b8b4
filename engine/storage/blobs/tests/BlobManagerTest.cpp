// BLOB values go through streams into records and back, are replaced,
// emptied and deleted, and fail cleanly when unreadable.
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "engine/storage/blobs/BlobPageIndexOnBTree.h"
#include "engine/storage/blobs/DiskBlobManager.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/blobs/LocalBlobStream.h"
#include "engine/storage/blobs/MemoryStream.h"
#include "engine/storage/tests/BlobTestSupport.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;
using fvd::testing::DossierFile;
using fvd::testing::MapBlobPageIndex;

namespace {

// A record of three fields: an int32 (field 0), a zlib memo (field 1) and a plain BLOB
// (field 2): 1 byte of null flags, then 4 + 10 + 10 bytes.
constexpr size_t kRecordSize = 25;
// Each entry gives the field number, the offset of its 10-byte reference slot (5 after the null
// byte and the int32, 15 after the first slot) and compression settings whose last value is the
// block size. For example, 5000 bytes in field 1 make 5 blocks of 1000.
const std::vector<TFVDBlobField> kFields = {
    {1, 5, {acaZLIB, 6, 1000}},
    {2, 15, {acaNone, 0, 102400}},
};

std::vector<uint8_t> NewRecord() {
    std::vector<uint8_t> r(kRecordSize, 0);
    // Bits 1 and 2 mark the BLOB fields null. Bit 0 stays clear, so the int32 field is not null.
    r[0] = 0b110;  // both BLOB fields null
    return r;
}

std::vector<uint8_t> Text(size_t n, uint32_t seed = 3) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        // A linear congruential step. Every fourth byte takes the high byte and the rest cycle
        // through 13 letters, so values are partly compressible and differ by seed.
        seed = seed * 1664525u + 1013904223u;
        v[i] = uint8_t(i % 4 == 0 ? seed >> 24 : 'a' + i % 13);
    }
    return v;
}

struct Table {
    // Members are declared file, index, blobs, so the page manager exists before the index and the
    // manager that are built from it.
    Table() : index(file.pm->PageDataSize()), blobs(*file.pm, &index, kFields) {}

    // What a cursor does: open the field for writing, write, hand it back, post the record.
    void Put(std::vector<uint8_t>& record, int32_t field, const std::vector<uint8_t>& value) {
        // The stream is opened from the record buffer and field, so it starts from whatever
        // reference the record already holds.
        auto s = CreateLocalBlobStream(blobs, 0, record.data(), field, bomWrite, false);
        if (value.empty()) s->SetSize(0);  // how a cursor clears a field
        else s->Write(value.data(), int64_t(value.size()));
        // Hands the written value back into the record's cache entry. WriteBlobs then stores it
        // and updates the reference, and ApplyChanges writes session 0's page changes.
        blobs.CopyBlobFromStreamToRecordBuffer(record.data(), field, s->CompressedStream());
        s.reset();
        blobs.WriteBlobs(0, record.data());
        file.pm->ApplyChanges(0);
    }
    std::vector<uint8_t> Get(std::vector<uint8_t>& record, int32_t field) {
        auto s = CreateLocalBlobStream(blobs, 0, record.data(), field, bomRead, false);
        auto bytes = s->ReadAll();
        s.reset();
        // Releasing the cache entry after reading brings CacheCount back to 0, which the tests
        // check.
        blobs.ClearBlobInRecordBuffer(record.data(), field, false);
        return bytes;
    }
    TFVDPageItemID Ref(const std::vector<uint8_t>& record, int32_t field) {
        // Decodes the page and item number from the field's slot in the record.
        return TFVDDiskBlobManager::Reference(record.data(), blobs.Field(field));
    }

    DossierFile file;
    MapBlobPageIndex index;
    TFVDDiskBlobManager blobs;
};

}  // namespace

TEST(TFVDDiskBlobManager, ValuesGoThroughStreamsIntoTheRecordAndBack) {
    struct Case { int32_t field; size_t size; TFVDBlobReferenceKind kind; };
    const Case cases[] = {
        {1, 1, TFVDBlobReferenceKind::Small},  {1, 20000, TFVDBlobReferenceKind::Large},
        {2, 10, TFVDBlobReferenceKind::Small}, {2, 4032, TFVDBlobReferenceKind::Large},
        {2, 4031, TFVDBlobReferenceKind::Small},
    };
    // Each case gets a fresh table, so page numbers and the index start empty.
    for (const auto& c : cases) {
        Table t;
        auto record = NewRecord();
        auto value = Text(c.size);
        t.Put(record, c.field, value);
        EXPECT_FALSE(IsRecordFieldNull(record.data(), c.field)) << c.size;
        // 3 - field is the other BLOB field (1 and 2 swap), which must stay null.
        EXPECT_TRUE(IsRecordFieldNull(record.data(), 3 - c.field)) << c.size;
        // The plain field switches from small to large between 4031 and 4032 bytes, matching
        // IsSmallBlob with D = 4056. 20000 bytes in the memo come out large.
        EXPECT_EQ(ClassifyBlobReference(t.Ref(record, c.field)), c.kind) << c.field << "/" << c.size;
        // Storing through WriteBlobs leaves no cache entry behind.
        EXPECT_EQ(t.blobs.CacheCount(), 0u);
        EXPECT_EQ(t.Get(record, c.field), value) << c.field << "/" << c.size;
        EXPECT_EQ(t.blobs.CacheCount(), 0u);

        // Read-only streams refuse changes.
        auto s = CreateLocalBlobStream(t.blobs, 0, record.data(), c.field, bomRead, false);
        EXPECT_EQ(NativeCodeOf([&] { s->Write("x", 1); }), 10115);
        EXPECT_EQ(NativeCodeOf([&] { s->SetSize(0); }), 10116);
        s.reset();
        // Releasing the read stream's entry keeps leftover cache entries from carrying into later
        // checks.
        t.blobs.ClearBlobInRecordBuffer(record.data(), c.field, false);
    }
}

TEST(TFVDDiskBlobManager, ReplacingFreesTheOldValueAndEmptyMeansNull) {
    Table t;
    auto record = NewRecord();
    auto small = Text(300), large = Text(9000, 9);
    t.Put(record, 2, small);
    auto first = t.Ref(record, 2);
    // 300 bytes fit on one small page, so the index lists exactly that page.
    ASSERT_EQ(t.index.FPages.size(), 1u);

    t.Put(record, 2, large);  // a stored value is never changed in place
    EXPECT_EQ(ClassifyBlobReference(t.Ref(record, 2)), TFVDBlobReferenceKind::Large);
    // The small page's only entry is gone, so its index entry is dropped, and after the
    // ApplyChanges in Put the page is released.
    EXPECT_TRUE(t.index.FPages.empty());
    EXPECT_TRUE(t.file.IsReleased(first.PageNo));
    EXPECT_EQ(t.Get(record, 2), large);

    auto largeRef = t.Ref(record, 2);
    t.Put(record, 2, {});  // an empty value stores nothing: null, reference of a deleted value
    EXPECT_TRUE(IsRecordFieldNull(record.data(), 2));
    // A stored value that is cleared leaves the deleted-value reference, unlike a field that was
    // never set.
    EXPECT_EQ(t.Ref(record, 2), DeletedBlobReference());
    EXPECT_TRUE(t.file.IsReleased(largeRef.PageNo));

    auto fresh = NewRecord();
    t.Put(fresh, 1, {});  // a new record keeps {0, 0}
    // {0, 0} classifies as None.
    EXPECT_EQ(t.Ref(fresh, 1), (TFVDPageItemID{0, 0}));

    t.Put(record, 1, Text(50));
    auto memo = t.Ref(record, 1);
    // DeleteBlobs removes every stored value of the record. The page releases take effect after
    // ApplyChanges.
    t.blobs.DeleteBlobs(0, record.data());
    t.file.pm->ApplyChanges(0);
    EXPECT_EQ(t.Ref(record, 1), DeletedBlobReference());
    EXPECT_TRUE(t.file.IsReleased(memo.PageNo));
}

TEST(TFVDDiskBlobManager, CacheEntriesLiveUntilReleased) {
    Table t;
    auto record = NewRecord();
    t.Put(record, 1, Text(100));
    // An entry is made for the value the field refers to. A byte copy of the record refers to the
    // same value and so reaches the same entry.
    t.blobs.ReadBlob(0, record.data(), 1);
    EXPECT_EQ(t.blobs.CacheCount(), 1u);
    auto copy = record;  // a record copy shares the slot
    t.blobs.ReadBlob(0, copy.data(), 1);
    EXPECT_EQ(t.blobs.CacheCount(), 1u);
    // Destroy refuses with 20150 while any cache entry is alive.
    EXPECT_EQ(NativeCodeOf([&] { t.blobs.Destroy(); }), 20150);
    t.blobs.ClearBlobInRecordBuffer(record.data(), 1, false);
    // Releasing the entry through one record buffer frees it for every copy.
    EXPECT_EQ(t.blobs.CacheEntry(copy.data(), 1), nullptr);  // released: the copy finds nothing

    // A modified entry survives a plain clear, not a forced one.
    auto s = CreateLocalBlobStream(t.blobs, 0, record.data(), 1, bomWrite, false);
    s->Write("new", 3);
    t.blobs.CopyBlobFromStreamToRecordBuffer(record.data(), 1, s->CompressedStream());
    // No WriteBlobs has stored this modified value, so the plain clear keeps it.
    t.blobs.ClearBlobInRecordBuffer(record.data(), 1, false);
    EXPECT_EQ(t.blobs.CacheCount(), 1u);
    t.blobs.ClearBlobInRecordBuffer(record.data(), 1, true);
    EXPECT_EQ(t.blobs.CacheCount(), 0u);
    // After the forced clear no entry is left, so Destroy succeeds.
    EXPECT_NO_THROW(t.blobs.Destroy());
}

TEST(TFVDDiskBlobManager, DirectTransferCopiesStoredBytesWithoutRecompressing) {
    Table t;
    auto from = NewRecord(), to = NewRecord();
    auto value = Text(5000);
    t.Put(from, 1, value);
    std::vector<uint8_t> stored;
    TFVDPartialTemporaryBLOBDescriptor d;
    // Takes the stored (compressed) bytes of field 1 and their descriptor without decompressing
    // them.
    t.blobs.GetDirectBlobInfoFromRecordBuffer(0, from.data(), stored, d, 1);
    EXPECT_EQ(d.UncompressedSize, 5000);
    EXPECT_EQ(d.NumBlocks, 5);
    EXPECT_EQ(d.CompressedSize, int64_t(stored.size()));
    // Setting the same bytes and descriptor on another record and calling WriteBlobs stores a
    // second copy under its own reference.
    t.blobs.SetDirectBlobInfoFromRecordBuffer(to.data(), stored, d, 1);
    t.blobs.WriteBlobs(0, to.data());
    // The source's entry is dropped first, so Get on the target must read the stored copy.
    t.blobs.ClearBlobInRecordBuffer(from.data(), 1, true);
    EXPECT_EQ(t.Get(to, 1), value);
    EXPECT_NE(t.Ref(to, 1), t.Ref(from, 1));

    std::vector<uint8_t> none;
    auto empty = NewRecord();
    // A null field hands over nothing, so CompressedSize is 0.
    t.blobs.GetDirectBlobInfoFromRecordBuffer(0, empty.data(), none, d, 1);
    EXPECT_EQ(d.CompressedSize, 0);
}

TEST(TFVDDiskBlobManager, UnreadableValuesFailCleanly) {
    Table t;
    auto record = NewRecord();
    t.Put(record, 2, Text(40));
    auto broken = record;
    auto ref = t.Ref(record, 2);
    // Item 77 points at the right page but at no entry on it.
    TFVDDiskBlobManager::SetReference(broken.data(), t.blobs.Field(2), {ref.PageNo, 77});  // no such entry
    EXPECT_EQ(NativeCodeOf([&] { CreateLocalBlobStream(t.blobs, 0, broken.data(), 2, bomRead, false); }), 20162);
    std::vector<uint8_t> bytes;
    TFVDPartialTemporaryBLOBDescriptor d;
    // The direct path reports its own code, 20291, for the same missing entry. Neither failure
    // leaves a cache entry behind.
    EXPECT_EQ(NativeCodeOf([&] { t.blobs.GetDirectBlobInfoFromRecordBuffer(0, broken.data(), bytes, d, 2); }), 20291);
    EXPECT_EQ(t.blobs.CacheCount(), 0u);

    // A block size of 0 is refused with 20149 when a field is opened for writing.
    TFVDDiskBlobManager zeroBlocks(*t.file.pm, &t.index, {{1, 5, {acaZLIB, 6, 0}}});
    EXPECT_EQ(NativeCodeOf([&] { CreateLocalBlobStream(zeroBlocks, 0, record.data(), 1, bomWrite, false); }), 20149);
}

TEST(TFVDDiskBlobManager, EmptyAndDeleteRemoveEveryValue) {
    Table t;
    // Three copies of one null record. Each then gets a small memo and a 6000-byte plain value,
    // which is large.
    std::vector<std::vector<uint8_t>> records(3, NewRecord());
    std::vector<int32_t> pages;
    for (size_t i = 0; i < records.size(); ++i) {
        t.Put(records[i], 1, Text(100 + i));
        t.Put(records[i], 2, Text(6000 + i));
        pages.push_back(t.Ref(records[i], 1).PageNo);
        pages.push_back(t.Ref(records[i], 2).PageNo);
    }
    // Delete reaches the records only through this visitor, which hands it each record buffer in
    // turn.
    auto walker = [&](const std::function<void(uint8_t*)>& visit) {
        for (auto& r : records) visit(r.data());
    };
    t.blobs.Delete(0, walker);
    t.file.pm->ApplyChanges(0);
    for (int32_t p : pages) EXPECT_TRUE(t.file.IsReleased(p)) << p;
    EXPECT_TRUE(t.index.FPages.empty());
    // Besides releasing every small and large page, Delete drops the page index itself.
    EXPECT_TRUE(t.index.dropped);
}

TEST(TFVDDiskBlobManager, WorksOnTheStoredPageIndexAcrossReopen) {
    DossierFile file;
    TFVDMemoryStream metadata;
    std::vector<std::vector<uint8_t>> records(40, NewRecord());
    {
        // The B-tree index keeps its entries in pages, so a second manager can find them again
        // through the saved metadata.
        TFVDBlobPageIndexOnBTree index(*file.pm);
        TFVDDiskBlobManager blobs(*file.pm, &index, kFields);
        blobs.CreateBlobPageIndex();
        // The new index's pages are applied under the system session before any values go in.
        file.pm->ApplyChanges(kSystemSessionID);
        for (size_t i = 0; i < records.size(); ++i) {
            TFVDDiskBLOBCache value;
            // Sizes run from 300 to 573 bytes and each is seeded by i, so every value is distinct
            // and small.
            value.BlobData = Text(300 + 7 * i, uint32_t(i));
            value.UncompressedSize = int64_t(value.BlobData.size());
            value.Modified = true;
            // StoreValue returns the reference, which goes into field 2's slot of the record.
            TFVDDiskBlobManager::SetReference(records[i].data(), blobs.Field(2), blobs.StoreValue(0, value));
        }
        for (size_t i = 0; i < records.size(); i += 2) {  // every other value goes
            blobs.DeleteValue(0, TFVDDiskBlobManager::Reference(records[i].data(), blobs.Field(2)));
        }
        file.pm->ApplyChanges(0);
        // LoadMetadata on the reopened manager reads back what is written here.
        blobs.SaveMetadata(metadata);
    }
    metadata.SetPosition(0);
    TFVDBlobPageIndexOnBTree index(*file.pm);
    TFVDDiskBlobManager blobs(*file.pm, &index, kFields);
    blobs.LoadMetadata(metadata);
    // The rebuilt B-tree must pass its structural check before any counters are compared.
    index.BTree().CheckIntegrity(0);
    // Each page's counter is the bytes its remaining entries take.
    std::map<int32_t, int32_t> expected;
    for (size_t i = 1; i < records.size(); i += 2) {
        auto ref = TFVDDiskBlobManager::Reference(records[i].data(), blobs.Field(2));
        // Entry i takes 300 + 7i bytes plus its 22-byte header, so i = 1 adds 329 to its page's
        // counter.
        expected[ref.PageNo] += int32_t(300 + 7 * i + 22);
        TFVDDiskBLOBCache loaded;
        blobs.LoadValue(0, ref, loaded);
        EXPECT_EQ(loaded.BlobData, Text(300 + 7 * i, uint32_t(i))) << i;
    }
    for (const auto& [page, bytes] : expected) EXPECT_EQ(index.GetBlobPageAllocatedSpace(0, page), bytes) << page;
    // A new value fills a page that has room instead of adding one.
    TFVDDiskBLOBCache more;
    more.BlobData = Text(100);
    more.UncompressedSize = 100;
    int32_t before = file.pm->PageCount();
    // The value lands on a page that already holds surviving values, and the file gains no page.
    auto ref = blobs.StoreValue(0, more);
    EXPECT_EQ(expected.count(ref.PageNo), 1u);
    EXPECT_EQ(file.pm->PageCount(), before);
    file.pm->ApplyChanges(0);
}
