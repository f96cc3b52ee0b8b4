// Small BLOBs share pages and large ones get page lists; damaged layouts are
// refused and random bytes only raise engine errors.
#include <functional>
#include <gtest/gtest.h>

#include "engine/storage/blobs/BlobPagePin.h"
#include "engine/storage/blobs/DiskBlobManager.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/blobs/LargeBlobLayout.h"
#include "engine/storage/blobs/SmallBlobPage.h"
#include "engine/storage/tests/BlobTestSupport.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;
using fvd::testing::DossierFile;
using fvd::testing::MapBlobPageIndex;

namespace {

// Deterministic bytes that vary with seed. The i / 251 term keeps the bytes from repeating every
// 256 positions.
TFVDDiskBLOBCache Value(size_t n, uint8_t seed = 1) {
    TFVDDiskBLOBCache c;
    c.BlobData.resize(n);
    for (size_t i = 0; i < n; ++i) c.BlobData[i] = uint8_t(seed + i * 31 + i / 251);
    c.UncompressedSize = int64_t(n);
    c.Modified = true;
    return c;
}

struct Store {
    // An empty field list, because these tests store and load values directly through StoreValue
    // and LoadValue.
    explicit Store(uint16_t pageSize = 4096)
        : file(pageSize), index(file.pm->PageDataSize()), blobs(*file.pm, &index, {}) {}
    TFVDDiskBLOBCache Load(const TFVDPageItemID& ref) {
        TFVDDiskBLOBCache c;
        blobs.LoadValue(0, ref, c);
        return c;
    }
    DossierFile file;
    MapBlobPageIndex index;
    TFVDDiskBlobManager blobs;
};

}  // namespace

TEST(BlobReference, KindsByItemNumber) {
    struct Case { TFVDPageItemID ref; TFVDBlobReferenceKind kind; };
    const Case cases[] = {
        {{0, 0}, TFVDBlobReferenceKind::None},      {{-1, 65535}, TFVDBlobReferenceKind::None},
        {{7, 65535}, TFVDBlobReferenceKind::Large}, {{7, 255}, TFVDBlobReferenceKind::Ambiguous},
        {{7, 0}, TFVDBlobReferenceKind::Small},     {{7, 254}, TFVDBlobReferenceKind::Small},
    };
    // Item 65535 is large, 255 is ambiguous and other items are small. {0, 0} and {-1, 65535}
    // carry no value.
    for (const auto& c : cases) EXPECT_EQ(ClassifyBlobReference(c.ref), c.kind) << c.ref.PageNo << "/" << c.ref.PageItemNo;
    // With the default page (D = 4056) 4031 stored bytes are small, 4032 large.
    EXPECT_TRUE(IsSmallBlob(4031, 4056));
    EXPECT_FALSE(IsSmallBlob(4032, 4056));
}

TEST(BlobSmallValues, ShareAPageAndLeaveNoGapWhenDeleted) {
    Store s;
    auto a = Value(100, 1), b = Value(3900, 2), c = Value(200, 3), d = Value(10, 4);
    auto ra = s.blobs.StoreValue(0, a);
    auto rb = s.blobs.StoreValue(0, b);
    EXPECT_EQ(ra.PageNo, rb.PageNo);  // 122 + 3922 = 4044 < D - 2
    EXPECT_EQ((std::vector<uint16_t>{ra.PageItemNo, rb.PageItemNo}), (std::vector<uint16_t>{0, 1}));
    // Each value takes S + 22 bytes: 122 for a and 3922 for b.
    EXPECT_EQ(s.index.GetBlobPageAllocatedSpace(0, ra.PageNo), 122 + 3922);

    s.blobs.DeleteValue(0, ra);
    EXPECT_EQ(s.Load(rb).BlobData, b.BlobData);  // moved down over the gap, still found by ID
    // Only b's 3922 bytes are still counted.
    EXPECT_EQ(s.index.GetBlobPageAllocatedSpace(0, ra.PageNo), 3922);
    EXPECT_EQ(NativeCodeOf([&] { s.Load(ra); }), 20162);
    // A second delete finds no entry and fails with 20171, while the read failed with 20162.
    EXPECT_EQ(NativeCodeOf([&] { s.blobs.DeleteValue(0, ra); }), 20171);

    auto rd = s.blobs.StoreValue(0, d);  // the ID starts at BlobCount: 1 is taken, so 2
    EXPECT_EQ(rd.PageNo, rb.PageNo);
    EXPECT_EQ(rd.PageItemNo, 2);
    EXPECT_EQ(s.Load(rd).BlobData, d.BlobData);
    auto rc = s.blobs.StoreValue(0, c);  // 3954 + 222 does not fit: a new page
    EXPECT_NE(rc.PageNo, rb.PageNo);
    // The new page has BlobCount 0, so its first ID is 0.
    EXPECT_EQ(rc.PageItemNo, 0);

    // Deleting the last value of a page frees the page and its index entry.
    s.blobs.DeleteValue(0, rc);
    // -1 means the index no longer lists the page.
    EXPECT_EQ(s.index.GetBlobPageAllocatedSpace(0, rc.PageNo), -1);
    s.file.pm->ApplyChanges(0);
    EXPECT_TRUE(s.file.IsReleased(rc.PageNo));
    EXPECT_FALSE(s.file.IsReleased(rb.PageNo));
    // d, on the surviving page, still loads.
    EXPECT_EQ(s.Load(rd).BlobData, d.BlobData);
}

TEST(BlobSmallPage, NeverHandsOutId255AndRefusesAFullPage) {
    // A standalone 4096-byte page with 40 bytes outside the data area, so DataSize is 4056.
    TFVDPage page(nullptr, 4096, 40);
    page.FPageNo = 9;
    TFVDSmallBlobPage view(&page);
    // 128 one-byte entries carrying IDs 127..254: the next candidates 128..254 are taken.
    int32_t offset = 2;
    for (int id = 127; id <= 254; ++id) {
        TFVDBlobHeader{int16_t(id), 0, 1, 1}.Encode(page.Data() + offset);
        // Each entry is a 22-byte header plus 1 stored byte.
        offset += 23;
    }
    view.SetBlobCount(128);
    TFVDPageItemID ref;
    view.AddBlob(Value(1), ref);
    // 255 is skipped, so the first free candidate is 256.
    EXPECT_EQ(ref.PageItemNo, 256);

    TFVDPage full(nullptr, 4096, 40);
    TFVDSmallBlobPage fullView(&full);
    // 2 + 22 + 4000 puts the end of the entries at 4024.
    fullView.AddBlob(Value(4000), ref);
    try {
        // The 4022 appears only in the message, as SizeInBlobPageIndex. 40 + 22 = 62 bytes from
        // 4024 would pass 4056.
        fullView.AddBlob(Value(40), ref, 4022);
        ADD_FAILURE() << "added past the page end";
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 20290);
        EXPECT_STREQ(e.what(), "Cannot add blob. Page is full: BlobCount=1, BlobOffset=4024, BlobSize=62, "
                               "PageDataSize=4056, SizeInBlobPageIndex=4022 - Native error: 20290");
    }
    int32_t used = 0;
    EXPECT_TRUE(fullView.CheckEntries(used));
    EXPECT_EQ(used, 4022);
    EXPECT_TRUE(view.CheckEntries(used));
    // The 128 hand-written entries plus the one AddBlob appended, at 23 bytes each.
    EXPECT_EQ(used, 129 * 23);
    // A damaged entry list (a size running off the page) is neither read nor overwritten.
    PutLE<int64_t>(full.Data() + 2 + 6, 1 << 20);
    EXPECT_EQ(NativeCodeOf([&] { TFVDDiskBLOBCache c; fullView.ReadBlob(c, {0, 0}); }), 20162);
    // The damaged list makes EndOfEntries return DataSize, so the add is refused as a full page.
    EXPECT_EQ(NativeCodeOf([&] { fullView.AddBlob(Value(1), ref); }), 20290);
    EXPECT_FALSE(fullView.CheckEntries(used));
    // Offset 2 + 23 is the second entry's ID field.
    PutLE<int16_t>(page.Data() + 2 + 23, 127);  // two entries with ID 127
    EXPECT_FALSE(view.CheckEntries(used));
}

TEST(BlobLargeValues, PageLayoutAndPageList) {
    struct Case { uint16_t pageSize; size_t size; std::vector<int32_t> bytesPerPage; int32_t listOffset; bool listOnNewPage; };
    const Case cases[] = {
        {4096, 4032, {4024, 8}, 8, false},
        {4096, 10000, {4024, 4056, 1920}, 1920, false},
        {4096, 8080, {4024, 4056}, 0, true},         // data fills its last page: list on a new page
        {4096, 8079, {4024, 4055}, 4055, false},     // 1 byte left: that page holds no number
        {512, 472 * 130, {}, 0, false},              // 131 data pages: the list spans two list pages
    };
    // On 4096-byte pages the first data page holds 4024 bytes. Its layout fields sit at offsets 6
    // and 22..31 (see the damage test). The list follows the value's last byte, so 10000 bytes
    // split 4024 + 4056 + 1920 and the list starts at 1920.
    for (const auto& c : cases) {
        Store s(c.pageSize);
        const int32_t D = s.file.pm->PageDataSize();
        auto value = Value(c.size);
        auto ref = s.blobs.StoreValue(0, value);
        // Every case is over the small limit, so the reference carries item 65535.
        ASSERT_EQ(ref.PageItemNo, kLargeBlobItemNo) << c.size;
        auto layout = ReadLargeBlobLayout(*s.file.pm, 0, ref.PageNo);
        EXPECT_EQ(layout.Header.StoredSize, int64_t(c.size));
        EXPECT_EQ(layout.Header.ID, 0);
        EXPECT_EQ(int64_t(layout.DataPages.size()), LargeBlobDataPageCount(int64_t(c.size), D));
        if (!c.bytesPerPage.empty()) {
            EXPECT_EQ(layout.DataPages.size(), c.bytesPerPage.size()) << c.size;
            EXPECT_EQ(layout.Locator.ListOffset, c.listOffset) << c.size;
            bool onNewPage = layout.Locator.FirstListPageNo != layout.DataPages.back();
            EXPECT_EQ(onNewPage, c.listOnNewPage) << c.size;
        }
        // The list continues on chained pages while numbers remain.
        size_t firstPageRoom = size_t((D - layout.Locator.ListOffset) / 4);
        EXPECT_EQ(layout.ListPages.size() > 1, firstPageRoom < layout.DataPages.size()) << c.size;
        EXPECT_EQ(s.Load(ref).BlobData, value.BlobData) << c.size;
        s.file.pm->ApplyChanges(0);
        EXPECT_EQ(s.Load(ref).BlobData, value.BlobData) << c.size;  // from disk

        s.blobs.DeleteValue(0, ref);
        s.file.pm->ApplyChanges(0);
        // Once applied, the delete releases both the data pages and the list pages.
        for (int32_t no : layout.DataPages) EXPECT_TRUE(s.file.IsReleased(no)) << c.size;
        for (int32_t no : layout.ListPages) EXPECT_TRUE(s.file.IsReleased(no)) << c.size;
    }
}

TEST(BlobLargeValues, ReferenceWith255IsResolvedByTheLocatorTest) {
    Store s;
    auto big = Value(10000, 5);
    auto large = s.blobs.StoreValue(0, big);
    // A reference with item 255 on a large value's first page still loads the large value.
    EXPECT_EQ(s.Load({large.PageNo, 255}).BlobData, big.BlobData);

    // A small page whose entry carries ID 255 (written by another engine).
    TFVDPageItemID small;
    {
        BlobPagePin page = BlobPagePin::Add(*s.file.pm, 0);
        // Written by hand: the entry header at data offset 2, its 5 bytes at 24, and a count of 1.
        TFVDBlobHeader{255, 0, 5, 5}.Encode(page->Data() + 2);
        std::memcpy(page->Data() + 2 + 22, "hello", 5);
        PutLE<uint16_t>(page->Data(), 1);
        small = {page->PageNo(), 255};
    }
    // The same item 255 on a small page reads the small entry, so the page's content decides which
    // kind it is.
    auto loaded = s.Load(small);
    EXPECT_EQ(std::string(loaded.BlobData.begin(), loaded.BlobData.end()), "hello");
    s.blobs.DeleteValue(0, small);
    // Deleting the page's only entry takes the page out of the index.
    EXPECT_EQ(s.index.FPages.count(small.PageNo), 0u);
}

TEST(BlobLargeValues, DamagedLayoutIsRefusedAndReleasesNothing) {
    struct Case { const char* what; std::function<void(TFVDPage*, int32_t foreign)> damage; int code; };
    const Case cases[] = {
        {"page count", [](TFVDPage* p, int32_t) { PutLE<int32_t>(p->Data() + 22 + 6, 7); }, 20162},
        {"negative size", [](TFVDPage* p, int32_t) { PutLE<int64_t>(p->Data() + 6, -5); }, 20162},
        {"list page zero", [](TFVDPage* p, int32_t) { PutLE<int32_t>(p->Data() + 22, 0); }, 20162},
        {"list offset past page", [](TFVDPage* p, int32_t) { PutLE<uint16_t>(p->Data() + 22 + 4, 5000); }, 20162},
        {"list points at a foreign page type", [](TFVDPage* p, int32_t foreign) { PutLE<int32_t>(p->Data() + 22, foreign); }, 20153},
    };
    // Each case damages a fresh large value's first page: the stored size at 6, the first list
    // page at 22, the list offset at 26, or the page count at 28.
    for (const auto& c : cases) {
        Store s;
        auto ref = s.blobs.StoreValue(0, Value(10000));
        // A table-record page, whose number the last case writes as the first list page.
        TFVDPage* foreign = s.file.pm->AddPage(0, ptTableRecord);  // a page of another kind
        int32_t foreignNo = foreign->PageNo();
        s.file.pm->PutPage(foreign);
        {
            BlobPagePin first = BlobPagePin::Get(*s.file.pm, 0, ref.PageNo);
            c.damage(first.get(), foreignNo);
            // SetDirty followed by ApplyChanges makes the damaged page what later reads see.
            first->SetDirty();
        }
        s.file.pm->ApplyChanges(0);
        EXPECT_EQ(NativeCodeOf([&] { s.Load(ref); }), c.code) << c.what;
        // The delete checks the layout first and fails with the same code as the load.
        EXPECT_EQ(NativeCodeOf([&] { s.blobs.DeleteValue(0, ref); }), c.code) << c.what;
        s.file.pm->ApplyChanges(0);
        // The first page stays allocated after the refused delete.
        EXPECT_FALSE(s.file.IsReleased(ref.PageNo)) << c.what;
    }
}

TEST(BlobSmallPage, RandomBytesOnAPageNeverEscapeAsAnythingButAnEngineError) {
    uint32_t seed = 3;
    // Odd rounds fill the page with full-range bytes. Even rounds use only 0..7, which gives small
    // counts, IDs and sizes, so more entries pass the checks.
    for (int round = 0; round < 300; ++round) {
        TFVDPage page(nullptr, 512, 40);
        for (size_t i = 0; i < page.DataSize(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            page.Data()[i] = uint8_t(round % 2 ? seed >> 24 : (seed >> 24) % 8);
        }
        TFVDSmallBlobPage view(&page);
        for (uint16_t id = 0; id < 6; ++id) {
            try {
                TFVDDiskBLOBCache c;
                // Each read, delete and add may throw only EFVDException. Any other exception
                // escapes and fails the test.
                view.ReadBlob(c, {0, id});
            } catch (const EFVDException&) {
            }
            try {
                int64_t size = 0;
                view.DeleteBlob({0, id}, size);
            } catch (const EFVDException&) {
            }
        }
        try {
            TFVDPageItemID ref;
            // An add after the deletes runs EndOfEntries over whatever list remains.
            view.AddBlob(Value(30), ref);
        } catch (const EFVDException&) {
        }
    }
}
