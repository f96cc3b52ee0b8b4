// The real Money fixtures read with the row counts and values the format note gives, and damaged copies fail cleanly.
#include "converter/MnyDatabase.h"
#include "converter/MnyError.h"
#include "converter/MnyExporter.h"
#include "converter/mnygen/MnyGenerator.h"
#include "MnyFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>

using namespace fvd;
using namespace fvd::test;

namespace {

// Rows of one table, each as column name -> value.
std::vector<std::map<std::string, MnyValue>> Rows(const MnyDatabase& db, const std::string& table) {
    // A missing table is recorded as a test failure but yields no rows, so the caller's later
    // checks still run and report their own mismatches.
    auto def = db.FindTable(table);
    EXPECT_TRUE(def) << table;
    std::vector<std::map<std::string, MnyValue>> rows;
    if (!def) return rows;
    db.Scan(*def, [&](const std::vector<MnyValue>& values) {
        std::map<std::string, MnyValue> row;
        // Pairs each value with the column at the same index, which relies on Scan delivering
        // values in the definition's column order.
        for (size_t i = 0; i < values.size(); ++i) row[def->columns[i].name] = values[i];
        rows.push_back(row);
    });
    return rows;
}

// Decodes every row only to count them, so a row that fails to decode shows up here as well.
size_t Count(const MnyDatabase& db, const std::string& table) { return Rows(db, table).size(); }

// Reads the whole file as raw bytes; a missing file gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Discards progress, because the damage test cares only whether the export completes or throws.
class NoProgress : public ExportListener {
    void TablesFound(size_t) override {}
    void TableDone(const std::string&, size_t) override {}
};

}  // namespace

// Checks three things for every fixture: the number of user tables, that each table has type 0x4E,
// and that a full scan yields exactly the row count stored in the definition. The single DHD row
// must also name the recorded layout.
TEST(MnyFixtureRead, EveryTableHoldsTheRowCountOfItsDefinition) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    for (const auto& f : kMoneyFixtures) {
        auto db = MnyDatabase::Open(FixturePath(f.file), f.password);
        EXPECT_EQ(db.tables().size(), f.userTables) << f.file;
        for (const auto& t : db.tables()) {
            auto def = db.Definition(t);
            EXPECT_EQ(def.tableType, 0x4E) << f.file << " " << t.name;
            // Scan returns how many rows it delivered, so a page that is skipped or read twice
            // makes this differ from rowCount.
            EXPECT_EQ(db.Scan(def, [](const std::vector<MnyValue>&) {}), def.rowCount) << f.file << " " << t.name;
        }
        auto dhd = Rows(db, "DHD");
        ASSERT_EQ(dhd.size(), 1u) << f.file;
        EXPECT_EQ(MnyLayoutName(dhd[0]["wMagic"].integer), f.layout) << f.file;
    }
}

TEST(MnyFixtureRead, RowCountsAndValuesAgreeWithTheFormatNote) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    struct Counts { const char* file; const char* password; size_t acct, cat, crnc, sec, sp, trn; };
    // Per-file counts for ACCT, CAT, CRNC, SEC, SP and TRN, in the order the struct lists them.
    const Counts counts[] = {{"money2002.mny", "", 3, 109, 57, 86, 60, 60},
                             {"money2004-pwd.mny", "123@abc!", 1, 112, 69, 48, 0, 0},
                             {"sunset01.mny", "", 1, 128, 154, 3, 0, 3}};
    for (const auto& c : counts) {
        auto db = MnyDatabase::Open(FixturePath(c.file), c.password);
        EXPECT_EQ(Count(db, "ACCT"), c.acct) << c.file;
        EXPECT_EQ(Count(db, "CAT"), c.cat) << c.file;
        EXPECT_EQ(Count(db, "CRNC"), c.crnc) << c.file;
        EXPECT_EQ(Count(db, "SEC"), c.sec) << c.file;
        EXPECT_EQ(Count(db, "SP"), c.sp) << c.file;
        EXPECT_EQ(Count(db, "TRN"), c.trn) << c.file;
        // CRNC_EXCHG holds 12 rows in every one of the three files.
        EXPECT_EQ(Count(db, "CRNC_EXCHG"), 12u) << c.file;
    }

    auto db = MnyDatabase::Open(FixturePath("money2002.mny"), "");
    auto dhd = Rows(db, "DHD")[0];
    EXPECT_EQ(dhd["lcid"].integer, 2057);
    EXPECT_EQ(dhd["hcrncDef"].integer, 18);
    // Each transaction's amount is its price times its quantity, to the cent.
    std::map<int64_t, std::map<std::string, MnyValue>> inv;
    for (auto& r : Rows(db, "TRN_INV")) inv[r["htrn"].integer] = r;
    auto trn = Rows(db, "TRN");
    ASSERT_EQ(trn.size(), 60u);
    for (auto& t : trn) {
        // at() throws when a TRN row has no matching TRN_INV row, which fails the test instead of
        // inserting an empty row.
        auto& i = inv.at(t["htrn"].integer);
        // amt is an integer in ten-thousandths, and the tolerance of 100 is one cent. A price of
        // 12.5 and a quantity of 4 give 500000, so amt must lie between 499900 and 500100.
        EXPECT_NEAR(static_cast<double>(t["amt"].integer), i["dPrice"].real * i["qty"].real * 10000, 100)
            << t["htrn"].integer;
        EXPECT_GT(t["dt"].real, 36000);  // an OLE date after 1998
        EXPECT_LT(t["dt"].real, 2958466);
    }
    // Compressed memos appear in SEC of this layout.
    bool compressedSeen = false;
    for (auto& s : Rows(db, "SEC"))
        compressedSeen |= !s["mUIDType"].isNull() && s["mUIDType"].text == "TICKER";
    EXPECT_TRUE(compressedSeen);

    auto sunset = MnyDatabase::Open(FixturePath("sunset01.mny"), "");
    auto acct = Rows(sunset, "ACCT")[0];
    EXPECT_DOUBLE_EQ(acct["dtOpen"].real, 2958524.0);  // Money's "no date"
    // A GUID exported as text, with 32 hex digits, four dashes and two braces, is 38 characters
    // long.
    EXPECT_EQ(acct["sguid"].text.size(), 38u);
    EXPECT_EQ(acct["fClosed"].integer, 0);
    EXPECT_EQ(Rows(sunset, "DHD")[0]["lcid"].integer, 1033);
}

// Letter case is ignored, but a dropped or added character, including a trailing space, is
// refused. A file without a password opens only with the empty one.
TEST(MnyFixtureRead, PasswordIsCheckedWithoutRegardToCase) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    struct Case { const char* file; const char* password; bool opens; };
    const Case cases[] = {
        {"money2004-pwd.mny", "123@abc!", true}, {"money2004-pwd.mny", "123@ABC!", true},
        {"money2004-pwd.mny", "", false},        {"money2004-pwd.mny", "123@abc", false},
        {"money2004-pwd.mny", "123@abc! ", false},
        {"money2002.mny", "x", false},  // no check bytes: caught on the catalogue page
        {"sunset01.mny", "x", false},   {"sunset01.mny", "", true},
    };
    for (const auto& c : cases) {
        try {
            // Only MnyFile::Open is called, so the password is judged before any table is read.
            MnyFile::Open(FixturePath(c.file), c.password);
            EXPECT_TRUE(c.opens) << c.file << " opened with '" << c.password << "'";
        } catch (const MnyError& e) {
            EXPECT_FALSE(c.opens) << c.file << " '" << c.password << "': " << e.what();
            // Every refusal must report the WrongPassword kind, not some other kind of damage.
            EXPECT_EQ(e.kind(), MnyError::Kind::WrongPassword) << c.file << " '" << c.password << "'";
        }
    }
}

// Damaged copies of `original`, made here: each must export completely or fail with MnyError,
// never crash, hang or leave a file at the export path. Returns how many failed; counts the copies.
static int ExportDamagedCopies(const std::string& name, const std::vector<uint8_t>& original, const std::string& password,
                        std::mt19937& random, int& variants) {
    // Builds 24 copies of one original: 7 truncations, 5 zeroed half-open byte ranges, and 12
    // copies with random bytes overwritten.
    TempDir dir;
    int failures = 0;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> copies;
    for (size_t size : {size_t{0}, size_t{100}, size_t{4096}, size_t{15 * 4096}, original.size() / 2,
                        original.size() - 4096, original.size() - 1})
        copies.push_back({"truncated to " + std::to_string(size),
                          std::vector<uint8_t>(original.begin(), original.begin() + size)});
    struct Range { size_t from, to; };
    for (Range r : {Range{0x18, 0x98}, Range{4096, 15 * 4096}, Range{2 * 4096, 3 * 4096},
                    Range{15 * 4096, 60 * 4096}, Range{original.size() / 2, original.size()}}) {
        auto copy = original;
        std::fill(copy.begin() + r.from, copy.begin() + r.to, 0);
        copies.push_back({"zeroed " + std::to_string(r.from) + ".." + std::to_string(r.to), copy});
    }
    for (int i = 0; i < 12; ++i) {
        auto copy = original;
        // Mostly the catalogue and table pages near the start, where the structures are.
        size_t span = (i % 2 ? copy.size() : std::min(copy.size(), size_t{120 * 4096}));
        for (int k = 0; k < 40; ++k) copy[random() % span] = static_cast<uint8_t>(random());
        copies.push_back({"random bytes #" + std::to_string(i), copy});
    }
    // Every copy is written to the same source path. After each successful export the target is
    // removed, so the next copy starts with no output file.
    for (const auto& [what, bytes] : copies) {
        std::string source = dir / "copy.mny", target = dir / "out.db";
        WriteFile(source, bytes);
        ++variants;
        try {
            auto db = MnyDatabase::Open(source, password);
            NoProgress progress;
            ExportMnyDatabase(db, target, "copy.mny", progress);
            std::filesystem::remove(target);
        } catch (const MnyError& e) {
            ++failures;
            EXPECT_FALSE(std::string(e.what()).empty());
            EXPECT_FALSE(std::filesystem::exists(target)) << name << " " << what;
        }
    }
    // Only copy.mny may remain; any other entry is something the exporter left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "temporary files left";
    return failures;
}

TEST(MnyFixtureRead, DamagedCopiesFailCleanly) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    // A fixed seed makes the random copies the same on every run.
    std::mt19937 random(20261212);
    int failures = 0, variants = 0;
    for (const auto& f : kMoneyFixtures)
        failures += ExportDamagedCopies(f.file, ReadFile(FixturePath(f.file)), f.password, random, variants);
    // Truncations and zeroed catalogue pages at least must be refused.
    EXPECT_GE(failures, 3 * 9) << "of " << variants;
}

// The same damage on a generated file of several megabytes, whose tables spread over
// reference usage maps, chained long values and moved rows.
TEST(MnyFixtureRead, DamagedCopiesOfALargeGeneratedFileFailCleanly) {
    // Seed 21 and 14000 transactions give a file large enough that every fixed offset and range
    // above lies inside it.
    mnygen::MnyGenOptions options{{21, 14000, mnygen::MnyLayout::Money2004}, "Mot2Passe"};
    std::vector<uint8_t> original = mnygen::GenerateMnyFile(options).file;
    // 3 MiB is 3145728 bytes, beyond both the 60-page zeroed range and the 120-page random span.
    ASSERT_GT(original.size(), 3u * 1024 * 1024);
    std::mt19937 random(20261213);
    int variants = 0;
    // At least 9 of this file's 24 copies must be refused.
    EXPECT_GE(ExportDamagedCopies("generated", original, options.password, random, variants), 9) << "of " << variants;
}
