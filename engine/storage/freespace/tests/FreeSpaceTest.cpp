// Free-space maps: first allocations, file growth and shrinking,
// system-page placement, refused operations changing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/freespace/DatabaseFreeSpaceManager.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using namespace fvd::test;

namespace {

// Raw view of a page as stored in the file.
struct RawPage {
    std::vector<uint8_t> bytes;
    size_t pos;
    int32_t State() const { return I32At(bytes, pos + 4); }
    uint16_t Type() const { return uint16_t(bytes[pos + 8] | bytes[pos + 9] << 8); }
    uint8_t Data(size_t i) const { return bytes[pos + 40 + i]; }
};

RawPage Raw(const std::string& file, int32_t pageNo, size_t pageSize = 4096) {
    return {ReadAll(file), 380 + size_t(pageNo) * pageSize};
}

}  // namespace

TEST(FreeSpace, FirstAllocationsOfANewDatabase) {
    FVD_SKIP_READING_A_HELD_FILE();
    ScratchDir dir;
    const std::string file = dir.File("first.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    TFVDDatabaseFreeSpaceManager& fsm = *FreeSpaceManager(pm);
    EXPECT_EQ(fsm.GetPage(), 2);
    EXPECT_EQ(ReadAll(file).size(), 24956u);
    RawPage pfs = Raw(file, 0), eam = Raw(file, 1);
    EXPECT_EQ(pfs.Type(), ptPFS);
    EXPECT_EQ(pfs.Data(0), 0x07);
    EXPECT_EQ(eam.Type(), ptEAM);
    EXPECT_EQ(eam.Data(0), 0x01) << "extent 0 still has free pages";
    EXPECT_EQ(I32At(pfs.bytes, 30), 6) << "TotalPageCount";
    EXPECT_EQ(I32At(pfs.bytes, 34), 2) << "LastUsedPageNo";
    EXPECT_EQ(fsm.GetPage(), 3);

    // Filling extent 0 (pages 0-7) marks its EAM entry full.
    for (int32_t expected = 4; expected < 8; ++expected) EXPECT_EQ(fsm.GetPage(), expected);
    EXPECT_EQ(Raw(file, 0).Data(0), 0xFF);
    EXPECT_EQ(Raw(file, 1).Data(0) & 0x03, 0x03);
}

TEST(FreeSpace, FileGrowsByATenthOrAnExtentAndNeverEndsOnASystemPage) {
    ScratchDir dir;
    const std::string file = dir.File("grow.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    TFVDDatabaseFreeSpaceManager& fsm = *FreeSpaceManager(pm);
    int32_t total = 0;
    std::vector<std::pair<int32_t, int32_t>> growths;  // (before, after)
    for (int i = 0; i < 300; ++i) {
        fsm.GetPage();
        if (fsm.TotalPageCount() != total) growths.push_back({total, fsm.TotalPageCount()});
        total = fsm.TotalPageCount();
    }
    ASSERT_GE(growths.size(), 5u);
    for (auto [before, after] : growths) {
        const int32_t step = before == 0 ? 6 : std::max(before / 10, 8);
        EXPECT_EQ(after - before, step) << "from " << before;
    }
    EXPECT_EQ(growths[1], std::make_pair(6, 14));       // 6 div 10 < extent of 8
#ifndef _WIN32   // Windows refuses a second open of the file the engine holds exclusively
    EXPECT_EQ(ReadAll(file).size(), 380u + size_t(total) * 4096);
#endif
}

TEST(FreeSpace, SystemPagePlacementWithDefaultPages) {
    ScratchDir dir;
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(dir.File("places.fvd"), "");
    const TFVDDatabaseFreeSpaceManager& fsm = *FreeSpaceManager(pm);
    EXPECT_EQ(fsm.PFSPagesAddressed(), 32448);
    EXPECT_EQ(fsm.EAMExtentsAddressed(), 16224);
    EXPECT_EQ(fsm.EAMPagesAddressed(), 129792);
    EXPECT_EQ(fsm.PFSPageNo(1), 32448);
    EXPECT_EQ(fsm.EAMPageNo(1), 129793);
    for (int32_t n : {0, 1, 32448, 64896, 97344, 129792, 129793}) EXPECT_TRUE(fsm.IsSystemPage(n)) << n;
    for (int32_t n : {2, 32447, 32449, 129794, 129791}) EXPECT_FALSE(fsm.IsSystemPage(n)) << n;
}

// Small pages make several PFS and EAM pages cheap: 64-byte pages address 192 pages per
// PFS page and 768 per EAM page (96 extents of 8).
TEST(FreeSpace, ManyMapPagesAreNeverHandedOutAndStayConsistent) {
    FVD_SKIP_READING_A_HELD_FILE();
    ScratchDir dir;
    const std::string file = dir.File("small.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "", 64, 8);
    TFVDDatabaseFreeSpaceManager& fsm = *FreeSpaceManager(pm);
    ASSERT_EQ(fsm.PFSPagesAddressed(), 192);
    ASSERT_EQ(fsm.EAMPagesAddressed(), 768);
    std::set<int32_t> handed;
    for (int i = 0; i < 1700; ++i) {
        int32_t n = fsm.GetPage();
        EXPECT_FALSE(fsm.IsSystemPage(n)) << n;
        EXPECT_TRUE(handed.insert(n).second) << "handed out twice: " << n;
    }
    // Pages were given in order, skipping exactly the map pages.
    // Below 1712: PFS pages 0, 192, ..., 1536 and EAM pages 1, 769, 1537.
    EXPECT_EQ(*handed.rbegin(), 1700 + 9 + 3 - 1);
    for (int32_t k = 0; k * 192 < fsm.TotalPageCount(); ++k) EXPECT_EQ(Raw(file, k * 192, 64).Type(), ptPFS) << k;
    EXPECT_EQ(Raw(file, 769, 64).Type(), ptEAM);
    EXPECT_EQ(Raw(file, 1537, 64).Type(), ptEAM);

    // Freed pages are found lowest first, the last EAM page's range before earlier ones.
    for (int32_t n : {1700, 300, 1545, 1600}) fsm.FreePage(n);
    for (int32_t n : {300, 1545, 1600, 1700}) EXPECT_FALSE(fsm.GetPageUsageFromPFS(n));
    for (int32_t n : {1545, 1600, 1700}) EXPECT_EQ(fsm.GetPage(), n);
    EXPECT_TRUE(fsm.GetPageUsageFromPFS(1600));
}

TEST(FreeSpace, FreeingTheTailShrinksTheFileByWholeSteps) {
    FVD_SKIP_READING_A_HELD_FILE();
    ScratchDir dir;
    const std::string file = dir.File("shrink.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    TFVDDatabaseFreeSpaceManager& fsm = *FreeSpaceManager(pm);
    std::vector<int32_t> pages;
    for (int i = 0; i < 120; ++i) pages.push_back(fsm.GetPage());
    const int32_t total = fsm.TotalPageCount();
    ASSERT_GT(total, 120);

    // Free from the top down to page 60: the tail is cut in steps of max(total/10, 8).
    for (int32_t n = pages.back(); n > 60; --n) {
        fsm.FreePage(n);
        EXPECT_GE(fsm.TotalPageCount(), fsm.LastUsedPageNo() + 1);
        EXPECT_EQ(int64_t(ReadAll(file).size()), 380 + int64_t(fsm.TotalPageCount()) * 4096);
    }
    EXPECT_EQ(fsm.LastUsedPageNo(), 60);
    EXPECT_LT(fsm.TotalPageCount(), total);
    const int32_t tail = fsm.TotalPageCount() - 61;
    EXPECT_LT(tail, fsm.DelPagesStep());

    // Freeing everything cuts the whole file; the next allocation starts over.
    for (int32_t n = 60; n >= 2; --n) fsm.FreePage(n);
    EXPECT_EQ(fsm.LastUsedPageNo(), -1);
    EXPECT_EQ(fsm.GetPage(), 2);
    EXPECT_EQ(Raw(file, 0).Data(0), 0x07);
}

TEST(FreeSpace, RefusedOperationsChangeNothing) {
    FVD_SKIP_READING_A_HELD_FILE();
    ScratchDir dir;
    const std::string file = dir.File("refuse.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    TFVDDatabaseFreeSpaceManager& fsm = *FreeSpaceManager(pm);
    for (int i = 0; i < 3; ++i) fsm.GetPage();  // 2, 3, 4
    fsm.FreePage(3);
    const auto before = ReadAll(file);

    struct Case { const char* name; std::function<void()> f; int code; const char* message; };
    const Case cases[] = {
        {"free twice", [&] { fsm.FreePage(3); }, 30427, "Page: 3 already free"},
        {"free PFS", [&] { fsm.FreePage(0); }, 30434, "Cannot delete PFS or EAM page. PageNo=0"},
        {"free beyond file", [&] { fsm.FreePage(50); }, 30431, "Page: 50 cannot be addressed. TotalPageCount=6"},
    };
    for (const auto& c : cases) {
        std::string msg;
        EXPECT_EQ(NativeCodeOf(c.f, &msg), c.code) << c.name;
        EXPECT_EQ(msg, c.message) << c.name;
        EXPECT_EQ(ReadAll(file), before) << c.name;
    }

    // A damaged map page is reported with the names of both page types.
    auto bytes = ReadAll(file);
    bytes[380 + 1 * 4096 + 8] = ptTableRecord;  // EAM page 0 now claims to hold records
    WriteAll(file, bytes);
    std::string msg;
    EXPECT_EQ(NativeCodeOf([&] { fsm.GetPage(); }, &msg), 30423);
    EXPECT_EQ(msg, "Wrong page type. Found 'TableRecord Page', but expecting: 'EAM Page'");
}
