// The fault-injection Env's Windows rules: what Windows refuses and Linux (and wine) let
// through is refused here too, so the tests that run under the rules catch code that would
// fail only on Windows. Each rule is shown catching a planted violation, and letting through
// what Windows allows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/FaultInjectionEnv.h"
#include "platform/SystemEnv.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace fvd::platform {
namespace {

namespace fs = std::filesystem;

class WindowsRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("windowsrules." + std::to_string(CurrentProcessId()));
        fs::create_directories(dir);
        env.EnforceWindowsRules(true);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return Utf8FromPath(dir / name); }

    fs::path dir;
    FaultInjectionEnv env{SystemEnv()};
};

bool Refused(const std::function<void()>& operation) {
    try {
        operation();
        return false;
    } catch (const EnvError& e) {
        EXPECT_EQ(e.Cause(), SystemCause::Locked);
        return true;
    }
}

TEST_F(WindowsRulesTest, ALockedRangeIsReadAndWrittenOnlyAsWindowsAllows) {
    struct Case {
        bool exclusive;      // the lock taken through the first open
        bool throughHolder;  // the access made through the first open itself
        bool write;
        int64_t at;          // the byte accessed; the lock holds byte 100
        bool refused;
    };
    const Case cases[] = {
        {true, false, false, 100, true},   // another open's exclusive lock bars reading
        {true, false, true, 100, true},    // and writing
        {true, true, true, 100, false},    // the holder may do both
        {true, true, false, 100, false},
        {false, false, false, 100, false}, // a shared lock lets everyone read
        {false, false, true, 100, true},   // and nobody write, the holder included
        {false, true, true, 100, true},
        {true, false, true, 101, false},   // the next byte is free
        {true, false, false, 99, false},
    };
    for (const Case& c : cases) {
        auto holder = env.OpenFile(Path("f"), OpenMode::CreateTruncate, ShareMode::Shared);
        auto other = env.OpenFile(Path("f"), OpenMode::ReadWrite, ShareMode::Shared);
        holder->WriteAt(0, std::string(200, 'x').data(), 200);
        ASSERT_TRUE(holder->TryLock(100, 1, c.exclusive));
        File& through = c.throughHolder ? *holder : *other;
        char b = 'y';
        EXPECT_EQ(Refused([&] { c.write ? through.WriteAt(c.at, &b, 1) : (void)through.ReadAt(c.at, &b, 1); }),
                  c.refused)
            << "exclusive " << c.exclusive << ", holder " << c.throughHolder << ", write " << c.write << ", at " << c.at;
        // An unlock, or a close, lifts the rule.
        holder->Unlock(100, 1);
        EXPECT_FALSE(Refused([&] { other->WriteAt(100, &b, 1); }));
    }
}

TEST_F(WindowsRulesTest, AFileHeldOpenCannotBeReplacedOrDeleted) {
    auto held = env.OpenFile(Path("dossier"), OpenMode::CreateTruncate, ShareMode::Shared);
    env.OpenFile(Path("new"), OpenMode::CreateTruncate, ShareMode::None)->Close();
    EXPECT_TRUE(Refused([&] { env.RenameFile(Path("new"), Path("dossier")); }));
    // The same file named another way is the same file.
    EXPECT_TRUE(Refused([&] { env.RenameFile(Path("new"), Utf8FromPath(dir / "." / "dossier")); }));
    EXPECT_TRUE(Refused([&] { env.DeleteFile(Path("dossier")); }));
    EXPECT_TRUE(env.FileExists(Path("new")));
    held->Close();
    env.RenameFile(Path("new"), Path("dossier"));
    env.DeleteFile(Path("dossier"));
    EXPECT_FALSE(env.FileExists(Path("dossier")));
}

TEST_F(WindowsRulesTest, OffTheRulesLinuxLetsEverythingThrough) {
#ifdef _WIN32
    GTEST_SKIP() << "shows what Linux lets through; Windows itself refuses it";
#endif
    env.EnforceWindowsRules(false);
    auto holder = env.OpenFile(Path("f"), OpenMode::CreateTruncate, ShareMode::Shared);
    auto other = env.OpenFile(Path("f"), OpenMode::ReadWrite, ShareMode::Shared);
    ASSERT_TRUE(holder->TryLock(0, 1, true));
    other->WriteAt(0, "z", 1);
    env.OpenFile(Path("g"), OpenMode::CreateTruncate, ShareMode::None)->Close();
    env.RenameFile(Path("g"), Path("f"));
    EXPECT_FALSE(env.FileExists(Path("g")));
}

}  // namespace
}  // namespace fvd::platform
