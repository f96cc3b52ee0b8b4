// Export of a real Money file (all tables) into SQLite, against a reference: SQLite itself
// reading back every row of the export it wrote. Peak resident memory is reported as a
// counter (kilobytes) after the runs.
#include "converter/MnyDatabase.h"
#include "converter/MnyExporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The fixture path is built from FVD_SHARED_DIR, which must be defined when compiling.
const std::string kSource = std::string(FVD_SHARED_DIR) + "/fixtures/sunset01.mny";

// Discards the exporter's progress callbacks, so nothing is printed while timing.
class Quiet : public fvd::ExportListener {
    void TablesFound(size_t) override {}
    void TableDone(const std::string&, size_t) override {}
};

std::string Target() { return (std::filesystem::temp_directory_path() / "bench_mnyexport.db").string(); }

// ru_maxrss is the peak of the whole process so far, in kilobytes on Linux. Read after the runs,
// it covers all of them, not a single one.
double PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

void BM_ExportSunset01(benchmark::State& state) {
    // Without the fixture, the benchmark reports an error and does not run.
    if (!std::filesystem::exists(kSource)) {
        state.SkipWithError("sunset01.mny not found");
        return;
    }
    for (auto _ : state) {
        auto db = fvd::MnyDatabase::Open(kSource, "");
        Quiet quiet;
        // Every run writes the same target path, which BM_SqliteReadsExport later reads.
        auto summary = fvd::ExportMnyDatabase(db, Target(), "sunset01.mny", quiet);
        benchmark::DoNotOptimize(summary.tables);
    }
    state.counters["peak_rss_kb"] = PeakRssKb();
}
BENCHMARK(BM_ExportSunset01)->Unit(benchmark::kMillisecond);

void BM_ReadSunset01(benchmark::State& state) {
    if (!std::filesystem::exists(kSource)) {
        state.SkipWithError("sunset01.mny not found");
        return;
    }
    for (auto _ : state) {
        auto db = fvd::MnyDatabase::Open(kSource, "");
        size_t rows = 0;
        // Scan returns the row count of each table. The empty callback limits the cost to reading
        // and decoding the rows.
        for (const auto& t : db.tables()) rows += db.Scan(db.Definition(t), [](const std::vector<fvd::MnyValue>&) {});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ReadSunset01)->Unit(benchmark::kMillisecond);

// Reference: SQLite reading every row of every table of the export.
void BM_SqliteReadsExport(benchmark::State& state) {
    // Reads the file BM_ExportSunset01 leaves behind, so it must run after that benchmark, as the
    // registration order arranges.
    if (!std::filesystem::exists(Target())) {
        state.SkipWithError("run BM_ExportSunset01 first");
        return;
    }
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(Target().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* tables = nullptr;
        // sqlite_master lists the export's tables, one row per table.
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &tables, nullptr);
        size_t cells = 0;
        while (sqlite3_step(tables) == SQLITE_ROW) {
            // The name is put in double quotes, so a table name that is a keyword or contains
            // spaces still parses.
            std::string sql = "SELECT * FROM \"" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0))) + "\"";
            sqlite3_stmt* rows = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &rows, nullptr);
            // Summing every column's byte size makes SQLite produce each value, instead of only
            // stepping over the rows.
            while (sqlite3_step(rows) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(rows); ++i) cells += sqlite3_column_bytes(rows, i);
            sqlite3_finalize(rows);
        }
        sqlite3_finalize(tables);
        sqlite3_close(db);
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_SqliteReadsExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
