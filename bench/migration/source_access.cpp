// How much the source access layer (Jet translation, case-insensitive collation, field lookup by
// name) costs over plain SQLite when a stage walks the transactions: qTRN over 20,000 rows, and
// the one-row lookups EcritRejet and the stages make per transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "data/ExportScript.h"
#include "data/JetQueryTexts.h"
#include "data/JetSql.h"
#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"

namespace {

// kTransactions is both the number of TRN rows written and the item count per iteration; the
// lookup benchmarks wrap htrn with it, so every key they ask for lies in 1..20000.
constexpr int kTransactions = 20000;

// The function-local static runs its lambda on the first call only, so all four benchmarks share
// one file; each calls this before its timed loop, so the build is never timed.
const std::string& ExportPath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "bench_source_access.db").string();
        // Removes a database left by an earlier run before it is rebuilt at the same path.
        std::filesystem::remove(p);
        const std::string rows = p + ".rows.sql";
        {
            FILE* f = std::fopen(rows.c_str(), "w");
            std::fprintf(f, "BEGIN;\nINSERT INTO PAY (hpay, szFull) VALUES (1, 'Boulangerie');\n");
            for (int i = 1; i <= kTransactions; ++i) {
                // Row values for i = 10000: hacct 1 + 10000 % 5 = 1, dt 38000 + 10000 % 700 =
                // 38200 plus .5, amt -(1370000) % 1000000 = -370000, memo 'Achat 10000'.
                std::fprintf(f,
                             "INSERT INTO TRN (htrn, hacct, dt, cs, amt, hcat, frq, mMemo, grftt, lHcrncUser, "
                             "lHpay) VALUES (%d, %d, %d.5, 0, %d, 4, -1, 'Achat %d', 0, 1, 1);\n",
                             i, 1 + i % 5, 38000 + i % 700, -(i * 137) % 1000000, i);
            }
            std::fprintf(f, "CREATE TABLE _export (key TEXT, value TEXT);\nCOMMIT;\n");
            std::fclose(f);
        }
        // The schema script comes before the rows script because the INSERTs need the tables it
        // creates.
        fvd::ConstruitBaseExportee({std::string(FVD_SOURCE_DIR) + "/data/demo/schema.sql", rows}, p);
        std::filesystem::remove(rows);
        return p;
    }();
    return path;
}

void BM_qTRN_SourceQuery(benchmark::State& state) {
    auto db = fvd::SourceDatabase::Open(ExportPath());
    for (auto _ : state) {
        fvd::SourceQuery q(*db, fvd::kQTRN);
        int64_t sum = 0;
        // Each field is fetched by name on every row, which is the per-field lookup cost this
        // benchmark measures against column positions.
        for (q.Open(); !q.Eof(); q.Next()) {
            sum += q.AsAmount("amt") + q.AsInteger("hacct") + static_cast<int64_t>(q.AsDateTime("dt"));
            benchmark::DoNotOptimize(q.AsMemo("mMemo"));
        }
        benchmark::DoNotOptimize(sum);
    }
    // Items are transactions, so the reported rate is rows per second over the 20,000-row walk.
    state.SetItemsProcessed(state.iterations() * kTransactions);
}

void BM_qTRN_PlainSqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(ExportPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The same translated statement is read by position: columns 5, 1, 3 and 9 are read where the
    // SourceQuery version reads amt, hacct, dt and mMemo by name.
    const std::string sql = fvd::TranslateJet(fvd::kQTRN);   // same statement, no collation needed
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // Prepared inside the loop, as the SourceQuery is constructed per iteration, so both sides
        // pay statement preparation each time.
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        int64_t sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_int64(st, 5) + sqlite3_column_int64(st, 1) +
                   static_cast<int64_t>(sqlite3_column_double(st, 3));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 9));
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTransactions);
    sqlite3_close(db);
}

// One parameterised lookup per transaction, as EcritRejet and the stages do.
void BM_Lookup_SourceQuery(benchmark::State& state) {
    auto db = fvd::SourceDatabase::Open(ExportPath());
    int htrn = 0;
    for (auto _ : state) {
        fvd::SourceQuery q(*db, fvd::kQTRNrej);
        // htrn++ % kTransactions cycles the key through 1..20000; iteration 20001 asks for htrn 1
        // again.
        q.SetParam("htrn", 1 + (htrn++ % kTransactions));
        q.Open();
        benchmark::DoNotOptimize(q.AsAmount("amt"));
    }
}

void BM_Lookup_PlainSqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(ExportPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    int htrn = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // A literal statement without Jet translation, so this side pays neither translation nor
        // collation.
        sqlite3_prepare_v2(db, "select * from TRN where htrn=?1", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, 1 + (htrn++ % kTransactions));
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 9));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

BENCHMARK(BM_qTRN_SourceQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_qTRN_PlainSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookup_SourceQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lookup_PlainSqlite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
