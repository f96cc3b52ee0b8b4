// The page manager: file head, commits that survive reopening, rollback,
// header locks, damaged files, cache and multi-user reads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/storage/file/DatabaseFile.h"
#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/freespace/DatabaseFreeSpaceManager.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "platform/FaultInjectionEnv.h"

using namespace fvd;
using namespace fvd::test;

namespace {

// The session used throughout; kSession + 1 is a second session of the same manager.
constexpr int32_t kSession = 1;

// Collects the flags that OpenDatabase sets through its reference parameters. MultiUser is also
// passed in, and starts false here.
struct OpenResult {
    bool ReadOnly = false, RepairNeeded = false, MultiUser = false;
};

OpenResult Open(TFVDDiskPageManager& pm, const std::string& file) {
    OpenResult r;
    pm.OpenDatabase(file, "", r.ReadOnly, r.RepairNeeded, false, r.MultiUser);
    return r;
}

// Adds a page, writes a marker into its data area and commits it.
int32_t AddCommittedPage(TFVDDiskPageManager& pm, uint16_t type, uint8_t marker) {
    TFVDPage* p = pm.AddPage(kSession, type);
    int32_t no = p->PageNo();
    // Data() is the page's data area, which the tests below locate 40 bytes into the page on disk.
    p->Data()[0] = marker;
    pm.PutPage(p);
    // ApplyChanges commits everything the session has pending, not just this page.
    pm.ApplyChanges(kSession);
    return no;
}

}  // namespace

// A new database is only its head: no page is written yet, the total page count is 0 and the last
// used page is -1.
TEST(DiskPageManager, NewDatabaseHasExactlyTheFileHead) {
    ScratchDir dir;
    const std::string file = dir.File("new.fvd");
    {
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(file, "");
        pm.CloseDatabase();
    }
    const auto b = ReadAll(file);
    // 380 = 76 (signature and header) + 280 (crypto header) + 20 (locked-byte area, size byte
    // included) + 4 (last object identifier). Page 0 therefore starts at byte 380.
    ASSERT_EQ(b.size(), 380u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 16), "FINTROVE0DOSSIER");
    const uint8_t expectedHeader[] = {
        76, 0,                                           // HeaderSize
        0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0x1F, 0x40,  // Version 7.9
        0x00, 0x10,                                      // PageSize 4096
        8, 0,                                            // PageCountInExtent
        0, 0, 0, 0,                                      // TotalPageCount
        0xFF, 0xFF, 0xFF, 0xFF,                          // LastUsedPageNo -1
        0, 0, 0, 0,                                      // State
        2,                                               // WriteChangesState
        0};                                              // Encrypted
    EXPECT_EQ(0, std::memcmp(b.data() + 16, expectedHeader, sizeof expectedHeader));
    // Checks the half-open range [from, to) of the file's bytes.
    auto allZero = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (b[i] != 0) return false;
        return true;
    };
    EXPECT_TRUE(allZero(44, 76)) << "reserved header bytes";
    EXPECT_EQ(b[76], 0x18);  // CryptoHeaderSize 280
    EXPECT_EQ(b[77], 0x01);
    EXPECT_TRUE(allZero(78, 356)) << "unencrypted crypto header";
    EXPECT_EQ(b[356], 20);  // LockedByteSize
    EXPECT_TRUE(allZero(357, 380)) << "locked bytes and last object identifier 0";
}

TEST(DiskPageManager, ObjectIdentifiersCountUpFromOneAndPersist) {
    ScratchDir dir;
    const std::string file = dir.File("ids.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    EXPECT_EQ(pm.GetNextObjectID(), 1);
    EXPECT_EQ(pm.GetNextObjectID(), 2);
    pm.CloseDatabase();
    Open(pm, file);
    EXPECT_EQ(pm.GetNextObjectID(), 3);
    // Bytes 376 to 379 hold the last identifier handed out, so a reopened database carries on
    // counting from it.
    EXPECT_EQ(I32At(ReadAll(file), 376), 3);
}

TEST(DiskPageManager, CommittedPagesSurviveReopenAndCountState) {
    ScratchDir dir;
    const std::string file = dir.File("commit.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    const int32_t a = AddCommittedPage(pm, ptTableRecord, 0xA1);
    const int32_t b = AddCommittedPage(pm, ptTableIndex, 0xB2);
    // Pages 0 and 1 belong to the manager (the misuse test refuses them as the PFS and EAM pages),
    // so the first added page is 2.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    // A new file's header State is 0, and it is 2 after these two commits.
    EXPECT_EQ(pm.DBHeader().State, 2);
    pm.CloseDatabase();

    OpenResult r = Open(pm, file);
    EXPECT_FALSE(r.RepairNeeded);
    EXPECT_FALSE(r.ReadOnly);
    TFVDPage* p = pm.GetPage(kSession, b, false, ptTableIndex);
    EXPECT_EQ(p->Data()[0], 0xB2);
    // Every page begins with the four bytes FVDP. A new page has no next page, object or record,
    // which is stored as -1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p->Buffer()), 4), "FVDP");
    EXPECT_EQ(p->NextPageNo(), -1);
    EXPECT_EQ(p->ObjectID(), -1);
    EXPECT_EQ(p->RecordID(), (TFVDPageItemID{-1, 0}));
    pm.PutPage(p);

    // Changing a page and committing writes it with its State counted up by one.
    p = pm.GetPage(kSession, a, false, ptTableRecord);
    const int32_t before = p->State();
    p->Data()[1] = 0x42;
    p->SetDirty();
    pm.PutPage(p);
    pm.ApplyChanges(kSession);
    // Byte 42 is WriteChangesState. After ApplyChanges alone it still reads 1, and only the Flush
    // below returns it to 2.
    EXPECT_EQ(ReadAll(file)[42], 1) << "the write window stays open across commits";
    pm.Flush();
    const auto bytes = ReadAll(file);
    // Page a starts at 380 + a × 4096, with its State at +4 and its data area at +40. For a = 2
    // that is 8572, the State at 8576, and data byte 1 at 8613.
    const size_t pos = 380 + size_t(a) * 4096;
    EXPECT_EQ(I32At(bytes, pos + 4), before + 1);
    EXPECT_EQ(bytes[pos + 40 + 1], 0x42);
    EXPECT_EQ(bytes[42], 2) << "WriteChangesState back to consistent";
}

TEST(DiskPageManager, PageStateWrapsBeforeTheReleasedMarker) {
    ScratchDir dir;
    const std::string file = dir.File("wrap.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    const int32_t no = AddCommittedPage(pm, ptTableRecord, 1);
    TFVDPage* p = pm.GetPage(kSession, no, false, ptTableRecord);
    // After one commit this State is written as 0, so a live page's State never reaches
    // 0x7FFFFFFF, the released-page value checked in the release test.
    p->SetState(0x7FFFFFFC);
    p->SetDirty();
    pm.PutPage(p);
    pm.ApplyChanges(kSession);
    EXPECT_EQ(I32At(ReadAll(file), 380 + size_t(no) * 4096 + 4), 0);
}

TEST(DiskPageManager, ACommitThatFailsPartWayIsFlaggedThenRolledBackAtTheNextOpening) {
    ScratchDir dir;
    const std::string file = dir.File("torn.fvd");
    std::vector<uint8_t> sealed;
    {
        // While env is installed, every file write goes through it, and chosen writes can be made
        // to fail.
        platform::FaultInjectionEnv env(platform::Env::Posix());
        platform::ScopedEnv scoped(env);
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(file, "");
        AddCommittedPage(pm, ptTableRecord, 1);
        // A page still pinned stops the commit before it writes anything: nothing to repair.
        TFVDPage* pinned = pm.AddPage(kSession, ptTableRecord);
        // The commit is refused while the added page is still pinned. The page is then put back
        // and the session's changes are cancelled, leaving the file as it was after the first
        // commit.
        EXPECT_EQ(NativeCodeOf([&] { pm.ApplyChanges(kSession); }), 20152);
        pm.PutPage(pinned);
        pm.CancelChanges(kSession);
        pm.Flush();
        // sealed is the file after a clean commit and Flush. The rolled-back file must later equal
        // it byte for byte.
        sealed = ReadAll(file);
        EXPECT_EQ(sealed[42], 2);
        // The disk fills up after the first page of the next commit.
        for (int i = 0; i < 3; ++i) pm.PutPage(pm.AddPage(kSession, ptTableRecord));
        // The second write from here fails with ENOSPC, after the commit has written one page. The
        // true flag keeps later writes failing as well, as the next-but-one test's note on its
        // FailAt call says.
        env.FailAt(2, platform::FaultInjectionEnv::kWrite, ENOSPC, true);
        EXPECT_EQ(NativeCodeOf([&] { pm.ApplyChanges(kSession); }), 30369);
        // With writes still failing, cancelling and closing may raise. NativeCodeOf swallows that
        // so the scope can end and env is removed.
        NativeCodeOf([&] { pm.CancelChanges(kSession); });
        NativeCodeOf([&] { pm.CloseDatabase(); });
    }
    // A program that does not know the journal sees the file flagged; this one rolls it back.
    EXPECT_EQ(ReadAll(file)[42], 1);
    TFVDDiskPageManager pm;
    OpenResult r = Open(pm, file);
    EXPECT_FALSE(r.RepairNeeded);
    // Opening undoes the failed commit, leaving exactly the sealed bytes, and reports no repair.
    EXPECT_EQ(ReadAll(file), sealed);
}

TEST(DiskPageManager, ReleasedPageCarriesReleasedStateAndKeepsItsType) {
    ScratchDir dir;
    const std::string file = dir.File("release.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    const int32_t a = AddCommittedPage(pm, ptTableBlob, 1);
    AddCommittedPage(pm, ptTableRecord, 2);  // keeps the file from shrinking over a
    pm.RemovePage(kSession, a);
    pm.ApplyChanges(kSession);
    // The released page's State on disk is 0x7FFFFFFF, and the free-space map marks the page
    // unused.
    EXPECT_EQ(I32At(ReadAll(file), 380 + size_t(a) * 4096 + 4), 0x7FFFFFFF);
    EXPECT_FALSE(FreeSpaceManager(pm)->GetPageUsageFromPFS(a));

    // kAnyPageType skips the type check, so the released page still reads back with its old type.
    TFVDPage* p = pm.GetPage(kSession, a, false, kAnyPageType);
    EXPECT_EQ(p->PageType(), ptTableBlob);
    EXPECT_EQ(p->State(), kReleasedPageState);
    pm.PutPage(p);
    // The freed number is handed out again.
    EXPECT_EQ(AddCommittedPage(pm, ptTableRecord, 3), a);
}

TEST(DiskPageManager, RollbackForgetsChangesAndReleasesAddedPages) {
    ScratchDir dir;
    const std::string file = dir.File("rollback.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    const int32_t kept = AddCommittedPage(pm, ptTableRecord, 0x11);
    AddCommittedPage(pm, ptTableRecord, 0x22);
    const int32_t stateBefore = pm.DBHeader().State;

    TFVDPage* p = pm.GetPage(kSession, kept, false, ptTableRecord);
    p->Data()[0] = 0x99;
    p->SetDirty();
    pm.PutPage(p);
    TFVDPage* added = pm.AddPage(kSession, ptTableRecord);
    const int32_t addedNo = added->PageNo();
    pm.PutPage(added);
    pm.CancelChanges(kSession);

    // CancelChanges drops the change to the committed page and the added page together.
    EXPECT_FALSE(pm.HasChanges(kSession));
    p = pm.GetPage(kSession, kept, false, ptTableRecord);
    EXPECT_EQ(p->Data()[0], 0x11);
    pm.PutPage(p);
    // The page added and then cancelled is left free in the free-space map.
    EXPECT_FALSE(FreeSpaceManager(pm)->GetPageUsageFromPFS(addedNo));
    // Nothing left to commit: the header is neither locked nor written.
    pm.ApplyChanges(kSession);
    pm.ReadDBHeader();
    // With nothing pending, ApplyChanges writes no header, so the header's State is unchanged.
    EXPECT_EQ(pm.DBHeader().State, stateBefore);
}

TEST(DiskPageManager, EmptyCommitDoesNotTouchTheHeaderLock) {
    ScratchDir dir;
    const std::string file = dir.File("emptycommit.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    pm.CloseDatabase();
    Open(pm, file);
    // Another handle on the same file then takes byte 360, the header lock.
    pm.SetLockRetry({3, 1});
    TFVDDatabaseFile other;
    other.OpenFile(file, amReadWrite, smShareDenyNone);
    ASSERT_TRUE(other.LockByte(360));
    // An empty commit passes while the header lock is held elsewhere, but AddPage, which
    // allocates, fails.
    pm.ApplyChanges(kSession);  // nothing to write: must not wait for the lock
    EXPECT_EQ(NativeCodeOf([&] { pm.AddPage(kSession, ptTableRecord); }), 20231) << "allocation needs the header lock";
}

TEST(DiskPageManager, HeaderLockHeldElsewhereFailsWithDatabaseIsLocked) {
    ScratchDir dir;
    const std::string file = dir.File("locked.fvd");
    {
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(file, "");
        pm.CloseDatabase();
    }
    TFVDDatabaseFile other;
    other.OpenFile(file, amReadWrite, smShareDenyNone);
    ASSERT_TRUE(other.LockByte(360));
    EXPECT_TRUE(other.IsByteLocked(360) == false) << "own lock is not reported as foreign";

    TFVDDiskPageManager pm;
    pm.SetLockRetry({3, 1});
    std::string msg;
    // Opening needs the header lock, so it fails while another handle holds byte 360, and the
    // manager is left closed. Once the byte is unlocked, the same open succeeds.
    EXPECT_EQ(NativeCodeOf([&] { Open(pm, file); }, &msg), 20213);
    EXPECT_EQ(msg, "Database is locked");
    EXPECT_FALSE(pm.IsOpened());
    other.UnlockByte(360);
    Open(pm, file);
    EXPECT_TRUE(pm.DatabaseFile().IsByteLocked(360) == false);
    // Byte 376, where the last object identifier lives, is locked on its own, and holding it
    // elsewhere makes GetNextObjectID fail.
    ASSERT_TRUE(other.LockByte(376));
    EXPECT_EQ(NativeCodeOf([&] { pm.GetNextObjectID(); }, &msg), 20214);
    EXPECT_EQ(msg, "Cannot get NextObjectID. File area is Locked.");
}

// Each case runs an operation that locks a byte and then reaches a failing write. Another handle
// must be able to take the same byte afterwards, which shows the lock was given up on the error
// path.
TEST(DiskPageManager, LocksAreReleasedWhenTheOperationHoldingThemFails) {
    struct Case {
        const char* szName;
        int64_t lockOffset;                                 // the byte the operation locks
        std::function<void(TFVDDiskPageManager&)> prepare;  // before the disk fails
        std::function<void(TFVDDiskPageManager&)> run;      // its first write fails
    };
    const Case cases[] = {
        {"commit", 360, [](TFVDDiskPageManager& pm) { pm.PutPage(pm.AddPage(kSession, ptTableRecord)); },
         [](TFVDDiskPageManager& pm) { pm.ApplyChanges(kSession); }},
        {"next object identifier", 376, [](TFVDDiskPageManager&) {},
         [](TFVDDiskPageManager& pm) { pm.GetNextObjectID(); }},
    };
    // A fresh directory, file, fault environment and manager for each case keep the cases from
    // affecting each other.
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string file = dir.File("fails.fvd");
        platform::FaultInjectionEnv env(platform::Env::Posix());
        platform::ScopedEnv scoped(env);
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(file, "");
        pm.CloseDatabase();
        Open(pm, file);  // shared, so that another handle can try the lock
        c.prepare(pm);
        env.FailAt(1, platform::FaultInjectionEnv::kWrite, ENOSPC, true);  // the next write, and every later one
        EXPECT_EQ(NativeCodeOf([&] { c.run(pm); }), 30369) << c.szName;
        // Fired shows the injected failure was actually reached, so the code came from it.
        EXPECT_TRUE(env.Fired()) << c.szName;
        TFVDDatabaseFile other;
        other.OpenFile(file, amReadWrite, smShareDenyNone);
        EXPECT_TRUE(other.LockByte(c.lockOffset)) << c.szName << ": the lock outlived the failure";
        other.UnlockByte(c.lockOffset);
        other.CloseFile();
        NativeCodeOf([&] { pm.CancelChanges(kSession); });
        NativeCodeOf([&] { pm.CloseDatabase(); });
    }
}

// The database may sit after any leading bytes. Opening finds the signature followed by the header
// size, and every offset then counts from there, commits included.
TEST(DiskPageManager, SignatureAfterAPrefixShiftsEveryOffset) {
    ScratchDir dir;
    const std::string plain = dir.File("plain.fvd");
    int32_t no;
    {
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(plain, "");
        no = AddCommittedPage(pm, ptTableRecord, 0x5A);
        pm.CloseDatabase();
    }
    // An executable-like prefix, longer than one 10000-byte search window and holding a
    // false signature not followed by the header size.
    std::vector<uint8_t> bytes(12345, 0x90);
    // This false signature at byte 100 is followed by filler, not a header size, so it must be
    // passed over.
    std::memcpy(bytes.data() + 100, "FINTROVE0DOSSIER", 16);
    const auto db = ReadAll(plain);
    bytes.insert(bytes.end(), db.begin(), db.end());
    const std::string shifted = dir.File("shifted.exe");
    WriteAll(shifted, bytes);

    TFVDDiskPageManager pm;
    OpenResult r = Open(pm, shifted);
    EXPECT_FALSE(r.RepairNeeded);
    // The header is found at 12345, the prefix's length, and the first page 380 bytes later. Page
    // no's data byte 0 is therefore at 12345 + 380 + no × 4096 + 40.
    EXPECT_EQ(pm.OffsetToDBHeader(), 12345);
    EXPECT_EQ(pm.OffsetToFirstPage(), 12345 + 380);
    TFVDPage* p = pm.GetPage(kSession, no, false, ptTableRecord);
    EXPECT_EQ(p->Data()[0], 0x5A);
    p->Data()[0] = 0x5B;
    p->SetDirty();
    pm.PutPage(p);
    pm.ApplyChanges(kSession);
    EXPECT_EQ(ReadAll(shifted)[12345 + 380 + size_t(no) * 4096 + 40], 0x5B);
}

TEST(DiskPageManager, ForeignOrDamagedFilesAreRefusedAndLeftUntouched) {
    ScratchDir dir;
    const std::string good = dir.File("good.fvd");
    {
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(good, "");
        pm.CloseDatabase();
    }
    const auto head = ReadAll(good);
    // Copies the good head and overwrites bytes from pos onwards, giving one damaged variant per
    // case.
    auto patched = [&](size_t pos, std::vector<uint8_t> with) {
        auto b = head;
        std::copy(with.begin(), with.end(), b.begin() + ptrdiff_t(pos));
        return b;
    };
    std::vector<uint8_t> foreign(4000, 'x');
    std::memcpy(foreign.data(), "Standard Jet DB\0", 16);

    struct Case { const char* name; std::vector<uint8_t> bytes; int code; const char* message; };
    // Read through the head layout shown earlier: 0x10, 0x01 at 76 makes the crypto header size
    // 272 instead of 280, and 5 at 34 names a last used page although the file holds no pages.
    const Case cases[] = {
        {"foreign", foreign, 10470,
         "Invalid file format. Found signature: 'Standard Jet DB', expected: 'FINTROVE0DOSSIER'"},
        {"empty", {}, 10470, "Invalid file format. Found signature: '', expected: 'FINTROVE0DOSSIER'"},
        {"crypto size", patched(76, {0x10, 0x01}), 20237, "Invalid database format"},
        {"page size 0", patched(26, {0, 0}), 20237, "Invalid database format"},
        {"encrypted", patched(43, {0xFF}), 30040, "Not implemented yet"},
        {"last used page beyond the file", patched(34, {5, 0, 0, 0}), 20237, "Invalid database format"},
    };
    for (const auto& c : cases) {
        const std::string file = dir.File(std::string(c.name) + ".fvd");
        WriteAll(file, c.bytes);
        TFVDDiskPageManager pm;
        std::string msg;
        EXPECT_EQ(NativeCodeOf([&] { Open(pm, file); }, &msg), c.code) << c.name;
        EXPECT_EQ(msg, c.message) << c.name;
        EXPECT_FALSE(pm.IsOpened()) << c.name;
        // Each refused file is left exactly as written, so a failed open writes nothing.
        EXPECT_EQ(ReadAll(file), c.bytes) << c.name;
    }
}

TEST(DiskPageManager, MisuseRaisesItsCodes) {
    ScratchDir dir;
    const std::string file = dir.File("errors.fvd");
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(file, "");
    const int32_t rec = AddCommittedPage(pm, ptTableRecord, 1);
    uint8_t buf[8];

    struct Case { const char* name; std::function<void()> f; int code; };
    const Case cases[] = {
        {"session -1", [&] { pm.GetPage(-1, rec); }, 20186},
        {"PFS page", [&] { pm.GetPage(kSession, 0); }, 30434},
        {"EAM page removed", [&] { pm.RemovePage(kSession, 1); }, 30434},
        {"page -1", [&] { pm.GetPage(kSession, -1); }, 10471},
        {"wrong type", [&] { pm.GetPage(kSession, rec, false, ptTableIndex); }, 20153},
        {"region past page", [&] { pm.ReadPageRegion(buf, rec, 4090, 8); }, 10476},
        {"write region past page", [&] { pm.WritePageRegion(buf, rec, -1, 2); }, 10477},
        {"create while open", [&] { pm.CreateAndOpenDatabase(dir.File("x.fvd"), ""); }, 10461},
        {"blank name", [&] { TFVDDiskPageManager other; other.CreateAndOpenDatabase("  ", ""); }, 30374},
        {"missing file", [&] { TFVDDiskPageManager other; Open(other, dir.File("none.fvd")); }, 30364},
    };
    // Only the native code is compared. Each case runs against the open database and its committed
    // page rec, except the last two, which use a fresh manager.
    for (const auto& c : cases) EXPECT_EQ(NativeCodeOf(c.f), c.code) << c.name;

    // A page pinned by one session is refused to another.
    TFVDPage* p = pm.GetPage(kSession, rec, false, ptTableRecord);
    EXPECT_EQ(NativeCodeOf([&] { pm.GetPage(kSession + 1, rec); }), 20090);
    pm.PutPage(p);
    TFVDPage* q = pm.GetPage(kSession + 1, rec, false, ptTableRecord);
    // Once the first session puts the page back, the second session gets the same shared page
    // object.
    EXPECT_EQ(q, p);
    pm.PutPage(q);
}

TEST(DiskPageManager, SharedCacheNeverHoldsMoreThanItsCapacity) {
    ScratchDir dir;
    const std::string file = dir.File("cache.fvd");
    TFVDDiskPageManager pm(4);
    pm.CreateAndOpenDatabase(file, "");
    std::vector<int32_t> pages;
    // The manager is built with a shared-cache capacity of 4, and twelve pages are committed
    // through it.
    for (int i = 0; i < 12; ++i) pages.push_back(AddCommittedPage(pm, ptTableRecord, uint8_t(i)));
    EXPECT_LE(pm.SharedPageCount(), 4);
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < pages.size(); ++i) {
            TFVDPage* p = pm.GetPage(kSession, pages[i], false, ptTableRecord);
            EXPECT_EQ(p->Data()[0], uint8_t(i));
            pm.PutPage(p);
            EXPECT_LE(pm.SharedPageCount(), 4);
        }
    }
    // Pinned pages cannot be evicted; once put back the cache shrinks to its capacity.
    std::vector<TFVDPage*> pinned;
    for (int32_t no : pages) pinned.push_back(pm.GetPage(kSession, no, false, ptTableRecord));
    // Pinned pages cannot be evicted, so all 12 stay cached while pinned, above the capacity.
    EXPECT_EQ(pm.SharedPageCount(), 12);
    for (TFVDPage* p : pinned) pm.PutPage(p);
    EXPECT_EQ(pm.SharedPageCount(), 4);
    // The pages put back last stay; a page used again outlives those used before it.
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pm.IsPageCached(pages[i]), i >= 8) << i;
    pm.PutPage(pm.GetPage(kSession, pages[8], false, ptTableRecord));
    pm.PutPage(pm.GetPage(kSession, pages[0], false, ptTableRecord));
    EXPECT_TRUE(pm.IsPageCached(pages[8]));
    EXPECT_FALSE(pm.IsPageCached(pages[9]));
}

TEST(DiskPageManager, ReadingPastTheCacheSeesTheSessionsChangesAndKeepsTheCache) {
    ScratchDir dir;
    TFVDDiskPageManager pm(2);
    pm.CreateAndOpenDatabase(dir.File("pass.fvd"), "");
    std::vector<int32_t> pages;
    for (int i = 0; i < 4; ++i) pages.push_back(AddCommittedPage(pm, ptTableIndex, uint8_t(0x10 + i)));
    // Records which pages were cached before the pass, so the pass can be checked to leave each
    // one as it was.
    const bool cachedBefore[] = {pm.IsPageCached(pages[0]), pm.IsPageCached(pages[1]), pm.IsPageCached(pages[2]),
                                 pm.IsPageCached(pages[3])};
    std::vector<uint8_t> data(pm.PageDataSize());
    for (size_t i = 0; i < pages.size(); ++i) {
        pm.ReadPageData(kSession, pages[i], ptTableIndex, data.data());
        EXPECT_EQ(data[0], 0x10 + i);
        EXPECT_EQ(pm.IsPageCached(pages[i]), cachedBefore[i]) << "the pass leaves the cache as it was";
    }
    // A change not yet committed is what the session sees.
    TFVDPage* p = pm.GetPage(kSession, pages[0], false, ptTableIndex);
    p->Data()[0] = 0x99;
    p->SetDirty();
    pm.PutPage(p);
    pm.ReadPageData(kSession, pages[0], ptTableIndex, data.data());
    EXPECT_EQ(data[0], 0x99);
    // Cancelling restores the committed page before the type check below.
    pm.CancelChanges(kSession);
    // The type check of GetPage holds.
    EXPECT_EQ(NativeCodeOf([&] { pm.ReadPageData(kSession, pages[1], ptTableRecord, data.data()); }), 20153);
}

TEST(DatabaseFile, ClosedAndOpenedFilesRefuseTheWrongOperations) {
    ScratchDir dir;
    TFVDDatabaseFile f;
    uint8_t b = 0;
    std::string msg;
    // Operations on a closed file raise an error that names the operation, and opening an already
    // open file raises another.
    EXPECT_EQ(NativeCodeOf([&] { f.ReadBuffer(&b, 1, 0); }, &msg), 30376);
    EXPECT_EQ(msg, "Cannot perform this operation (ReadBuffer) on a closed file");
    EXPECT_EQ(NativeCodeOf([&] { f.Size(); }, &msg), 30376);
    EXPECT_EQ(msg, "Cannot perform this operation (GetSize) on a closed file");
    f.CreateAndOpenFile(dir.File("f.bin"));
    EXPECT_EQ(NativeCodeOf([&] { f.OpenFile(dir.File("f.bin"), amReadWrite, smShareDenyNone); }, &msg), 30377);
    EXPECT_EQ(msg, "Cannot perform this operation (OpenFile) on a opened file");

    // Positions beyond 4 GiB work (sparse file), and a short read is not an error.
    const int64_t far = (int64_t(1) << 32) + 7;
    f.WriteBuffer("z", 1, far);
    EXPECT_EQ(f.Size(), far + 1);
    uint8_t two[2] = {1, 1};
    // Asking for 2 bytes where 1 remains returns 1 without an error.
    EXPECT_EQ(f.ReadBuffer(two, 2, far), 1);
    EXPECT_EQ(two[0], 'z');
    // SetSize cuts the file to 10 bytes.
    f.SetSize(10);
    EXPECT_EQ(f.Size(), 10);
}

TEST(DiskPageManager, ReadOnlyFileOpensReadOnlyAndIsNeverWritten) {
    ScratchDir dir;
    const std::string file = dir.File("ro.fvd");
    {
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(file, "");
        AddCommittedPage(pm, ptTableRecord, 0x33);
        pm.GetNextObjectID();
        pm.CloseDatabase();
    }
    // Read-only permissions make the open report ReadOnly, which is checked below.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const auto before = ReadAll(file);
    TFVDDiskPageManager pm;
    OpenResult r = Open(pm, file);
    EXPECT_TRUE(r.ReadOnly);
    EXPECT_FALSE(pm.DatabaseFile().WasCriticalError());
    // A read-only database still hands out an identifier, without a critical error.
    EXPECT_GE(pm.GetNextObjectID(), 1);
    EXPECT_FALSE(pm.DatabaseFile().WasCriticalError()) << "shared lock taken, not waved through";
    TFVDPage* p = pm.GetPage(kSession, 2, false, ptTableRecord);
    EXPECT_EQ(p->Data()[0], 0x33);
    pm.PutPage(p);
    pm.CloseDatabase();
    // Reading, handing out an identifier and closing leave the file's bytes unchanged.
    EXPECT_EQ(ReadAll(file), before);
}

TEST(DiskPageManager, MultiUserSessionSeesPagesWrittenByAnotherProcess) {
    ScratchDir dir;
    const std::string file = dir.File("shared.fvd");
    {
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(file, "");
        AddCommittedPage(pm, ptTableRecord, 1);
        pm.CloseDatabase();
    }
    TFVDDiskPageManager a, b;
    bool ro, repair, multiUser = true;
    a.OpenDatabase(file, "", ro, repair, false, multiUser);
    b.OpenDatabase(file, "", ro, repair, false, multiUser);
    // Manager a caches page 2, and b then commits a change to it. a's next GetPage must return b's
    // byte, not the copy it cached.
    TFVDPage* p = a.GetPage(kSession, 2, true, ptTableRecord);  // cached in a
    a.PutPage(p);
    p = b.GetPage(kSession, 2, true, ptTableRecord);
    p->Data()[0] = 2;
    p->SetDirty();
    b.PutPage(p);
    b.ApplyChanges(kSession);
    p = a.GetPage(kSession, 2, true, ptTableRecord);
    EXPECT_EQ(p->Data()[0], 2);
    a.PutPage(p);
}

namespace {

// Closes, behind the file object's back, the descriptor this process holds on `file`
// (the one opened last), as when a network share drops the handle.
bool CloseHandleOf(const std::string& file) {
    // Scans /proc/self/fd (so Linux only) for descriptors that link to the file's canonical path,
    // and closes the highest-numbered one. Returns false when none is found or close fails.
    const auto target = std::filesystem::canonical(file);
    int found = -1;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        auto link = std::filesystem::read_symlink(e.path(), ec);
        if (!ec && link == target) found = std::max(found, std::stoi(e.path().filename().string()));
    }
    return found >= 0 && ::close(found) == 0;
}

}  // namespace

// Before each case, the descriptor is closed underneath the file object. The operation must reopen
// the file, finish, and leave no critical error flagged.
TEST(DatabaseFile, LostHandleIsReopenedAndTheOperationRetried) {
    ScratchDir dir;
    const std::string file = dir.File("reopen.bin");
    {
        TFVDDatabaseFile f;
        f.CreateAndOpenFile(file);
        f.WriteBuffer("abcdef", 6, 0);
        f.CloseFile();
    }
    TFVDDatabaseFile f;
    f.OpenFile(file, amReadWrite, smShareDenyNone);
    struct Case { const char* name; std::function<void()> check; };
    const Case cases[] = {
        {"size", [&] { EXPECT_EQ(f.Size(), 6); }},
        {"read", [&] { char b[3] = {}; EXPECT_EQ(f.ReadBuffer(b, 2, 1), 2); EXPECT_STREQ(b, "bc"); }},
        {"write", [&] { f.WriteBuffer("Z", 1, 0); EXPECT_EQ(ReadAll(file)[0], 'Z'); }},
        {"lock", [&] { EXPECT_TRUE(f.LockByte(360)); EXPECT_TRUE(f.UnlockByte(360)); }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(CloseHandleOf(file)) << c.name;
        c.check();
        EXPECT_FALSE(f.WasCriticalError()) << c.name;
    }
}

// Session 2 reads the committed page while session 1 holds an uncommitted change to it. The commit
// must then leave one shared copy that both sessions see.
TEST(DiskPageManager, CommitReplacesAnotherSessionsCachedCopy) {
    ScratchDir dir;
    TFVDDiskPageManager pm;
    pm.CreateAndOpenDatabase(dir.File("sessions.fvd"), "");
    const int32_t no = AddCommittedPage(pm, ptTableRecord, 1);
    // Session 1 changes the page; session 2 reads the committed version meanwhile.
    TFVDPage* p = pm.GetPage(kSession, no, false, ptTableRecord);
    p->Data()[0] = 2;
    p->SetDirty();
    pm.PutPage(p);
    TFVDPage* q = pm.GetPage(kSession + 1, no, false, ptTableRecord);
    EXPECT_EQ(q->Data()[0], 1) << "uncommitted change is not visible to another session";
    pm.PutPage(q);
    pm.ApplyChanges(kSession);
    // After the commit, one copy of the page is cached, and both sessions read the committed byte
    // 2 from it.
    EXPECT_EQ(pm.SharedPageCount(), 1) << "one cached copy per page";
    for (int32_t session : {kSession, kSession + 1}) {
        q = pm.GetPage(session, no, false, ptTableRecord);
        EXPECT_EQ(q->Data()[0], 2) << session;
        pm.PutPage(q);
    }
}
