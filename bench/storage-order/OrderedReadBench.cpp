// 100,000 fixed-size rows (an Integer code, a 20-character label, a Float, a Date) inserted one
// by one into a disk table with a unique index on the code and an index on the label, each
// insert committed by the table data; then every row read back in label order by walking the
// label index. The same work on SQLite (one INSERT per transaction, synchronous=OFF, the same
// two indexes, SELECT ... ORDER BY the label). Inserts and the ordered read are timed apart:
// the read benchmarks build their file first, outside the timing.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "engine/storage/btree/BTreeRecordIndex.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tables/DiskTableData.h"
#include "engine/storage/records/RecordLayout.h"

using namespace fvd;

namespace {

// Also the modulus of Scrambled and AmountOf below.
constexpr int kRows = 100000;
// The database's own session id, used for the index walk.
constexpr int32_t kSession = TFVDDiskDatabaseData::kSessionID;
enum Field { fCode, fLabel, fAmount, fDate, kFieldCount };

std::string ScratchFile(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// A permutation of 0..kRows-1 (7919 is prime to 100000), so label order is not insert order.
int Scrambled(int i) { return int((int64_t(i) * 7919) % kRows); }
// Amounts from 0.00 to 999.99: i = 13 gives 102947 % 100000 = 2947, so 29.47; i * 7919 stays below
// 2^31 for every i under kRows.
double AmountOf(int i) { return double((i * 7919) % 100000) / 100.0; }
// Dates cycle through 3000 consecutive day numbers, 733594 to 736593.
int32_t DateOf(int i) { return 693594 + 40000 + i % 3000; }
// Exactly 20 characters: "Libelle " + 12 digits.
void LabelOf(int i, char (&out)[21]) { std::snprintf(out, sizeof out, "Libelle %012d", Scrambled(i)); }

// Size defaults to 0 for fixed-size types; only the label passes 20.
TFVDFieldDef FieldDef(const std::string& name, TFVDAdvancedFieldType type, TFVDBaseFieldType base, int32_t size = 0) {
    TFVDFieldDef f;
    f.Name = name;
    f.AdvancedFieldType = type;
    f.BaseFieldType = base;
    f.FieldSize = size;
    return f;
}

// The order must match the Field enum, since Layout::At indexes F by it.
std::vector<TFVDFieldDef> Fields() {
    return {FieldDef("Code", aftInteger, bftSignedInt32), FieldDef("Libelle", aftString, bftVarchar, 20),
            FieldDef("Mt", aftDouble, bftDouble), FieldDef("Dt", aftDate, bftDate)};
}

// Primary follows unique, so the unique code index is also the primary index and the label index
// is neither.
TFVDIndexDef IndexDef(const std::string& name, const std::string& field, bool unique) {
    TFVDIndexDef d;
    d.Name = name;
    d.Primary = unique;
    d.Unique = unique;
    d.Columns.push_back({field, false, false, 20});
    return d;
}

// In-memory record layout of Fields(): null bits first, then each field at its offset.
struct Layout {
    std::vector<TFVDFieldDef> F = Fields();
    size_t size = 0;
    Layout() {
        // Must run before size is computed, since the loop below reads the offsets it leaves in F.
        RecalcFieldOffsets(F);
        // Starts at the null-bit bytes: 4 fields need (4 + 7) / 8 = 1 byte; then grows to the
        // furthest field end.
        size = (F.size() + 7) / 8;
        for (auto& f : F) size = std::max(size, size_t(f.MemoryOffset + f.MemoryDataSize));
    }
    uint8_t* At(std::vector<uint8_t>& r, Field f) const { return r.data() + F[size_t(f)].MemoryOffset; }
    void Fill(std::vector<uint8_t>& r, int i) const {
        // Zeroing first clears the null bits and any bytes the previous row left in the reused
        // buffer.
        std::fill(r.begin(), r.end(), uint8_t(0));
        int32_t code = i;
        std::memcpy(At(r, fCode), &code, 4);
        char label[21];
        LabelOf(i, label);
        // Copies exactly 20 characters without the terminator, filling the 20-byte field.
        std::memcpy(At(r, fLabel), label, 20);
        double mt = AmountOf(i);
        std::memcpy(At(r, fAmount), &mt, 8);
        int32_t dt = DateOf(i);
        std::memcpy(At(r, fDate), &dt, 4);
        // Marks all four fields as not null, so every row carries every value.
        for (int f = 0; f < kFieldCount; ++f) RecordLayout::SetNull(r.data(), f, false);
    }
};

// Creates the dossier file and inserts every row; false with `error` set on a refused insert.
bool BuildDossier(const std::string& file, std::string& error, bool journal = true) {
    Layout layout;
    TFVDDiskDatabaseData db;
    db.SetRollbackJournal(journal);
    db.CreateDatabase(file);
    // Code gets the unique primary index, Libelle the plain index the read benchmark walks.
    db.CreateTable("Ecri", layout.F, {IndexDef("idxPrimaryKey", "Code", true), IndexDef("I_Lib", "Libelle", false)});
    TFVDTableData& t = db.OpenTableData("Ecri");
    std::vector<uint8_t> rec(layout.size);
    for (int i = 0; i < kRows; ++i) {
        layout.Fill(rec, i);
        TFVDPageItemID id;
        // A refused insert stops the build and names the row in error.
        if (!t.InsertRecord(rec.data(), id)) {
            error = "insert refused at row " + std::to_string(i);
            return false;
        }
    }
    db.CloseTableData(t);
    db.CloseDatabase();
    return true;
}

// Argument 1: with the rollback journal (the default); 0: without, for reference.
void BM_DossierInsertCommitEach(benchmark::State& state) {
    const std::string file = ScratchFile("bench_storage_order.fvd");
    for (auto _ : state) {
        std::string error;
        // range(0) is 0 for no rollback journal, 1 with it.
        if (!BuildDossier(file, error, state.range(0) != 0)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    // The size is from the last build; with both args registered, each reports its own build.
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["rows_per_s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsRate);
}

void BM_DossierReadInLabelOrder(benchmark::State& state) {
    const std::string file = ScratchFile("bench_storage_order.fvd");
    std::string error;
    // When the insert benchmark ran first, its last file is reused (built with the journal, since
    // Arg(1) runs after Arg(0)); otherwise the file is built here, outside the timing.
    if (!std::filesystem::exists(file) && !BuildDossier(file, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Layout layout;
    for (auto _ : state) {
        TFVDDiskDatabaseData db;
        db.OpenDatabase(file);
        TFVDTableData& t = db.OpenTableData("Ecri");
        TFVDBTreeRecordIndex& index = t.Index(t.FindIndexID("I_Lib"));
        std::vector<uint8_t> rec(layout.size);
        std::string previous;
        int64_t seen = 0;
        bool ordered = true;
        double sum = 0;
        TFVDKeyPath path;
        // Walks the label index from its first position until Next reports no more.
        for (bool ok = index.Tree().GetFirstPosition(kSession, path); ok; ok = index.Tree().Next(kSession, path)) {
            // A failed read ends the walk early; the row count check below then reports it.
            if (!t.ReadRecord(index.RecordIDAt(kSession, path), rec.data())) break;
            std::string label(reinterpret_cast<const char*>(layout.At(rec, fLabel)), 20);
            // Plain byte comparison suffices: labels are zero-padded to 12 digits, so "Libelle
            // 000000000009" sorts before "Libelle 000000000010" as the numbers do.
            ordered = ordered && previous <= label;
            previous = std::move(label);
            double mt;
            std::memcpy(&mt, layout.At(rec, fAmount), 8);
            sum += mt;
            ++seen;
        }
        benchmark::DoNotOptimize(sum);
        db.CloseTableData(t);
        db.CloseDatabase();
        if (seen != kRows) state.SkipWithError("read back a different number of rows than inserted");
        else if (!ordered) state.SkipWithError("rows did not come back in label order");
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsRate);
    // Removed after the read, so a later run builds a fresh file.
    std::filesystem::remove(file);
}

// Prints SQLite's message on failure and frees it; returns whether the statement succeeded.
bool Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool BuildSqlite(const std::string& file) {
    // Removed first so CREATE TABLE does not meet an existing table.
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    // SQLite can allocate a handle even on a failed open, so it is closed here too.
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = Exec(db, "PRAGMA synchronous=OFF") &&
              Exec(db, "CREATE TABLE Ecri(Code INTEGER NOT NULL, Libelle VARCHAR(20), Mt DOUBLE, Dt INTEGER)") &&
              Exec(db, "CREATE UNIQUE INDEX EcriCode ON Ecri(Code)") &&
              Exec(db, "CREATE INDEX EcriLibelle ON Ecri(Libelle)");
    sqlite3_stmt* ins = nullptr;
    // Each step runs only while every earlier one succeeded.
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO Ecri VALUES(?,?,?,?)", -1, &ins, nullptr) == SQLITE_OK;
    char label[21];
    // The ok in the loop condition stops at the first failed BEGIN, step or COMMIT.
    for (int i = 0; ok && i < kRows; ++i) {
        ok = Exec(db, "BEGIN");
        LabelOf(i, label);
        sqlite3_bind_int(ins, 1, i);
        // Length 20 binds exactly the label's characters; label stays unchanged until the step has
        // run, so SQLite need not copy it.
        sqlite3_bind_text(ins, 2, label, 20, SQLITE_STATIC);
        sqlite3_bind_double(ins, 3, AmountOf(i));
        sqlite3_bind_int(ins, 4, DateOf(i));
        // SQLITE_DONE is the only success for an INSERT step; a constraint failure ends the build.
        ok = ok && sqlite3_step(ins) == SQLITE_DONE;
        sqlite3_reset(ins);
        ok = ok && Exec(db, "COMMIT");
    }
    sqlite3_finalize(ins);
    sqlite3_close(db);
    return ok;
}

void BM_SqliteInsertCommitEach(benchmark::State& state) {
    const std::string file = ScratchFile("bench_storage_order.sqlite");
    for (auto _ : state) {
        if (!BuildSqlite(file)) {
            state.SkipWithError("SQLite inserts failed");
            return;
        }
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["rows_per_s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsRate);
}

void BM_SqliteReadInLabelOrder(benchmark::State& state) {
    const std::string file = ScratchFile("bench_storage_order.sqlite");
    if (!std::filesystem::exists(file) && !BuildSqlite(file)) {
        state.SkipWithError("SQLite inserts failed");
        return;
    }
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* sel = nullptr;
        // INDEXED BY makes the walk go through the label index, as the dossier's does.
        sqlite3_prepare_v2(db, "SELECT Code, Libelle, Mt, Dt FROM Ecri INDEXED BY EcriLibelle ORDER BY Libelle", -1,
                           &sel, nullptr);
        std::string previous;
        int64_t seen = 0;
        bool ordered = true;
        double sum = 0;
        while (sqlite3_step(sel) == SQLITE_ROW) {
            // The same byte-wise check as the dossier read, on the text SQLite returns.
            std::string label(reinterpret_cast<const char*>(sqlite3_column_text(sel, 1)));
            ordered = ordered && previous <= label;
            previous = std::move(label);
            sum += sqlite3_column_double(sel, 2);
            ++seen;
        }
        sqlite3_finalize(sel);
        sqlite3_close(db);
        benchmark::DoNotOptimize(sum);
        if (seen != kRows) state.SkipWithError("read back a different number of rows than inserted");
        else if (!ordered) state.SkipWithError("rows did not come back in label order");
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsRate);
    std::filesystem::remove(file);
}

}  // namespace

// Arg(0) runs before Arg(1), so the file left for the read benchmark is the one built with the
// journal.
BENCHMARK(BM_DossierInsertCommitEach)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DossierReadInLabelOrder)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsertCommitEach)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteReadInLabelOrder)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
