// A table shaped like the dossier's exchange rates (two currencies and a date as primary key,
// a rate), 20 currency pairs x 1,000 dates = 20,000 rows in a dossier file: posting every
// row through a cursor (each post written to the file before it returns), 1,000 key searches
// on the three-field key, and counting a filtered view of one pair. SQLite does the same in a
// file with one transaction per row (synchronous off, as the engine does not flush either).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/access/cursors/LocalCursor.h"
#include "engine/storage/tables/DiskDatabaseData.h"

using namespace fvd;

namespace {

// These two counts also set the answers checked below: every key search must hit, and the filter
// on one pair must count exactly kDates rows.
constexpr int kPairs = 20;
constexpr int kDates = 1000;

// The process id in the name keeps two bench processes running at once from sharing a file.
std::string Scratch(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()))).string();
}

// Turns day offsets 0 to 999 into distinct dates above a fixed base.
TFVDVariant DateOf(int day) {
    TFVDVariant v(bftDate);
    v.SetAsTDate(38000 + day);
    return v;
}

// Builds a three-letter code: the first letter cycles with i % 26, the second with i / 26, and the
// third is always X. For the 20 pairs used, i < 26, so the codes run from AAX (0) to TAX (19), all
// distinct.
std::string Currency(int i) { return std::string{char('A' + i % 26), char('A' + i / 26 % 26), 'X'}; }

TFVDFieldDef Field(const std::string& name, TFVDAdvancedFieldType a, TFVDBaseFieldType b, int32_t size = 0) {
    TFVDFieldDef f;
    f.Name = name;
    f.AdvancedFieldType = a;
    f.BaseFieldType = b;
    f.FieldSize = size;
    return f;
}

// The primary key is both currencies and then the date. Being unique, it holds one row per triple.
void CreateRates(TFVDDiskDatabaseData& db) {
    TFVDIndexDef pk;
    pk.Name = "idxPrimaryKey";
    pk.Primary = pk.Unique = true;
    for (const char* f : {"Devise1", "Devise2", "Dtcours"}) pk.Columns.push_back({f, false, false, 20});
    db.CreateTable("Changedv",
                   {Field("Devise1", aftString, bftVarchar, 3), Field("Devise2", aftString, bftVarchar, 3),
                    Field("Dtcours", aftDate, bftDate), Field("Taux", aftDouble, bftDouble)},
                   {pk});
}

// Rows go out date by date, and pair by pair within a date. Because the key sorts on Devise1
// first, consecutive posts land about 1000 rows apart in key order.
void FillRates(TFVDLocalCursor& c) {
    auto buf = c.AllocateRecordBuffer();
    for (int date = 0; date < kDates; ++date)
        for (int p = 0; p < kPairs; ++p) {
            c.InternalInitRecord(buf.data(), true);
            c.SetFieldValue(buf.data(), 0, TFVDVariant::Ansi(Currency(p)));
            c.SetFieldValue(buf.data(), 1, TFVDVariant::Ansi("EUR"));
            c.SetFieldValue(buf.data(), 2, DateOf(date));
            // For example, pair 2 on date 500 gives a rate of 1 + 2 + 0.05 = 3.05.
            c.SetFieldValue(buf.data(), 3, TFVDVariant::Double(1 + p + date / 1e4));
            // A failed post aborts the process, since every later check would then be wrong.
            if (c.InternalPost(buf.data(), true) != crOK) std::abort();
        }
}

// Each iteration creates the file again and refills it. Iterations(1) at registration makes it run
// once.
void BM_EnginePostRows(benchmark::State& state) {
    const std::string file = Scratch("bench_cursor_post") + ".fvd";
    for (auto _ : state) {
        TFVDDiskDatabaseData db;
        db.CreateDatabase(file);
        CreateRates(db);
        TFVDLocalCursor c(db, "Changedv");
        c.OpenTable();
        FillRates(c);
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * kPairs * kDates);
}

void BM_EngineFindKeyAndFilter(benchmark::State& state) {
    const std::string file = Scratch("bench_cursor_find") + ".fvd";
    TFVDDiskDatabaseData db;
    db.CreateDatabase(file);
    CreateRates(db);
    TFVDLocalCursor c(db, "Changedv");
    c.OpenTable();
    FillRates(c);
    // The key searches go through the primary index, chosen after the fill.
    c.SetIndexName("idxPrimaryKey");
    for (auto _ : state) {
        int found = 0;
        // 7 shares no factor with 1000, so i * 7 % 1000 visits 1000 distinct dates while i % 20
        // cycles over the pairs. Every triple searched was posted: for example, i = 143 searches
        // pair 3 on date 1.
        for (int i = 0; i < 1000; ++i)
            found += c.FindKey({TFVDVariant::Ansi(Currency(i % kPairs)), TFVDVariant::Ansi("EUR"),
                                DateOf(i * 7 % kDates)});
        // Filters on pair 3 (DAX) against EUR. Since every pair was filled for every date, the
        // filter must keep exactly kDates rows.
        c.ActivateFilters("Devise1 = '" + Currency(3) + "' and Devise2 = 'EUR'");
        // A wrong count aborts, rather than reporting a time for a wrong answer.
        if (found != 1000 || c.GetRecordCount() != kDates) std::abort();
        // Filters are switched off before the next iteration's key searches.
        c.DeactivateFilters();
    }
    std::filesystem::remove(file);
}

// Any failing statement aborts the benchmark.
void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

void FillSqlite(sqlite3* db) {
    // synchronous=OFF matches the engine, which does not flush after a post. Without BEGIN, each
    // INSERT commits on its own.
    Exec(db, "PRAGMA synchronous=OFF");
    Exec(db, "CREATE TABLE Changedv(Devise1 TEXT, Devise2 TEXT, Dtcours INTEGER, Taux REAL, "
             "PRIMARY KEY(Devise1, Devise2, Dtcours))");
    sqlite3_stmt* ins;
    sqlite3_prepare_v2(db, "INSERT INTO Changedv VALUES(?,?,?,?)", -1, &ins, nullptr);
    for (int date = 0; date < kDates; ++date)
        for (int p = 0; p < kPairs; ++p) {
            const std::string cur = Currency(p);
            sqlite3_bind_text(ins, 1, cur.c_str(), -1, SQLITE_TRANSIENT);
            // SQLITE_STATIC is enough for a string literal. cur needs TRANSIENT because it goes
            // out of scope after each row.
            sqlite3_bind_text(ins, 2, "EUR", -1, SQLITE_STATIC);
            sqlite3_bind_int(ins, 3, 38000 + date);
            sqlite3_bind_double(ins, 4, 1 + p + date / 1e4);
            if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
            sqlite3_reset(ins);
        }
    sqlite3_finalize(ins);
}

void BM_SqlitePostRows(benchmark::State& state) {
    const std::string file = Scratch("bench_cursor_post") + ".sqlite";
    for (auto _ : state) {
        // Removing the file first makes each run create the table in an empty database.
        std::filesystem::remove(file);
        sqlite3* db;
        sqlite3_open(file.c_str(), &db);
        FillSqlite(db);
        sqlite3_close(db);
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * kPairs * kDates);
}

void BM_SqliteFindKeyAndFilter(benchmark::State& state) {
    const std::string file = Scratch("bench_cursor_find") + ".sqlite";
    std::filesystem::remove(file);
    sqlite3* db;
    sqlite3_open(file.c_str(), &db);
    FillSqlite(db);
    sqlite3_stmt *find, *count;
    // find matches all three primary key columns. count fixes Devise1, the first key column, and
    // Devise2.
    sqlite3_prepare_v2(db, "SELECT Taux FROM Changedv WHERE Devise1=? AND Devise2=? AND Dtcours=?", -1, &find, nullptr);
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Changedv WHERE Devise1=? AND Devise2='EUR'", -1, &count, nullptr);
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < 1000; ++i) {
            const std::string cur = Currency(i % kPairs);
            sqlite3_bind_text(find, 1, cur.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(find, 2, "EUR", -1, SQLITE_STATIC);
            sqlite3_bind_int(find, 3, 38000 + i * 7 % kDates);
            found += sqlite3_step(find) == SQLITE_ROW;
            sqlite3_reset(find);
        }
        const std::string cur = Currency(3);
        sqlite3_bind_text(count, 1, cur.c_str(), -1, SQLITE_TRANSIENT);
        // COUNT(*) returns a single row, so one step yields the count read below.
        sqlite3_step(count);
        if (found != 1000 || sqlite3_column_int(count, 0) != kDates) std::abort();
        sqlite3_reset(count);
    }
    sqlite3_finalize(find);
    sqlite3_finalize(count);
    sqlite3_close(db);
    std::filesystem::remove(file);
}

}  // namespace

// The posting benchmarks run once each, since each run writes 20,000 rows to a file. The library
// picks the iteration count for the searches.
BENCHMARK(BM_EnginePostRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqlitePostRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EngineFindKeyAndFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteFindKeyAndFilter)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
