// 100,000 keys in random order: inserted into a table index, each looked up, then all
// deleted again; once with int32 keys and once with 40-character names whose first 20
// characters are shared (every tie settled on full keys). Pages live in memory, so the
// figures are the tree's own work. SQLite does the same on an in-memory table with an
// index, all in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/btree/BTreeMemoryPageSource.h"
#include "engine/storage/btree/BTreeRecordIndex.h"

using namespace fvd;

namespace {

// 100,000 keys per tree; page item ids use 100 items per page number, so ids run from {0, 0} to
// {999, 99}.
constexpr int kKeys = 100000;
constexpr int32_t kSession = 1;

// Both engines call this with seed 1, so they insert, look up and delete in the same order.
std::vector<int> Shuffled(uint32_t seed) {
    std::vector<int> v(kKeys);
    std::iota(v.begin(), v.end(), 0);
    std::shuffle(v.begin(), v.end(), std::mt19937(seed));
    return v;
}

// Long form: i = 42 gives "Fournisseur principal 000000042", 31 characters plus the terminating
// null, 32 bytes; short form: the int's 4 raw bytes in memory order.
std::string NameOf(int i, bool longNames) {
    char buf[48];
    if (longNames) std::snprintf(buf, sizeof buf, "Fournisseur principal %09d", i);
    else std::memcpy(buf, &i, 4);
    return std::string(buf, longNames ? std::strlen(buf) + 1 : 4);
}

// Hands the index the full key of a record on request, found from its page item id.
struct Records : TFVDIndexRecordSource {
    std::vector<std::vector<uint8_t>> fullKeys;  // by record item number
    bool GetRecordFullKey(int32_t, const TFVDPageItemID& id, const TFVDRecordKeyRef&, uint8_t* out) override {
        // PageNo * 100 + PageItemNo undoes idOf below: {123, 45} maps back to record 12345.
        const auto& k = fullKeys[size_t(id.PageNo) * 100 + id.PageItemNo];
        std::memcpy(out, k.data(), k.size());
        return true;
    }
};

void RunBTree(benchmark::State& state, bool longNames) {
    const auto order = Shuffled(1);
    TFVDIndexKeyColumn col;
    col.FieldName = "Nom";
    col.DataType = longNames ? 3 : 7;
    // 41 bytes leave room for the long names with their null; 4 bytes hold an int32.
    col.MemoryDataSize = longNames ? 41 : 4;
    for (auto _ : state) {
        TFVDBTreeMemoryPageSource pages;
        Records records;
        records.fullKeys.resize(kKeys);
        TFVDBTreeRecordIndex index(pages, records, "Idx", {col}, false, true);
        index.CreateIndex(kSession);
        std::vector<TFVDIndexKey> keys(kKeys);
        for (int i = 0; i < kKeys; ++i) {
            std::string v = NameOf(i, longNames);
            keys[i] = index.MakeKey({{reinterpret_cast<const uint8_t*>(v.data()), v.size(), false}});
            // Full keys are stored for every record before the first insert, so GetRecordFullKey
            // can answer for any id the index holds.
            records.fullKeys[i] = keys[i].Full;
        }
        auto idOf = [](int i) { return TFVDPageItemID{i / 100, uint16_t(i % 100)}; };
        for (int i : order) index.InsertRecord(kSession, keys[i], idOf(i));
        int found = 0;
        for (int i : order) {
            TFVDPageItemID id;
            // Counts a lookup only if it finds the key and returns the id it was inserted with.
            found += index.FindRecord(kSession, keys[i], id) && id == idOf(i);
        }
        if (found != kKeys) state.SkipWithError("a key was not found");
        // Page count at full size, taken before the deletes shrink the tree.
        state.counters["pages"] = double(pages.PageCount());
        for (int i : order) index.DeleteRecord(kSession, keys[i], idOf(i));
        // After every key is deleted exactly one page must remain; more means pages were not
        // freed.
        if (pages.PageCount() != 1) state.SkipWithError("pages left after deleting everything");
    }
    // Three operations per key (insert, find, delete) divided by elapsed time.
    state.counters["ops_per_s"] = benchmark::Counter(3.0 * kKeys, benchmark::Counter::kIsRate);
}

void BM_BTreeInt32(benchmark::State& state) { RunBTree(state, false); }
void BM_BTreeLongNames(benchmark::State& state) { RunBTree(state, true); }

void RunSqlite(benchmark::State& state, bool longNames) {
    const auto order = Shuffled(1);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        // A unique index on a single column, either INTEGER or TEXT, to mirror the tree's
        // one-column key.
        sqlite3_exec(db, longNames ? "CREATE TABLE t(k TEXT)" : "CREATE TABLE t(k INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE UNIQUE INDEX tk ON t(k)", nullptr, nullptr, nullptr);
        // One transaction around all three phases, so commits do not enter the comparison.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *ins, *sel, *del;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?)", -1, &ins, nullptr);
        sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE k = ?", -1, &sel, nullptr);
        sqlite3_prepare_v2(db, "DELETE FROM t WHERE k = ?", -1, &del, nullptr);
        auto bind = [&](sqlite3_stmt* s, int i) {
            if (longNames) {
                std::string v = NameOf(i, true);
                // SQLITE_TRANSIENT because v is destroyed when the lambda returns, before the
                // statement steps.
                sqlite3_bind_text(s, 1, v.c_str(), -1, SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int(s, 1, i);
            }
        };
        for (int i : order) { bind(ins, i); sqlite3_step(ins); sqlite3_reset(ins); }
        int found = 0;
        // A hit is any returned row; unlike the tree side, the rowid is not checked.
        for (int i : order) { bind(sel, i); found += sqlite3_step(sel) == SQLITE_ROW; sqlite3_reset(sel); }
        if (found != kKeys) state.SkipWithError("a key was not found");
        for (int i : order) { bind(del, i); sqlite3_step(del); sqlite3_reset(del); }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(ins);
        sqlite3_finalize(sel);
        sqlite3_finalize(del);
        sqlite3_close(db);
    }
    state.counters["ops_per_s"] = benchmark::Counter(3.0 * kKeys, benchmark::Counter::kIsRate);
}

void BM_SqliteInt32(benchmark::State& state) { RunSqlite(state, false); }
void BM_SqliteLongNames(benchmark::State& state) { RunSqlite(state, true); }

}  // namespace

// One real-time iteration each, since every run does 300,000 operations.
BENCHMARK(BM_BTreeInt32)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInt32)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BTreeLongNames)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteLongNames)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
