// With FVD_WINDOWS_RULES=1, this test program runs under the Windows rules for files (byte-range
// locks that bar reads and writes, open files that cannot be replaced): see FaultInjectionEnv.
// The test below shows the switch took, and that the rules catch the engine reading locked
// header bytes through an open other than the one holding them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/storage/file/DatabaseFile.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "platform/FaultInjectionEnv.h"

namespace fvd {
namespace {

[[maybe_unused]] const bool gWindowsRules = platform::FaultInjectionEnv::InstallWindowsRulesFromEnvironment();

TEST(WindowsRules, TheSwitchPutsTheEngineUnderTheRules) {
    const char* rules = std::getenv("FVD_WINDOWS_RULES");
    if (!rules || std::string(rules) != "1") GTEST_SKIP() << "runs with FVD_WINDOWS_RULES=1";
    auto* env = dynamic_cast<platform::FaultInjectionEnv*>(&platform::Env::Default());
    ASSERT_TRUE(env && env->EnforcesWindowsRules());

    test::ScratchDir dir;
    const std::string path = dir.File("locked.fvd");
    {
        auto f = platform::Env::Default().OpenFile(path, platform::OpenMode::CreateTruncate, platform::ShareMode::None);
        f->WriteAt(0, std::string(400, 'h').data(), 400);
    }
    TFVDDatabaseFile holder, other;
    holder.OpenFile(path, amReadWrite, smShareDenyNone);
    other.OpenFile(path, amReadWrite, smShareDenyNone);
    ASSERT_TRUE(holder.LockByte(360));
    uint8_t bytes[8];
    EXPECT_ANY_THROW(other.ReadBuffer(bytes, sizeof bytes, 356));   // a planted violation
    EXPECT_EQ(holder.ReadBuffer(bytes, sizeof bytes, 356), 8);
    EXPECT_EQ(other.ReadBuffer(bytes, 4, 356), 4);   // the bytes before the lock stay readable
    holder.UnlockByte(360);
    EXPECT_EQ(other.ReadBuffer(bytes, sizeof bytes, 356), 8);
}

}  // namespace
}  // namespace fvd
