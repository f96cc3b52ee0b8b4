// Every failure point of a dossier change, simulated through the platform Env: the N-th
// write, allocation, sync or rename fails once (EIO, which the engine retries), or fails
// with every one after it (a full disk, or a process killed there: nothing more reaches the
// file), or the machine loses power there (writes not yet synced are dropped). After each,
// the next opening finds the dossier not flagged (a torn change is rolled back through its
// journal), passing the check and holding exactly the state before or after the change.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/file/DBHeader.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "platform/FaultInjectionEnv.h"
#include "platform/SystemEnv.h"
#include "tools/tests/ToolFixture.h"

using namespace fvd;
using namespace fvd::test;
using platform::FaultInjectionEnv;

namespace {

// The statements applied one after the other; each is the change under test in its turn.
const char* const kSteps[] = {
    "CREATE TABLE Note (Code INTEGER NOT NULL, Lib VARCHAR(40), Rmq MEMO)",
    "INSERT INTO Note (Code, Lib, Rmq) VALUES (1, 'un', 'premier mémo')",
    "INSERT INTO Note (Code, Lib) VALUES (2, 'deux')",
    "UPDATE Note SET Lib = 'encore un libellé' WHERE Code = 1",
    "ALTER TABLE Note ADD Jour DATE",
    "DELETE FROM Note WHERE Code = 2",
};

struct Mode {
    const char* name;
    int err;
    bool dies, powerCut;
};
const Mode kModes[] = {{"transient i/o error", EIO, false, false},
                       {"disk full or process killed", ENOSPC, true, false},
                       {"power cut", EIO, true, true}};

// What a reader sees: the table list and every row.
std::string Content(const std::string& path) {
    ToolRun tables = Fvd({"tables", path});
    std::string s = tables.out;
    if (s.find("Note") != std::string::npos) s += Fvd({"dump", path, "Note"}).out;
    return s;
}

bool Flagged(const std::string& path) {
    return ReadFileBytes(path)[size_t(TFVDDBHeader::kWriteChangesStateOffset)] != kWriteChangesConsistent;
}

}  // namespace

TEST(FaultSimulation, EveryFailurePointLeavesTheOldOrTheNewStateAfterTheNextOpening) {
    namespace fs = std::filesystem;
    const fs::path dir = ToolFiles::Get().dir / "faults";
    fs::create_directories(dir);
    const std::string before = (dir / "before.fvd").string(), work = (dir / "work.fvd").string();
    {
        TFVDDiskDatabaseData database(TFVDCollatingKeyComparer::Instance());
        database.CreateDatabase(before);
        database.CloseDatabase();
    }
    std::map<std::string, int> outcomes;
    int points = 0;
    for (const char* step : kSteps) {
        SCOPED_TRACE(step);
        const std::string oldContent = Content(before);
        CopyOver(before, work);
        ASSERT_EQ(Fvd({"sql", work, step}).status, 0);
        const std::string newContent = Content(work);
        const auto after = ReadFileBytes(work);
        for (const Mode& mode : kModes) {
            for (int64_t point = 1;; ++point) {
                CopyOver(before, work);
                bool fired;
                {
                    FaultInjectionEnv env(platform::SystemEnv());
                    env.FailAt(point, FaultInjectionEnv::kAll, mode.err, mode.dies);
                    platform::ScopedEnv scoped(env);
                    Fvd({"sql", work, step});
                    fired = env.Fired();
                    if (mode.powerCut) env.DropUnsyncedData();
                }
                if (!fired) break;
                ++points;
                const std::string where = std::string(mode.name) + " at operation " + std::to_string(point);
                const std::string content = Content(work);
                ASSERT_FALSE(Flagged(work)) << where << ": still flagged after the next opening";
                ToolRun check = Fvd({"check", work});
                ASSERT_EQ(check.status, 0) << where << ": damaged but marked consistent\n" << check.out;
                if (content == oldContent) ++outcomes["old state"];
                else if (content == newContent) ++outcomes["new state"];
                else FAIL() << where << ": neither the old nor the new state\n" << content;
            }
        }
        WriteFileBytes(before, after);
    }
    std::printf("fault simulation: %d failure points;", points);
    for (const auto& [what, count] : outcomes) std::printf(" %s %d;", what.c_str(), count);
    std::printf("\n");
    EXPECT_GT(points, 100);
}
