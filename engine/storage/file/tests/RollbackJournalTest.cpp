// The rollback journal of a write window: whatever operation of a window fails (disk full,
// process killed, power cut), the next opening finds the file byte for byte as the last
// sealed state left it, or as the window sealed it; an undone window puts it back in
// process; a stale journal is never applied, and a live writer's journal is never taken for
// a hot one.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/storage/file/DBHeader.h"
#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/file/PageTypes.h"
#include "engine/storage/file/RollbackJournal.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "platform/FaultInjectionEnv.h"
#include "platform/SystemEnv.h"

using namespace fvd;
using namespace fvd::test;
using platform::FaultInjectionEnv;

namespace {

constexpr int32_t kSession = 1;

void Open(TFVDDiskPageManager& pm, const std::string& file, bool* repairNeeded = nullptr) {
    bool readOnly = false, repair = false, multiUser = false;
    pm.OpenDatabase(file, "", readOnly, repair, false, multiUser);
    if (repairNeeded) *repairNeeded = repair;
}

void SetMarker(TFVDDiskPageManager& pm, int32_t no, uint8_t marker) {
    TFVDPage* p = pm.GetPage(kSession, no, false, kAnyPageType);
    p->Data()[7] = marker;
    p->SetDirty();
    pm.PutPage(p);
}

// A sealed file of a few committed pages; returns their numbers.
std::vector<int32_t> MakeSealedFile(const std::string& file) {
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    std::vector<int32_t> pages;
    for (int i = 0; i < 6; ++i) {
        TFVDPage* p = pm.AddPage(kSession, ptTableRecord);
        p->Data()[7] = uint8_t(i);
        pages.push_back(p->PageNo());
        pm.PutPage(p);
        pm.ApplyChanges(kSession);
    }
    pm.CloseDatabase();
    return pages;
}

// One window of every kind of write: pages changed, released, added over several commits,
// the object identifier counted, the file shortened.
void ChangeEverything(TFVDDiskPageManager& pm, const std::vector<int32_t>& pages) {
    SetMarker(pm, pages[0], 0xA0);
    SetMarker(pm, pages[2], 0xA2);
    pm.ApplyChanges(kSession);
    pm.GetNextObjectID();
    for (int i = 0; i < 3; ++i) pm.PutPage(pm.AddPage(kSession, ptTableBlob));
    pm.RemovePage(kSession, pages[1]);
    pm.ApplyChanges(kSession);
    pm.RemovePage(kSession, pages[5]);
    pm.ApplyChanges(kSession);
    SetMarker(pm, pages[3], 0xA3);
    pm.ApplyChanges(kSession);
}

struct Mode {
    const char* name;
    bool powerCut;
};

}  // namespace

TEST(RollbackJournal, EveryFailurePointOfAWindowLeavesTheSealedBytesOrTheNewOnes) {
    ScratchDir dir;
    const std::string file = dir.File("journal.fvd"), journal = TFVDRollbackJournal::PathFor(file);
    const std::vector<int32_t> pages = MakeSealedFile(file);
    const auto sealed = ReadAll(file);
    std::vector<uint8_t> changed;
    {
        TFVDDiskPageManager pm;
        Open(pm, file);
        ChangeEverything(pm, pages);
        pm.TruncateDatabase();
        pm.CloseDatabase();
        changed = ReadAll(file);
        ASSERT_NE(changed, sealed);
    }
    const Mode modes[] = {{"disk full or process killed", false}, {"power cut", true}};
    for (const Mode& mode : modes) {
        int points = 0, olds = 0, news = 0;
        for (int64_t point = 1;; ++point) {
            SCOPED_TRACE(std::string(mode.name) + " at operation " + std::to_string(point));
            WriteAll(file, sealed);
            bool fired = false;
            {
                FaultInjectionEnv env(platform::SystemEnv());
                env.FailAt(point, FaultInjectionEnv::kAll, ENOSPC, true);
                platform::ScopedEnv scoped(env);
                {
                    TFVDDiskPageManager pm;
                    try {
                        Open(pm, file);
                        ChangeEverything(pm, pages);
                        pm.TruncateDatabase();
                        pm.CloseDatabase();
                    } catch (const EFVDException&) {
                        NativeCodeOf([&] { pm.CancelChanges(kSession); });
                        NativeCodeOf([&] { pm.CloseDatabase(); });
                    }
                }
                fired = env.Fired();
                if (mode.powerCut) env.DropUnsyncedData();
            }
            if (!fired) break;
            ++points;
            bool repairNeeded = true;
            TFVDDiskPageManager pm;
            Open(pm, file, &repairNeeded);
            EXPECT_FALSE(repairNeeded);
            EXPECT_FALSE(std::filesystem::exists(journal));
            const auto now = ReadAll(file);
            // Added pages start from a random State: the new state is told by its markers.
            auto marker = [&](int32_t no) { return now[size_t(380 + int64_t(no) * 4096 + 40 + 7)]; };
            if (now == sealed) ++olds;
            else if (now.size() == changed.size() && marker(pages[0]) == 0xA0 && marker(pages[3]) == 0xA3) ++news;
            else ADD_FAILURE() << "neither the sealed nor the new bytes (" << now.size() << " bytes)";
            pm.CloseDatabase();
        }
        std::printf("%s: %d failure points, %d old state, %d new state\n", mode.name, points, olds, news);
        EXPECT_GT(points, 20);
        EXPECT_GT(olds, 0);
    }
}

TEST(RollbackJournal, AnUnjournaledOrJournalLessWindowStaysFlagged) {
    // Without the journal (a private build, or a program that does not know it), a torn
    // window leaves the file flagged, as it always did.
    ScratchDir dir;
    const std::string file = dir.File("flagged.fvd");
    const std::vector<int32_t> pages = MakeSealedFile(file);
    for (bool journalOn : {false, true}) {
        SCOPED_TRACE(journalOn ? "journal deleted" : "journal off");
        {
            TFVDDiskPageManager pm;
            pm.SetRollbackJournal(journalOn);
            Open(pm, file);
            SetMarker(pm, pages[0], 0xEE);
            pm.ApplyChanges(kSession);
            EXPECT_EQ(ReadAll(file)[42], kWriteChangesWriting);
            EXPECT_EQ(std::filesystem::exists(TFVDRollbackJournal::PathFor(file)), journalOn);
            // The writer dies here: its journal vanishes too (copied elsewhere, say).
            std::filesystem::copy_file(file, file + ".torn", std::filesystem::copy_options::overwrite_existing);
            pm.CloseDatabase();
        }
        std::filesystem::rename(file + ".torn", file);
        std::filesystem::remove(TFVDRollbackJournal::PathFor(file));
        bool repairNeeded = false;
        TFVDDiskPageManager pm;
        Open(pm, file, &repairNeeded);
        EXPECT_TRUE(repairNeeded);
        pm.CloseDatabase();
        auto bytes = ReadAll(file);
        bytes[42] = kWriteChangesConsistent;
        WriteAll(file, bytes);
    }
}

TEST(RollbackJournal, AStaleJournalIsDroppedAndALiveOneIsLeftToItsWriter) {
    FVD_SKIP_READING_A_HELD_FILE();
    ScratchDir dir;
    const std::string file = dir.File("stale.fvd"), journal = TFVDRollbackJournal::PathFor(file);
    const std::vector<int32_t> pages = MakeSealedFile(file);

    // A window that sealed but died before deleting its journal: the journal is stale.
    TFVDDiskPageManager writer;
    Open(writer, file);
    SetMarker(writer, pages[0], 0x11);
    writer.ApplyChanges(kSession);
    std::filesystem::copy_file(journal, journal + ".kept");
    writer.Flush();
    ASSERT_FALSE(std::filesystem::exists(journal));
    std::filesystem::rename(journal + ".kept", journal);
    const auto sealed = ReadAll(file);
    {
        TFVDDiskPageManager reader;
        Open(reader, file);
        EXPECT_EQ(ReadAll(file), sealed) << "a stale journal was applied";
        EXPECT_FALSE(std::filesystem::exists(journal));
        reader.CloseDatabase();
    }

    // A window still open in a live writer: a second opener sees the file flagged and
    // leaves the writer's journal and pages alone.
    SetMarker(writer, pages[1], 0x22);
    writer.ApplyChanges(kSession);
    const auto live = ReadAll(file);
    {
        bool repairNeeded = false;
        TFVDDiskPageManager other;
        Open(other, file, &repairNeeded);
        EXPECT_TRUE(repairNeeded);
        EXPECT_EQ(ReadAll(file), live);
        EXPECT_TRUE(std::filesystem::exists(journal));
        other.CloseDatabase();
    }
    writer.CloseDatabase();
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(ReadAll(file)[42], kWriteChangesConsistent);
}

TEST(RollbackJournal, AWindowRolledBackInProcessLeavesAWorkingFileAtItsSealedState) {
    ScratchDir dir;
    const std::string file = dir.File("undo.fvd");
    const std::vector<int32_t> pages = MakeSealedFile(file);
    const auto sealed = ReadAll(file);
    TFVDDiskPageManager pm;
    Open(pm, file);
    EXPECT_FALSE(pm.RollBackWindow()) << "nothing written, nothing to undo";
    ChangeEverything(pm, pages);
    pm.TruncateDatabase();
    ASSERT_TRUE(pm.RollBackWindow());
    EXPECT_EQ(ReadAll(file), sealed);
    EXPECT_FALSE(pm.RepairNeeded());
    // The page manager reads the file again: the old marker, and new work commits.
    TFVDPage* p = pm.GetPage(kSession, pages[0], false, ptTableRecord);
    EXPECT_EQ(p->Data()[7], 0);
    pm.PutPage(p);
    TFVDPage* added = pm.AddPage(kSession, ptTableRecord);
    added->Data()[7] = 0x77;
    pm.PutPage(added);
    pm.ApplyChanges(kSession);
    pm.CloseDatabase();
    bool repairNeeded = true;
    Open(pm, file, &repairNeeded);
    EXPECT_FALSE(repairNeeded);
    pm.CloseDatabase();
}
