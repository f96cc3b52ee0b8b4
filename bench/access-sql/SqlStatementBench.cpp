// The account-totals GROUP BY and the used-currencies UNION over a dossier file holding
// N transactions, against SQLite running the same texts over the same rows in memory.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>

#include "engine/access/components/QuerySqlTables.h"
#include "engine/access/sql/SqlProcessor.h"
#include "engine/storage/tables/DiskDatabaseData.h"

namespace {

// Ecri's rows are spread over 50 accounts, so this grouping yields 50 rows.
const char* kGroupBy = "SELECT \n   Cpte, Count(*) Nboper, Max(Nr) MaxNr\nFROM\n   Ecri\nGROUP BY\n   Cpte";
// Compte, Portef and Titre are left empty, so the distinct currencies come only from Ecri: the
// five codes of kCodes, giving five rows.
const char* kUnion =
    "select devise from compte\nunion\nselect devise from portef\nunion\nselect devise from ecri\nunion\n"
    "select devise from titre\nunion\nselect devise from ecri ";
const char* kCodes[] = {"EUR", "USD", "GBP", "CHF", "JPY"};

fvd::TFVDFieldDef Field(const std::string& name, fvd::TFVDAdvancedFieldType type, fvd::TFVDBaseFieldType base,
                        int32_t size = 0) {
    fvd::TFVDFieldDef f;
    f.Name = name;
    f.AdvancedFieldType = type;
    f.BaseFieldType = base;
    f.FieldSize = size;
    return f;
}

// A dossier file with Ecri (N rows over 50 accounts) and small Compte, Portef and Titre.
struct Dossier {
    // A random suffix gives each Dossier its own directory, and the destructor removes the whole
    // directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("fvd_sql_bench_" + std::to_string(std::random_device{}()));
    fvd::TFVDDiskDatabaseData db;
    // tables is built on db, so db must be declared before it, because members are initialised in
    // declaration order.
    fvd::FVDQuerySqlDatabase tables{db};

    explicit Dossier(int rows) {
        std::filesystem::create_directories(dir);
        db.CreateDatabase((dir / "bench.fvd").string());
        auto code = Field("Code", fvd::aftInteger, fvd::bftSignedInt32);
        auto devise = Field("Devise", fvd::aftString, fvd::bftVarchar, 3);
        db.CreateTable("Ecri", {code, Field("Cpte", fvd::aftInteger, fvd::bftSignedInt32),
                                Field("Nr", fvd::aftInteger, fvd::bftSignedInt32), devise,
                                Field("Lib", fvd::aftString, fvd::bftVarchar, 80), Field("Mt", fvd::aftDouble, fvd::bftDouble)},
                       {});
        // code and devise are reused, so the three small tables have the same two columns as Ecri.
        for (const char* t : {"Compte", "Portef", "Titre"}) db.CreateTable(t, {code, devise}, {});
        std::unique_ptr<fvd::TFVDSQLTable> table = tables.OpenTable("Ecri", false);
        fvd::TFVDSQLTable& ecri = *table;
        // All rows are posted inside one batch update, which is closed before any statement runs.
        ecri.BeginBatchUpdate();
        for (int i = 0; i < rows; ++i) {
            ecri.Insert();
            ecri.SetFieldValue(0, fvd::TFVDVariant::Int32(i));
            ecri.SetFieldValue(1, fvd::TFVDVariant::Int32(i % 50));
            // Nr wraps at 100003. For 20,000 rows, i * 7 reaches 139,993, so from i = 14,287 it
            // starts again near 0 (i = 15,000 gives 4,997). Max(Nr) therefore does not follow
            // insertion order.
            ecri.SetFieldValue(2, fvd::TFVDVariant::Int32(i * 7 % 100003));
            ecri.SetFieldValue(3, fvd::TFVDVariant::Ansi(kCodes[i % 5]));
            ecri.SetFieldValue(4, fvd::TFVDVariant::Ansi("Opération de test"));
            ecri.SetFieldValue(5, fvd::TFVDVariant::Double(i * 0.25));
            ecri.Post();
        }
        ecri.EndBatchUpdate();
    }
    ~Dossier() {
        db.CloseDatabase();
        std::filesystem::remove_all(dir);
    }
};

void RunEngine(benchmark::State& state, const char* text) {
    // The dossier is built and filled before timing starts, at the row count given by Arg.
    Dossier dossier(int(state.range(0)));
    fvd::TFVDSQLProcessor sql(dossier.tables);
    // The statement is prepared once. Each iteration only opens it and counts its result rows.
    sql.PrepareStatement(text);
    int64_t rows = 0;
    for (auto _ : state) {
        fvd::TFVDSQLTable* result = sql.OpenQuery();
        rows = result->RecordCount();
        benchmark::DoNotOptimize(rows);
    }
    // rows keeps the count from the last run and is reported so the two engines' answers can be
    // compared.
    state.counters["rows"] = double(rows);
}

void RunSqlite(benchmark::State& state, const char* text) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // BEGIN here and COMMIT after the fill put every insert into one transaction. The three small
    // tables stay empty, as in Dossier.
    sqlite3_exec(db,
                 "CREATE TABLE Ecri(Code INTEGER, Cpte INTEGER, Nr INTEGER, Devise TEXT, Lib TEXT, Mt REAL);"
                 "CREATE TABLE Compte(Code INTEGER, Devise TEXT); CREATE TABLE Portef(Code INTEGER, Devise TEXT);"
                 "CREATE TABLE Titre(Code INTEGER, Devise TEXT); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // Lib is the same literal for every row, written into the statement text instead of being
    // bound.
    sqlite3_prepare_v2(db, "INSERT INTO Ecri VALUES (?, ?, ?, ?, 'Opération de test', ?)", -1, &insert, nullptr);
    for (int i = 0; i < int(state.range(0)); ++i) {
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_int(insert, 2, i % 50);
        sqlite3_bind_int(insert, 3, i * 7 % 100003);
        sqlite3_bind_text(insert, 4, kCodes[i % 5], -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 5, i * 0.25);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* query = nullptr;
    // Prepared once. Each iteration steps through every result row, then resets for the next run.
    sqlite3_prepare_v2(db, text, -1, &query, nullptr);
    int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) ++rows;
        sqlite3_reset(query);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    sqlite3_finalize(query);
    sqlite3_close(db);
}

// The four wrappers pair each statement text with each engine, all at 20,000 rows.
void BM_GroupByEngine(benchmark::State& state) { RunEngine(state, kGroupBy); }
void BM_GroupBySqlite(benchmark::State& state) { RunSqlite(state, kGroupBy); }
void BM_UnionEngine(benchmark::State& state) { RunEngine(state, kUnion); }
void BM_UnionSqlite(benchmark::State& state) { RunSqlite(state, kUnion); }

}  // namespace

BENCHMARK(BM_GroupByEngine)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupBySqlite)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnionEngine)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnionSqlite)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
