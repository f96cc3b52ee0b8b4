// `fvd check` of a template dossier whose Tiers table holds N rows (code, label, a memo of
// 50 to 1,500 characters; three indexes), all pages walked, every key and memo read back;
// reference: SQLite's PRAGMA integrity_check of the same rows in one table with the same
// indexes.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/access/values/Cp1252.h"
#include "engine/storage/check/DatabaseChecker.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "tools/RecordValues.h"
#include "tools/TableRecords.h"
#include "tools/TemplateWriter.h"

using namespace fvd;

namespace {

std::string Memo(int i) {
    static const char* words[] = {"virement ", "loyer ", "janvier ", "remboursement ", "facture ", "EDF ", "carte "};
    std::string s;
    // The seed starts from i and moves by a linear congruential step, and only its top byte picks
    // the word, so each row's memo is the same on every run and in both engines.
    uint32_t seed = uint32_t(i) * 2654435761u;
    // The target length is 50 + (i*37) % 1450 characters: i=1 asks for 87 and i=40 for 50 + 1480 %
    // 1450 = 80, and the last word added can run past it by up to 13 characters.
    const size_t n = 50 + size_t(i * 37) % 1450;
    while (s.size() < n) {
        seed = seed * 1664525u + 1013904223u;
        s += words[(seed >> 24) % 7];
    }
    return s;
}

std::string Folder() {
    auto dir = std::filesystem::temp_directory_path() / ("fvd_bench_tool_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// An existing file of that row count is reused, so the 1000- and 10000-row dossiers are each built
// once per process and later repetitions pay no build cost.
std::string Dossier(int rows) {
    const std::string path = Folder() + "/check_" + std::to_string(rows) + ".fvd";
    if (std::filesystem::exists(path)) return path;
    CreateTemplateDossier(path);
    TFVDDiskDatabaseData database(TFVDCollatingKeyComparer::Instance());
    database.OpenDatabase(path);
    TableHandle tiers(database, "Tiers");
    const auto& f = tiers->FieldDefs();
    tiers->BeginBatchUpdate();
    for (int i = 1; i <= rows; ++i) {
        auto rec = NewRecord(*tiers);
        SetIntegerValue(f, rec.data(), FieldNumber(*tiers, "Code"), i);
        // 7919 shares no factor with 1000 or 10000, so i*7919 % rows takes every value from 0 to
        // rows-1 once: the labels are distinct but come in out of key order, e.g. with 1000 rows
        // i=1 gives "Tiers 919".
        SetTextValue(f, rec.data(), FieldNumber(*tiers, "Lib"), "Tiers " + std::to_string(i * 7919 % rows));
        const std::string memo = Memo(i);
        tiers->WriteBlob(rec.data(), FieldNumber(*tiers, "Rmq"), std::vector<uint8_t>(memo.begin(), memo.end()));
        TFVDPageItemID id;
        tiers->InsertRecord(rec.data(), id);
    }
    tiers->EndBatchUpdate();
    return path;
}

void BM_FvdCheck(benchmark::State& state) {
    // The dossier is built before the timed loop, so only Check is measured.
    const std::string path = Dossier(int(state.range(0)));
    TFVDDatabaseChecker checker(TFVDCollatingKeyComparer::Instance());
    for (auto _ : state) {
        TFVDCheckResult r = checker.Check(path);
        // Any reported problem marks the run as failed, with the first problem as its message,
        // rather than timing a dossier that did not check out.
        if (!r.Problems.empty()) state.SkipWithError(r.Problems.front().c_str());
        benchmark::DoNotOptimize(r.RecordCount);
    }
    state.counters["rows"] = double(state.range(0));
}

void BM_SqliteIntegrityCheck(benchmark::State& state) {
    const int rows = int(state.range(0));
    const std::string path = Folder() + "/check_" + std::to_string(rows) + ".sqlite";
    sqlite3* db = nullptr;
    // The SQLite file is also built once per row count; every insert runs inside the BEGIN sent
    // with the schema and ends at the COMMIT below. Abrev is never bound, so its index holds only
    // NULLs.
    if (!std::filesystem::exists(path)) {
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE Tiers (Code INTEGER PRIMARY KEY, Lib TEXT, Abrev TEXT, Rmq TEXT);"
                     "CREATE INDEX I_Lib ON Tiers (Lib); CREATE INDEX I_Abrev ON Tiers (Abrev); BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Tiers (Code, Lib, Rmq) VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (int i = 1; i <= rows; ++i) {
            const std::string lib = "Tiers " + std::to_string(i * 7919 % rows), memo = Memo(i);
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_text(insert, 2, lib.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, memo.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    sqlite3_open(path.c_str(), &db);
    for (auto _ : state) {
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        while (sqlite3_step(check) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(check, 0));
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
}

}  // namespace

BENCHMARK(BM_FvdCheck)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteIntegrityCheck)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // Removing the folder after all benchmarks deletes both engines' files for every row count;
    // the error code keeps a failed removal from throwing.
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
