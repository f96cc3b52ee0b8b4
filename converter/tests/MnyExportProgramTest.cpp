// The mnyexport program exports every fixture completely, refuses wrong passwords and foreign files, and lists tables.
#include "converter/MnyDatabase.h"
#include "MnyExportRun.h"
#include "MnyFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace fvd;
using namespace fvd::test;

namespace {

// A missing file gives an empty vector.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The table count as the migration run reads it: the integer one character after the marker.
long TableCount(const std::vector<std::string>& log) {
    // p + 16 skips the 15-character marker and one more character: "> Adding tables 2" gives 2. A
    // log with no marker, or no log at all, gives 0.
    for (const auto& line : log) {
        auto p = line.find("> Adding tables");
        if (p != std::string::npos) return std::strtol(line.c_str() + p + 16, nullptr, 10);
    }
    return 0;
}

// Gives -1 when the query fails to prepare or returns no row, so a missing table never matches an
// expected count.
int64_t SqliteCount(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    int64_t n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// The double quotes make the table name read as an identifier even when it is an SQL keyword.
std::string Quote(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// For each fixture, the log must give the table count, one endCopyTable line per table and a final
// DONE. Each exported table must have as many rows as its definition's rowCount and at least as
// many columns, and the _export metadata, TRN join columns, value types and TRN indexes must hold.
TEST(MnyExportProgram, ExportsEveryFixtureCompletelyWithItsLog) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    for (const auto& f : kMoneyFixtures) {
        TempDir dir;
        std::string target = dir / "Ms2export.tmp";
        RunResult r = RunMnyExport({FixturePath(f.file), target}, dir.path(), std::string(f.password) + "\n");
        ASSERT_EQ(r.status, 0) << f.file << ": " << r.err;

        auto log = Lines(target + ".log");
        ASSERT_FALSE(log.empty());
        // The "2001" layout exports one table beyond the user tables.
        size_t tables = f.userTables + (std::string(f.layout) == "2001" ? 1 : 0);
        EXPECT_EQ(TableCount(log), static_cast<long>(tables)) << f.file;
        size_t ends = 0;
        for (const auto& line : log) ends += line.find("< endCopyTable") != std::string::npos;
        EXPECT_EQ(ends, tables) << f.file;
        EXPECT_NE(log.back().find("< DONE"), std::string::npos) << f.file;

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        auto money = MnyDatabase::Open(FixturePath(f.file), f.password);
        for (const auto& t : money.tables()) {
            auto def = money.Definition(t);
            EXPECT_EQ(SqliteCount(db, "SELECT count(*) FROM " + Quote(t.name)), def.rowCount) << f.file << " " << t.name;
            // At least, not equal: the export may add columns beyond those in the definition.
            EXPECT_GE(SqliteCount(db, "SELECT count(*) FROM pragma_table_info('" + t.name + "')"),
                      static_cast<int64_t>(def.columns.size()))
                << f.file << " " << t.name;
        }
        EXPECT_EQ(SqliteCount(db, "SELECT value FROM _export WHERE key = 'tables'"), static_cast<int64_t>(tables));
        EXPECT_EQ(SqliteCount(db, "SELECT count(*) FROM _export WHERE key = 'layout' AND value = '" +
                                      std::string(f.layout) + "'"), 1);
        // The queries' join columns exist under their usual names and types hold.
        for (const char* column : {"lHpay", "hbillHead", "iinst"})
            EXPECT_EQ(SqliteCount(db, std::string("SELECT count(*) FROM pragma_table_info('TRN') WHERE name = '") +
                                          column + "'"), 1) << f.file << " " << column;
        // IS NOT treats two nulls as equal, so in the 2002 layout lHpay must match hpay on every
        // row, nulls included.
        if (std::string(f.layout) == "2002") {
            EXPECT_EQ(SqliteCount(db, "SELECT count(*) FROM TRN WHERE lHpay IS NOT hpay"), 0);
        }
        // Amounts must be stored as integers and dates as reals, or null.
        EXPECT_EQ(SqliteCount(db, "SELECT count(*) FROM TRN WHERE typeof(amt) NOT IN ('integer', 'null')"), 0);
        EXPECT_EQ(SqliteCount(db, "SELECT count(*) FROM TRN WHERE typeof(dt) NOT IN ('real', 'null')"), 0);
        EXPECT_EQ(SqliteCount(db, "SELECT count(*) FROM CRNC WHERE fHidden IS NULL"), 0);
        EXPECT_EQ(SqliteCount(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'TRN'"), 3);
        sqlite3_close(db);
    }
}

TEST(MnyExportProgram, RefusesWrongPasswordAndForeignFilesWithoutTouchingTheTarget) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    TempDir dir;
    std::ofstream(dir / "not-money.mny") << std::string(20000, 'x');
    // The exit code names the cause: 3 not a Money file, 4 wrong password, 5 a password for a
    // file that has none, 6 unreadable.
    struct Case { std::string source; const char* input; const char* message; int status; };
    // Each case first writes "keep" to existing.db and checks that it survives, that the log holds
    // no positive table count, and that the directory has exactly three entries, so that nothing
    // stray is left behind.
    const Case cases[] = {
        {FixturePath("money2004-pwd.mny"), "wrong\n", "mot de passe Money incorrect", 4},
        {FixturePath("money2004-pwd.mny"), "", "protégé par un mot de passe", 4},  // no line at all: no password
        {FixturePath("money2002.mny"), "x\n", "n'a pas de mot de passe", 5},
        {FixturePath("sunset01.mny"), "x\n", "n'a pas de mot de passe", 5},
        {dir / "not-money.mny", "\n", "Money", 3},
        {dir / "missing.mny", "\n", "missing.mny", 6},
    };
    for (const auto& c : cases) {
        std::string target = dir / "existing.db";
        std::ofstream(target) << "keep";
        RunResult r = RunMnyExport({c.source, target}, dir.path(), c.input);
        EXPECT_EQ(r.status, c.status) << c.source << " " << c.input;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.source << ": " << r.err;
        EXPECT_LT(TableCount(Lines(target + ".log")), 1) << c.source;
        std::stringstream kept;
        kept << std::ifstream(target).rdbuf();
        EXPECT_EQ(kept.str(), "keep") << c.source;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3) << "stray files";
    }
    // The password in another letter case opens the file.
    RunResult upper = RunMnyExport({FixturePath("money2004-pwd.mny"), dir / "ok.db"}, dir.path(), "123@ABC!\r\n");
    EXPECT_EQ(upper.status, 0) << upper.err;
}

TEST(MnyExportProgram, ListsTablesWithRowCountsAndRejectsBadArguments) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    TempDir dir;
    // --tables prints one "NAME<TAB>rows" line per table, 86 lines for this fixture, and writes no
    // log.
    RunResult r = RunMnyExport({"--tables", FixturePath("money2002.mny")}, dir.path(), "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("TRN\t60\n"), std::string::npos);
    EXPECT_NE(r.out.find("SP\t60\n"), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 86);
    EXPECT_FALSE(std::filesystem::exists(dir / "log.txt"));

    // No arguments, one argument, an unknown option and three positional arguments are all usage
    // errors with status 2.
    for (const auto& args : {std::vector<std::string>{}, {"only-one"}, {"--bogus", "x"}, {"a", "b", "c"}}) {
        RunResult bad = RunMnyExport(args, dir.path(), "\n");
        EXPECT_EQ(bad.status, 2);
        EXPECT_NE(bad.err.find("usage"), std::string::npos);
        EXPECT_EQ(bad.err.rfind("mnyexport : ", 0), 0u) << bad.err;
    }
}

TEST(MnyExportProgram, CheckOpensTheFileWithThePasswordAndWritesNothing) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    TempDir dir;
    std::ofstream(dir / "not-money.mny") << std::string(20000, 'x');
    struct Case { std::string source; const char* input; int status; };
    // --check gives the same status as an export would for each cause: 0 opened, 3 not a Money
    // file, 4 wrong or missing password, 5 a password for an unprotected file, 6 unreadable.
    const Case cases[] = {
        {FixturePath("money2004-pwd.mny"), "123@abc!\n", 0},
        {FixturePath("money2002.mny"), "\n", 0},
        {FixturePath("money2004-pwd.mny"), "wrong\n", 4},
        {FixturePath("money2004-pwd.mny"), "\n", 4},
        {FixturePath("money2002.mny"), "x\n", 5},
        {dir / "not-money.mny", "\n", 3},
        {dir / "missing.mny", "\n", 6},
    };
    for (const auto& c : cases) {
        RunResult r = RunMnyExport({"--check", c.source}, dir.path(), c.input);
        EXPECT_EQ(r.status, c.status) << c.source << " " << c.input << ": " << r.err;
        // Only not-money.mny may remain in the directory: --check writes no log and no export.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no log, no export";
    }
}
