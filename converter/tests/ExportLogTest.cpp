// The converter's log appears whole and holds back the last table until the export is done.
#include "converter/ExportLog.h"
#include "MnyFixtures.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace fvd;
using namespace fvd::test;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The reader may stop as soon as it has counted every table: the last table's line must
// not appear before the export is in place.
TEST(ExportLog, AppearsWholeAndHoldsBackTheLastTableUntilDone) {
    TempDir dir;
    std::string path = dir / "log.txt";
    ExportLog log(path);
    log.TablesFound(2);
    EXPECT_EQ(Read(path), "> Adding tables 2\n");
    log.TableDone("ACCT", 1);
    EXPECT_EQ(Read(path), "> Adding tables 2\n< endCopyTable ACCT (1 rows)\n");
    log.TableDone("TRN", 60);
    EXPECT_EQ(Read(path), "> Adding tables 2\n< endCopyTable ACCT (1 rows)\n");
    log.Done();
    EXPECT_EQ(Read(path), "> Adding tables 2\n< endCopyTable ACCT (1 rows)\n< endCopyTable TRN (60 rows)\n< DONE\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST(ExportLog, FailureBeforeTheCountWritesNoCount) {
    TempDir dir;
    std::string path = dir / "log.txt";
    {
        ExportLog log(path);
        log.Fail("wrong Money password");
    }
    EXPECT_EQ(Read(path), "Error: wrong Money password\n");
    ExportLog later(path);
    later.TablesFound(3);
    later.Fail("Damaged Money file: page 900 is beyond the end of the file");
    EXPECT_EQ(Read(path), "> Adding tables 3\nError: Damaged Money file: page 900 is beyond the end of the file\n");
}
