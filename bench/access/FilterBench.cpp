// The exchange-rate filter "Devise1 = 'USD' and Devise2 = 'EUR'" over a million records
// held in memory, against SQLite answering the same condition over the same rows.
#include "engine/access/expressions/Expression.h"
#include "engine/access/values/FieldSource.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Both benchmarks scan this many records per iteration and report it as their item count.
constexpr int kRecords = 1000000;

struct Rate {
    std::string Devise1, Devise2;  // empty: null
};

// Built once on first call and shared by both benchmarks, so both see the same rows. The fixed
// seed 42 also makes them the same on every run.
const std::vector<Rate>& Rates() {
    static const std::vector<Rate> rates = [] {
        // Eight codes are picked uniformly. "" stands for null, and "usd" differs from 'USD' only
        // in case.
        const char* codes[] = {"EUR", "USD", "GBP", "CHF", "JPY", "CAD", "", "usd"};
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> pick(0, 7);
        std::vector<Rate> v(kRecords);
        for (auto& r : v) r = {codes[pick(rng)], codes[pick(rng)]};
        return v;
    }();
    return rates;
}

// The current record of the in-memory table, as the evaluator reads it.
class RateCursor : public fvd::TFVDFieldSource {
public:
    // Index of the record the evaluator reads. BM_EngineFilter moves it before each GetResult.
    size_t Current = 0;
    // Only the names Devise1 and Devise2 resolve, to positions 0 and 1. Any other name gives
    // kFieldNotFound.
    int FindField(const std::string&, const std::string& name) const override {
        if (fvd::SameName(name, "Devise1")) return 0;
        if (fvd::SameName(name, "Devise2")) return 1;
        return kFieldNotFound;
    }
    fvd::TFVDBaseFieldType FieldType(int) const override { return fvd::bftVarchar; }
    void GetFieldValue(int field, fvd::TFVDVariant& value) const override {
        const std::string& s = field == 0 ? Rates()[Current].Devise1 : Rates()[Current].Devise2;
        // The size passed counts the terminating zero byte, for example 4 for "EUR".
        if (s.empty()) value.SetNull(fvd::bftVarchar);
        else value.SetData(s.c_str(), s.size() + 1, fvd::bftVarchar);
    }
};

void BM_EngineFilter(benchmark::State& state) {
    RateCursor cursor;
    fvd::TFVDExpression filter;
    // Parsed once against the cursor, so field names are resolved before timing. Each GetResult
    // then only reads values.
    filter.ParseForFilter(&cursor, "Devise1 = 'USD' and Devise2 = 'EUR'", true, false);
    int64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        // Adding GetResult for every record counts the matching ones.
        for (cursor.Current = 0; cursor.Current < Rates().size(); ++cursor.Current) matches += filter.GetResult();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_SqliteFilter(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE Taux (Devise1 TEXT, Devise2 TEXT)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Taux VALUES (?, ?)", -1, &insert, nullptr);
    // Empty codes are bound as NULL, matching how the cursor reports them. SQLITE_STATIC is enough
    // because the static vector outlives every step.
    for (const Rate& r : Rates()) {
        if (r.Devise1.empty()) sqlite3_bind_null(insert, 1);
        else sqlite3_bind_text(insert, 1, r.Devise1.c_str(), -1, SQLITE_STATIC);
        if (r.Devise2.empty()) sqlite3_bind_null(insert, 2);
        else sqlite3_bind_text(insert, 2, r.Devise2.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* query = nullptr;
    // There is no index on Taux, so SQLite scans every row. count(*) returns one row, read below.
    sqlite3_prepare_v2(db, "SELECT count(*) FROM Taux WHERE Devise1 = 'USD' AND Devise2 = 'EUR'", -1, &query, nullptr);
    int64_t matches = 0;
    for (auto _ : state) {
        sqlite3_step(query);
        matches = sqlite3_column_int64(query, 0);
        sqlite3_reset(query);
        benchmark::DoNotOptimize(matches);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    state.counters["matches"] = double(matches);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

BENCHMARK(BM_EngineFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteFilter)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
