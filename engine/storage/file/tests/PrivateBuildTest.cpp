// The private build mode of the page manager: the same operations give the same file as
// commit-per-post, byte for byte outside the pages' random write counters, whether the
// write-back cache goes to the file many times (a tiny bound) or once at close; the file
// is held exclusively while the build is open.
#include <gtest/gtest.h>

#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/file/PageTypes.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using namespace fvd::test;

namespace {

constexpr int32_t kSession = 1;

void SetMarker(TFVDDiskPageManager& pm, int32_t no, uint8_t marker, size_t at) {
    TFVDPage* p = pm.GetPage(kSession, no, false, kAnyPageType);
    p->Data()[at] = marker;
    p->SetDirty();
    pm.PutPage(p);
}

// Pages added, changed over many commits, released and reused, object identifiers counted,
// the direct page regions written, the file shortened at the end.
void Build(TFVDDiskPageManager& pm) {
    std::vector<int32_t> pages;
    for (int i = 0; i < 600; ++i) {
        TFVDPage* p = pm.AddPage(kSession, i % 3 ? ptTableRecord : ptTableIndex);
        p->Data()[0] = uint8_t(i);
        pages.push_back(p->PageNo());
        pm.PutPage(p);
        if (i % 7 == 0) SetMarker(pm, pages[size_t(i / 2)], uint8_t(i), 9);
        pm.ApplyChanges(kSession);
        if (i % 50 == 0) pm.GetNextObjectID();
    }
    const uint8_t region[3] = {1, 2, 3};
    pm.WritePageRegion(region, pages[5], 100, 3);
    for (size_t i = 100; i < 600; i += 3) pm.RemovePage(kSession, pages[i]);
    pm.ApplyChanges(kSession);
    for (int i = 0; i < 40; ++i) pm.PutPage(pm.AddPage(kSession, ptTableBlob));
    pm.ApplyChanges(kSession);
    for (size_t i = 300; i < 600; ++i)
        if (i % 3 == 2) pm.RemovePage(kSession, pages[i]);
    pm.ApplyChanges(kSession);
    pm.TruncateDatabase();
}

// The file without the write counter of each page (random from the first write on).
std::vector<uint8_t> WithoutPageCounters(std::vector<uint8_t> bytes) {
    for (size_t pos = 380; pos + 8 <= bytes.size(); pos += 4096)
        for (size_t k = 4; k < 8; ++k) bytes[pos + k] = 0;
    return bytes;
}

}  // namespace

TEST(PrivateBuild, TheFileIsTheOneCommitPerPostWritesWhateverTheBound) {
    ScratchDir dir;
    const std::string reference = dir.File("poste.fvd");
    {
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(reference, "");
        Build(pm);
        pm.CloseDatabase();
    }
    struct Case {
        int64_t bound;
        bool manyWriteBacks;
    };
    for (const Case& c : {Case{64 << 10, true}, Case{0, false}}) {
        const std::string file = dir.File("prive.fvd");
        TFVDDiskPageManager pm;
        pm.SetPrivateBuild(true, c.bound);
        pm.CreateAndOpenDatabase(file, "");
        Build(pm);
        EXPECT_EQ(pm.WriteBacks() > 1, c.manyWriteBacks) << pm.WriteBacks();
        pm.CloseDatabase();
        EXPECT_TRUE(WithoutPageCounters(ReadAll(file)) == WithoutPageCounters(ReadAll(reference))) << c.bound;

        // Opened again as anyone opens it: sealed, nothing to repair.
        TFVDDiskPageManager again;
        bool readOnly = false, repair = true, multiUser = false;
        again.OpenDatabase(file, "", readOnly, repair, false, multiUser);
        EXPECT_FALSE(repair);
        again.CloseDatabase();
    }
}

TEST(PrivateBuild, NobodyElseOpensTheFileWhileTheBuildIsOpen) {
    ScratchDir dir;
    const std::string file = dir.File("prive.fvd");
    { TFVDDiskPageManager pm; pm.CreateAndOpenDatabase(file, ""); pm.CloseDatabase(); }
    TFVDDiskPageManager builder;
    builder.SetPrivateBuild(true);
    bool readOnly = false, repair = false, multiUser = false;
    builder.OpenDatabase(file, "", readOnly, repair, false, multiUser);
    EXPECT_TRUE(builder.Exclusive());
    TFVDDiskPageManager other;
    EXPECT_THROW(other.OpenDatabase(file, "", readOnly, repair, false, multiUser), EFVDException);
    builder.CloseDatabase();
}
