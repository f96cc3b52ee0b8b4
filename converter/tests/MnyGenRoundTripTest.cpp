// Generated Money files read back exactly: every exported row equals the row mnygen meant to
// write, for both layouts, with and without a password; and the structures of large,
// much-edited files (reference usage maps, chained long values, deleted and overflow rows,
// long definitions) are both written and met by the reader.
#include "converter/MnyDatabase.h"
#include "converter/MnyError.h"
#include "converter/MnyExporter.h"
#include "converter/mnygen/MnyGenerator.h"
#include "converter/mnygen/MnySqlSource.h"
#include "MnyFixtures.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace fvd;
using namespace fvd::mnygen;
using fvd::test::TempDir;

namespace {

// Ignores progress; these tests check only the exported rows and the summary.
class QuietListener : public ExportListener {
public:
    void TablesFound(size_t) override {}
    void TableDone(const std::string&, size_t) override {}
};

// The inputs for one generated file. An empty password makes an unprotected file.
struct Case {
    uint64_t seed;
    size_t transactions;
    MnyLayout layout;
    const char* password;
};

// Covers both layouts, each with and without a password, at small and larger transaction counts.
const Case kCases[] = {
    {1, 300, MnyLayout::Money2004, ""},
    {2, 2500, MnyLayout::Money2004, "Mot2Passe!"},
    {3, 2500, MnyLayout::Money2008, "Test12345"},
    {4, 400, MnyLayout::Money2008, ""},
};

std::string Describe(const Case& c) {
    // password[0] is false for an empty string. The second case reads "seed 2, 2500 transactions,
    // layout 2004, password", and the password itself is never printed.
    return "seed " + std::to_string(c.seed) + ", " + std::to_string(c.transactions) + " transactions, layout " +
           (c.layout == MnyLayout::Money2004 ? "2004" : "2008") + (c.password[0] ? ", password" : "");
}

// The stored value of column `i` equals what was meant, kind included.
::testing::AssertionResult SameValue(sqlite3_stmt* st, int i, const MnyValue& meant) {
    // A match needs SQLite's storage class to equal the intended kind, so an integer 5 stored as
    // REAL 5.0 fails. Reals are compared exactly, not with a tolerance.
    int type = sqlite3_column_type(st, i);
    switch (meant.kind) {
    case MnyValue::Kind::Null:
        if (type == SQLITE_NULL) return ::testing::AssertionSuccess();
        break;
    case MnyValue::Kind::Integer:
        if (type == SQLITE_INTEGER && sqlite3_column_int64(st, i) == meant.integer) return ::testing::AssertionSuccess();
        break;
    case MnyValue::Kind::Real:
        if (type == SQLITE_FLOAT && sqlite3_column_double(st, i) == meant.real) return ::testing::AssertionSuccess();
        break;
    case MnyValue::Kind::Text:
        // Text is compared over sqlite3_column_bytes, so the full stored length counts and not
        // just the part before a first NUL.
        if (type == SQLITE_TEXT &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)) == meant.text)
            return ::testing::AssertionSuccess();
        break;
    case MnyValue::Kind::Blob: {
        auto p = static_cast<const uint8_t*>(sqlite3_column_blob(st, i));
        if (type == SQLITE_BLOB && std::vector<uint8_t>(p, p + sqlite3_column_bytes(st, i)) == meant.blob)
            return ::testing::AssertionSuccess();
        break;
    }
    }
    // On a mismatch the stored value is printed as text together with its SQLite type code.
    const unsigned char* text = sqlite3_column_text(st, i);
    return ::testing::AssertionFailure() << "stored " << (text ? reinterpret_cast<const char*>(text) : "NULL")
                                         << " (type " << type << ")";
}

// Compares every exported row of every generated table with the household; returns the rows compared.
size_t CompareExport(const std::string& exportPath, const MnyRowSource& household, const std::string& what) {
    // Opens the export read-only, so comparing cannot change it.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(exportPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    size_t compared = 0;
    for (size_t t = 0; t < household.tableNames().size(); ++t) {
        const std::string& table = household.tableNames()[t];
        const auto& columns = household.columns(t);
        sqlite3_stmt* st = nullptr;
        std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << table;
        // Column names are checked by position against the household's column list.
        for (size_t c = 0; c < columns.size(); ++c)
            EXPECT_EQ(sqlite3_column_name(st, static_cast<int>(c)), columns[c].name) << table;
        size_t n = 0, failures = 0;
        // Rows are matched in rowid order against the order the household yields them, so the
        // export must insert rows in the order they were generated.
        household.Rows(table, [&](const std::vector<MnyValue>& meant) {
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << what << ": " << table << " ends at row " << n;
            // Stops comparing a table after five mismatching values, so one systematic error does
            // not flood the output.
            for (size_t c = 0; c < meant.size() && failures < 5; ++c) {
                auto same = SameValue(st, static_cast<int>(c), meant[c]);
                if (!same) ++failures;
                EXPECT_TRUE(same) << what << ": " << table << " row " << n << " column " << columns[c].name;
            }
            ++n;
        });
        // Once the household has no more rows, the export must have none left either.
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << what << ": " << table << " has more rows than written";
        sqlite3_finalize(st);
        compared += n;
    }
    sqlite3_close(db);
    return compared;
}

}  // namespace

TEST(MnyGenRoundTrip, EveryExportedRowIsTheRowWritten) {
    for (const Case& c : kCases) {
        TempDir dir;
        MnyGenOptions options{{c.seed, c.transactions, c.layout}, c.password};
        MnyGenResult generated = GenerateMnyFile(options);
        SaveMnyFile(dir / "gen.mny", generated.file);

        MnyDatabase db = MnyDatabase::Open(dir / "gen.mny", c.password);
        QuietListener listener;
        MnyExportSummary summary = ExportMnyDatabase(db, dir / "gen.db", "gen.mny", listener);
        EXPECT_EQ(summary.layout, c.layout == MnyLayout::Money2004 ? "2004" : "2008") << Describe(c);

        MnyHousehold household(options.household);
        size_t trnRows = 0;
        household.Rows("TRN", [&](const std::vector<MnyValue>&) { ++trnRows; });
        // The generator may write more TRN rows than were requested, but never fewer.
        EXPECT_GE(trnRows, c.transactions) << Describe(c);
        // Counts the rows of every table, so the total must be larger than the TRN rows alone.
        EXPECT_GT(CompareExport(dir / "gen.db", household, Describe(c)), trnRows) << Describe(c);
    }
}

// The demo household, written from its SQL scripts, reads back as those scripts hold it.
TEST(MnyGenRoundTrip, TheDemoHouseholdReadsBackAsItsScriptsHoldIt) {
    const std::string demo = std::string(FVD_SOURCE_DIR) + "/data/demo/";
    for (MnyLayout layout : {MnyLayout::Money2004, MnyLayout::Money2008}) {
        MnySqlSource source({demo + "schema.sql", demo + "demo.sql"}, layout);
        // The source adds DHD to the fourteen tables that the scripts define.
        EXPECT_EQ(source.tableNames().size(), 15u) << "DHD and the fourteen tables of the scripts";
        TempDir dir;
        SaveMnyFile(dir / "demo.mny", WriteMnyRows(source, layout, "Martin2005", 38353.4375).file);
        MnyDatabase db = MnyDatabase::Open(dir / "demo.mny", "Martin2005");
        QuietListener listener;
        ExportMnyDatabase(db, dir / "demo.db", "demo.mny", listener);
        EXPECT_GT(CompareExport(dir / "demo.db", source, "demo"), 80u);
    }
}

TEST(MnyGenRoundTrip, WrongPasswordIsRefused) {
    MnyGenResult generated = GenerateMnyFile({{5, 50, MnyLayout::Money2004}, "secret"});
    // The password differs only in case, so the file must open.
    EXPECT_NO_THROW(MnyFile::FromBytes(generated.file, "Secret"));  // case does not matter
    try {
        // Any exception other than MnyError escapes and fails the test.
        MnyFile::FromBytes(generated.file, "autre");
        ADD_FAILURE() << "a wrong password opened the file";
    } catch (const MnyError& e) {
        EXPECT_EQ(e.kind(), MnyError::Kind::WrongPassword);
    }
}

TEST(MnyGenRoundTrip, LargeFileStructuresAreWrittenAndMet) {
    MnyGenResult generated = GenerateMnyFile({{7, 4000, MnyLayout::Money2004}, ""});
    const MnyWriteStats& w = generated.stats;
    EXPECT_GT(w.referenceUsageMaps, 0u);
    EXPECT_GT(w.usageMapPages, 0u);
    EXPECT_GT(w.inlineUsageMaps, 0u);
    EXPECT_GT(w.inlineLongValues, 0u);
    EXPECT_GT(w.oneRowLongValues, 0u);
    EXPECT_GT(w.chainedLongValues, 0u);
    // More than two pieces per chained value on average, so chains longer than two pieces are
    // exercised.
    EXPECT_GT(w.chainPieces, 2 * w.chainedLongValues);
    EXPECT_GT(w.textModeSwitches, 0u);
    EXPECT_GT(w.deletedRows, 0u);
    EXPECT_GT(w.overflowRows, 0u);
    EXPECT_GE(w.longestDefinitionPages, 3u);
    EXPECT_GT(w.largestTablePages, 100u);

    MnyDatabase db(MnyFile::FromBytes(generated.file, ""));
    // Scans every table so that the read statistics, which accumulate on the file object, have
    // seen every structure the writer counted.
    for (const auto& t : db.tables()) db.Scan(db.Definition(t), [](const std::vector<MnyValue>&) {});
    const MnyReadStats& r = db.file().stats();
    EXPECT_EQ(r.referenceUsageMaps, w.referenceUsageMaps);
    EXPECT_EQ(r.usageMapPages, w.usageMapPages);
    // A moved row's new slot is flagged deleted too, so that scans read it once.
    EXPECT_EQ(r.deletedRows, w.deletedRows + w.overflowRows);
    EXPECT_EQ(r.overflowRows, w.overflowRows);
    EXPECT_EQ(r.chainedLongValues, w.chainedLongValues);
    EXPECT_EQ(r.chainPieces, w.chainPieces);
    EXPECT_EQ(r.oneRowLongValues, w.oneRowLongValues);
    EXPECT_EQ(r.inlineLongValues, w.inlineLongValues);
    // A definition of at least three pages has at least two continuation pages after its first.
    EXPECT_GE(r.tdefContinuationPages, 2u);
    EXPECT_EQ(r.textModeSwitches, w.textModeSwitches);
}
