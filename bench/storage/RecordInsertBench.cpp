// 100,000 fixed-size rows inserted one by one with a commit after each (record pages, the
// record page index and two ordered indexes: a unique int32 code and a double amount),
// then read back in physical order; the same work on SQLite with one INSERT per
// transaction and synchronous=OFF.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/storage/btree/BTree.h"
#include "engine/storage/btree/BTreePageManagerSource.h"
#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/records/DiskRecordManager.h"
#include "engine/storage/btree/RecordPageIndexDirectory.h"

using namespace fvd;

namespace {

// Row count shared by both benchmarks and their read-back checks.
constexpr int kRows = 100000;
constexpr int32_t kSession = 1;

std::string ScratchFile(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// Spreads amounts over 0.00..999.99 in a scattered order; i=3 gives 23757, that is 237.57. At most
// 99999*7919 stays below the int32 limit.
double AmountOf(int i) { return double((i * 7919) % 100000) / 100.0; }

// Builds a fresh database each iteration and inserts kRows rows with a commit after each. It then
// scans the rows back and compares the count.
void BM_DossierInsertCommitEach(benchmark::State& state) {
    const std::string file = ScratchFile("bench_storage.fvd");
    // Code int32, Libelle varchar(40), Mt double, Dt date: 1 + 4 + 41 + 8 + 4 = 58 bytes.
    RecordLayout layout{{{bftSignedInt32}, {bftVarchar, 40}, {bftDouble}, {bftDate}}};
    for (auto _ : state) {
        TFVDDiskPageManager pm;
        pm.CreateAndOpenDatabase(file, "");
        TFVDDiskRecordManager rm(&pm, 1, RecordPageIndexFactory(pm));
        rm.Init(layout);
        // The record page index exists before the first AddRecord, and both ordered indexes get
        // their roots before the setup commit.
        rm.CreateRecordPageIndex(kSession);

        TFVDBTreePageManagerSource pages(pm);
        // Keys read their fields at the record's in-memory offsets, so the same offsets fill the
        // row buffer.
        const uint32_t codeOff = uint32_t(layout.Field(0).MemoryOffset);
        const uint32_t mtOff = uint32_t(layout.Field(2).MemoryOffset);
        TFVDRecordKeyRef codeKey({{"Code", 0, bftSignedInt32, 4, codeOff}});
        TFVDRecordKeyRef mtKey({{"Mt", 2, bftDouble, 8, mtOff}});
        TFVDBTree codeIndex(pages, codeKey, TFVDBTree::InitAsRoot(pages, kSession, codeKey));
        TFVDBTree mtIndex(pages, mtKey, TFVDBTree::InitAsRoot(pages, kSession, mtKey));
        pm.ApplyChanges(kSession);

        std::vector<uint8_t> rec(size_t(layout.MemoryRecordSize()), 0);
        // Key buffers are sized from each key's short key size and reused for every row.
        std::vector<uint8_t> k1(codeKey.FShortKeySize), k2(mtKey.FShortKeySize);
        for (int i = 0; i < kRows; ++i) {
            // Code equals i, so the unique code index always receives new ascending values.
            std::memcpy(rec.data() + codeOff, &i, 4);
            // A limit of 41 is the varchar(40) field plus its terminator, so "Ligne 99999" fits
            // easily.
            std::snprintf(reinterpret_cast<char*>(rec.data() + layout.Field(1).MemoryOffset), 41, "Ligne %d", i);
            double mt = AmountOf(i);
            std::memcpy(rec.data() + mtOff, &mt, 8);
            // Dates cycle through 3000 consecutive day values starting at 40000.
            int32_t dt = EncodeDate(40000 + i % 3000);
            std::memcpy(rec.data() + layout.Field(3).MemoryOffset, &dt, 4);
            TFVDPageItemID id;
            if (!rm.AddRecord(kSession, rec.data(), id)) {
                state.SkipWithError(rm.LastError().c_str());
                return;
            }
            uint8_t ref[6];
            // The stored 6-byte record id is what both index entries point at.
            id.Store(ref);
            codeKey.BuildShortKey({{rec.data() + codeOff, 4, false}}, k1.data());
            mtKey.BuildShortKey({{rec.data() + mtOff, 8, false}}, k2.data());
            codeIndex.InsertLeafEntry(kSession, {k1.data(), nullptr, ref, 0});
            mtIndex.InsertLeafEntry(kSession, {k2.data(), nullptr, ref, 0});
            // One commit per row covers the record and both index inserts together.
            pm.ApplyChanges(kSession);
        }

        // Read back in physical order.
        int64_t seen = 0;
        double sum = 0;
        // The first call starts at the first position, and each next call fills rec until the
        // result is no longer grrOK.
        TFVDNavigationInfo nav;
        nav.FirstPosition = true;
        nav.GetRecordMode = grmNext;
        nav.RecordBuffer = rec.data();
        for (rm.GetRecordBuffer(kSession, nav); nav.GetRecordResult == grrOK; rm.GetRecordBuffer(kSession, nav)) {
            double mt;
            std::memcpy(&mt, rec.data() + mtOff, 8);
            sum += mt;
            ++seen;
        }
        if (seen != kRows) state.SkipWithError("read back fewer rows than inserted");
        benchmark::DoNotOptimize(sum);
        // Measured before CloseDatabase, so it is the size of the open file.
        state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
        pm.CloseDatabase();
    }
    // A rate counter divides kRows by the elapsed time, giving rows per second.
    state.counters["rows_per_s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsRate);
    std::filesystem::remove(file);
}

// Reports an SQLite error on stderr and carries on; the benchmark only checks the final row count.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "?");
        sqlite3_free(err);
    }
}

void BM_SqliteInsertCommitEach(benchmark::State& state) {
    const std::string file = ScratchFile("bench_storage.sqlite");
    for (auto _ : state) {
        // Removes any file left over, so each run starts from an empty database.
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        Exec(db, "PRAGMA synchronous=OFF");
        Exec(db, "CREATE TABLE Ecri(Code INTEGER NOT NULL, Libelle VARCHAR(40), Mt DOUBLE, Dt INTEGER)");
        Exec(db, "CREATE UNIQUE INDEX EcriCode ON Ecri(Code)");
        Exec(db, "CREATE INDEX EcriMt ON Ecri(Mt)");
        sqlite3_stmt* ins = nullptr;
        // Prepared once and reset after each step, so only the binding and execution are repeated
        // per row.
        sqlite3_prepare_v2(db, "INSERT INTO Ecri VALUES(?,?,?,?)", -1, &ins, nullptr);
        char text[41];
        for (int i = 0; i < kRows; ++i) {
            // Each row gets its own BEGIN and COMMIT to mirror the commit per row above.
            Exec(db, "BEGIN");
            std::snprintf(text, sizeof text, "Ligne %d", i);
            sqlite3_bind_int(ins, 1, i);
            // SQLITE_STATIC is enough because text stays unchanged until sqlite3_step has run.
            sqlite3_bind_text(ins, 2, text, -1, SQLITE_STATIC);
            sqlite3_bind_double(ins, 3, AmountOf(i));
            sqlite3_bind_int(ins, 4, EncodeDate(40000 + i % 3000));
            sqlite3_step(ins);
            sqlite3_reset(ins);
            Exec(db, "COMMIT");
        }
        sqlite3_finalize(ins);
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(db, "SELECT Code, Libelle, Mt, Dt FROM Ecri", -1, &sel, nullptr);
        int64_t seen = 0;
        double sum = 0;
        while (sqlite3_step(sel) == SQLITE_ROW) {
            sum += sqlite3_column_double(sel, 2);
            ++seen;
        }
        sqlite3_finalize(sel);
        if (seen != kRows) state.SkipWithError("read back fewer rows than inserted");
        benchmark::DoNotOptimize(sum);
        sqlite3_close(db);
        // Taken after sqlite3_close, so all pages are in the file.
        state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsRate);
    std::filesystem::remove(file);
}

}  // namespace

// A single timed iteration in wall-clock milliseconds, since each run already inserts 100,000
// rows.
BENCHMARK(BM_DossierInsertCommitEach)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsertCommitEach)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
