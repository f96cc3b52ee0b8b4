// The system's Env: positional I/O, share modes and byte locks between two opens, temporary
// files that leave nothing behind, error kinds, and the scoped override tests rely on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/Env.h"
#include "platform/SystemEnv.h"

namespace fvd::platform {
namespace {

namespace fs = std::filesystem;

// Each test works in a folder under the system temp folder, named by the process id. SetUp makes
// it fresh and TearDown removes it with its contents.
class EnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("envtest." + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(EnvTest, ReadsWritesSyncsAndTruncatesAtPositions) {
    Env& env = Env::Default();
    auto f = env.OpenFile(Path("a"), OpenMode::CreateTruncate, ShareMode::Exclusive);
    // Writing at 10 into an empty file leaves bytes 0 to 9 as zeros and makes the size 13.
    f->WriteAt(10, "abc", 3);
    f->Sync();
    EXPECT_EQ(f->Size(), 13);
    char buf[8] = {};
    // Reading 8 bytes from 9 meets the end after bytes 9 to 12, so 4 come back: the zero at 9,
    // then a, b, c.
    EXPECT_EQ(f->ReadAt(9, buf, 8), 4);  // short only at the end
    EXPECT_EQ(std::string(buf, 4), std::string("\0abc", 4));
    f->Truncate(11);
    EXPECT_EQ(f->Size(), 11);
    f->Close();
    // After Close the handle is gone, so any further call raises EnvError.
    EXPECT_THROW(f->Size(), EnvError);
    // A file opened for reading syncs too (the publication syncs the new dossier that way).
    EXPECT_NO_THROW(env.OpenFile(Path("a"), OpenMode::ReadOnly, ShareMode::None)->Sync());
    env.RenameFile(Path("a"), Path("b"));
    EXPECT_FALSE(env.FileExists(Path("a")));
    EXPECT_TRUE(env.FileExists(Path("b")));
    env.SyncDir(dir.string());
    env.DeleteFile(Path("b"));
    EXPECT_FALSE(env.FileExists(Path("b")));
}

TEST_F(EnvTest, ShareModesAndByteLocksExcludeASecondOpenInOneProcess) {
    Env& env = Env::Default();
    // Two shared opens of one file coexist. An exclusive third one must fail with the Locked
    // cause, since the share mode is taken when the file opens.
    auto first = env.OpenFile(Path("d"), OpenMode::CreateTruncate, ShareMode::Shared);
    auto second = env.OpenFile(Path("d"), OpenMode::ReadWrite, ShareMode::Shared);
    try {
        env.OpenFile(Path("d"), OpenMode::ReadWrite, ShareMode::Exclusive);
        FAIL() << "an exclusive open must be refused while others are open";
    } catch (const EnvError& e) {
        EXPECT_EQ(e.Cause(), SystemCause::Locked);
    }
    EXPECT_TRUE(first->TryLock(100, 1, true));
    // Byte locks belong to each open, not to the process, so the second open is refused byte 100
    // and sees it held, while byte 101 is free.
    EXPECT_FALSE(second->TryLock(100, 1, true));
    EXPECT_TRUE(second->IsLocked(100, 1));
    EXPECT_TRUE(second->TryLock(101, 1, true));
    // Once the first open unlocks byte 100, the second one gets it.
    first->Unlock(100, 1);
    EXPECT_TRUE(second->TryLock(100, 1, true));
}

TEST_F(EnvTest, TemporaryFilesArePrivateAndLeaveNothingBehind) {
    Env& env = Env::Default();
    auto t = env.NewTemporaryFile("EnvT", dir.string());
    t->WriteAt(0, "x", 1);
    EXPECT_EQ(t->Size(), 1);
    EXPECT_EQ(fs::path(t->Path()).filename().string().rfind("EnvT", 0), 0u);
#ifdef _WIN32
    // Windows takes the name away at once only where the file system deletes the POSIX way
    // (NTFS, Windows 10 on); elsewhere, wine included, it goes when the file closes.
    t.reset();
#endif
    // The temporary file's name is gone while the file is still open, so the folder is already
    // empty.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(EnvTest, UniqueFilesAndFoldersArePrivateNamedAndDistinct) {
    Env& env = Env::Default();
    // Two calls with one prefix and suffix give distinct names, each an empty file whose name
    // keeps the prefix at the start and the suffix at the end.
    const std::string f1 = env.NewUniqueFile(dir.string(), "Ms2", ".tmp"), f2 = env.NewUniqueFile(dir.string(), "Ms2", ".tmp");
    const std::string d1 = env.NewUniqueFolder(dir.string(), "convertisseur");
    EXPECT_NE(f1, f2);
    for (const std::string& f : {f1, f2}) {
        const std::string name = fs::path(f).filename().string();
        EXPECT_EQ(name.rfind("Ms2", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
        EXPECT_EQ(fs::file_size(f), 0u);
#ifndef _WIN32   // Windows keeps others out through the folder's access list, not mode bits
        // Files are readable and writable only by their owner, and the folder below is open only
        // to its owner.
        EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
    }
    EXPECT_TRUE(fs::is_directory(d1));
#ifndef _WIN32
    EXPECT_EQ(fs::status(d1).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    // A parent folder that does not exist makes the creation fail with EnvError.
    EXPECT_THROW(env.NewUniqueFile(dir.string() + "/missing", "Ms2", ".tmp"), EnvError);
}

TEST_F(EnvTest, FailuresCarryTheirKind) {
    Env& env = Env::Default();
    try {
        env.OpenFile(Path("missing"), OpenMode::ReadOnly, ShareMode::None);
        FAIL();
    } catch (const EnvError& e) {
        EXPECT_EQ(e.Cause(), SystemCause::NotFound);
        // The error keeps the path it was about.
        EXPECT_EQ(e.Path(), Path("missing"));
    }
    struct Case { int err; SystemCause kind; };
    const Case cases[] = {{ENOSPC, SystemCause::DiskFull},
#ifdef EDQUOT  // no quota errno on Windows: the quota error arrives as ENOSPC there
                          {EDQUOT, SystemCause::DiskFull},
#endif
                          {EROFS, SystemCause::ReadOnly}, {EACCES, SystemCause::ReadOnly}, {EAGAIN, SystemCause::Locked},
                          {EIO, SystemCause::Io}, {ENOENT, SystemCause::NotFound}};
    // Each errno maps to one cause; EACCES counts as ReadOnly, like EROFS.
    for (const auto& c : cases) EXPECT_EQ(CauseOfErrno(c.err), c.kind) << c.err;
}

TEST_F(EnvTest, ScopedEnvReplacesTheDefaultForItsLifetime) {
    // A fake Env that overrides every operation; NowMicros returns the marker 42 that the checks
    // below look for.
    struct ClockEnv : Env {
        std::unique_ptr<File> OpenFile(const std::string&, OpenMode, ShareMode) override { return nullptr; }
        std::unique_ptr<File> NewTemporaryFile(const std::string&, const std::string&) override { return nullptr; }
        std::string TemporaryFolder() override { return "/nowhere"; }
        std::string NewUniqueFile(const std::string&, const std::string&, const std::string&) override { return {}; }
        std::string NewUniqueFolder(const std::string&, const std::string&) override { return {}; }
        void RenameFile(const std::string&, const std::string&) override {}
        void DeleteFile(const std::string&) override {}
        void SyncDir(const std::string&) override {}
        bool FileExists(const std::string&) override { return false; }
        bool CanWrite(const std::string&) override { return false; }
        int64_t NowMicros() override { return 42; }
        void SleepMicros(int64_t) override {}
        int64_t AvailableMemory() override { return 0; }
        int ProcessId() override { return 7; }
    } fake;
    {
        // While the ScopedEnv lives, Env::Default() returns the fake.
        ScopedEnv scoped(fake);
        EXPECT_EQ(Env::Default().NowMicros(), 42);
    }
    // Leaving the scope restores the system Env as the default.
    EXPECT_NE(Env::Default().NowMicros(), 42);
    EXPECT_EQ(&Env::Default(), &SystemEnv());
}

}  // namespace
}  // namespace fvd::platform
