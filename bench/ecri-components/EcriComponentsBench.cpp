// 100,000 entries shaped like the dossier's Ecri table (its fields and its three indexes)
// posted one by one through TFVDTable, each post on the file before it returns, then the
// per-account grouping the account totals use, through TFVDQuery. Beside each, the same work
// on SQLite: a file database, one INSERT per transaction with synchronous=OFF, the same
// three indexes, the same GROUP BY. Both grouping runs check they found the same totals.
// Then the same posts in the engine's private build mode, beside SQLite's best bulk load (one
// transaction, synchronous=OFF, journal_mode=OFF).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sqlite3.h>
#include <string>

#include "data/DossierSchema.h"
#include "engine/access/components/Database.h"
#include "engine/access/components/Query.h"
#include "engine/access/components/Table.h"
#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "tools/TemplateWriter.h"

using namespace fvd;

namespace {

constexpr int kRows = 100000;
constexpr int kAccounts = 25;
const char* const kGroupBy = "SELECT Cpte, Count(*) Nboper, Max(Nr) MaxNr FROM Ecri GROUP BY Cpte";

std::string BenchFile(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("bench_ecri_") + name)).string();
}

// One entry as the migration writes them: codes in ascending order, entries spread over the
// accounts, numbered per account, dated forwards, a few short texts.
struct Entry {
    int code, cpte, nr, dt, dtdeb;
    const char* genre;
    const char* sens;
    double mt;
    std::string tiers;
};

Entry EntryAt(int i) {
    Entry e;
    e.code = i + 1;
    e.cpte = i % kAccounts + 1;
    e.nr = i / kAccounts + 1;
    e.dt = 36000 + (i / kAccounts) / 3;
    e.dtdeb = e.dt + i % 5;
    e.genre = (i % 7 == 0) ? "v" : "C";
    e.sens = (i % 3 == 0) ? "C" : "D";
    e.mt = (i % 997) * 1.37;
    e.tiers = "Tiers n°" + std::to_string(i % 300);
    return e;
}

// Totals per account: count and highest number.
using Totals = std::map<int, std::pair<int64_t, int64_t>>;

Totals ExpectedTotals() {
    Totals t;
    for (int i = 0; i < kRows; ++i) {
        Entry e = EntryAt(i);
        auto& [count, maxNr] = t[e.cpte];
        ++count;
        if (e.nr > maxNr) maxNr = e.nr;
    }
    return t;
}

// ---- the engine ----

void MakeDossier(const std::string& file) {
    std::filesystem::remove(file);
    TFVDDiskDatabaseData db(TFVDCollatingKeyComparer::Instance());
    db.CreateDatabase(file);
    CreateTable(db, *FindSchemaTable("Ecri"));
    db.CloseDatabase();
}

struct EngineDossier {
    TFVDDatabase db{"dbCible"};
    explicit EngineDossier(const std::string& file) {
        db.SetDatabaseName("dbnEcri");
        db.SetDatabaseFileName(file);
    }
};

void PostEntries(TFVDTable& t) {
    for (int i = 0; i < kRows; ++i) {
        Entry e = EntryAt(i);
        t.Insert();
        t.FieldByName("Code").SetAsInteger(e.code);
        t.FieldByName("Cpte").SetAsInteger(e.cpte);
        t.FieldByName("Nr").SetAsInteger(e.nr);
        t.FieldByName("Dt").SetAsDateTime(e.dt);
        t.FieldByName("Genre").SetAsString(e.genre);
        t.FieldByName("Type").SetAsString("1");
        t.FieldByName("Etat").SetAsString("R");
        t.FieldByName("Devise").SetAsString("EUR");
        t.FieldByName("Sens").SetAsString(e.sens);
        t.FieldByName("Mt").SetAsFloat(e.mt);
        t.FieldByName("Paimnt").SetAsString("Chèque");
        t.FieldByName("Tiers").SetAsString(e.tiers);
        t.FieldByName("Dtdeb").SetAsDateTime(e.dtdeb);
        t.Post();
    }
}

bool gEngineFilled = false;

void OpenEcri(TFVDTable& t) {
    t.SetDatabaseName("dbnEcri");
    t.SetTableName("Ecri");
    t.SetIndexName("idxPrimaryKey");
    t.Open();
}

void BM_EngineInsert(benchmark::State& state) {
    const std::string file = BenchFile("engine.fvd");
    for (auto _ : state) {
        state.PauseTiming();
        MakeDossier(file);
        EngineDossier dossier(file);
        TFVDTable t("tEcri");
        OpenEcri(t);
        state.ResumeTiming();
        PostEntries(t);
        state.PauseTiming();
        t.Close();
        dossier.db.Close();
        state.ResumeTiming();
    }
    gEngineFilled = true;
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    state.counters["MB"] = double(std::filesystem::file_size(file)) / 1e6;
}

// The same posts in the engine's private build mode (the migration's temporary dossier):
// the close, which writes the cache back and syncs the file once, is timed too.
void BM_EngineInsertPrivate(benchmark::State& state) {
    const std::string file = BenchFile("engine-private.fvd");
    for (auto _ : state) {
        state.PauseTiming();
        MakeDossier(file);
        EngineDossier dossier(file);
        dossier.db.PrivateBuild = true;
        TFVDTable t("tEcri");
        OpenEcri(t);
        state.ResumeTiming();
        PostEntries(t);
        t.Close();
        dossier.db.Close();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    state.counters["MB"] = double(std::filesystem::file_size(file)) / 1e6;
}

Totals EngineGroupBy(TFVDQuery& q) {
    Totals got;
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        got[q.FieldByName("Cpte").AsInteger()] = {q.FieldByName("Nboper").AsInteger(), q.FieldByName("MaxNr").AsInteger()};
    q.Close();
    return got;
}

void BM_EngineGroupBy(benchmark::State& state) {
    const std::string file = BenchFile("engine.fvd");
    if (!gEngineFilled) {
        MakeDossier(file);
        EngineDossier dossier(file);
        TFVDTable t("tEcri");
        t.SetDatabaseName("dbnEcri");
        t.SetTableName("Ecri");
        t.Open();
        PostEntries(t);
        gEngineFilled = true;
    }
    EngineDossier dossier(file);
    dossier.db.Open();
    TFVDQuery q("qNboper");
    q.SetDatabaseName("dbnEcri");
    q.SetSQLText(kGroupBy);
    const Totals expected = ExpectedTotals();
    for (auto _ : state) {
        Totals got = EngineGroupBy(q);
        if (got != expected) state.SkipWithError("engine totals differ from the expected ones");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

// ---- SQLite ----

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "SQLite: %s\n", error ? error : "?");
        sqlite3_free(error);
    }
}

sqlite3* MakeSqlite(const std::string& file) {
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    Exec(db,
         "PRAGMA synchronous=OFF;"
         "CREATE TABLE Ecri(Code INTEGER NOT NULL PRIMARY KEY, Cpte INTEGER, Nr INTEGER, Dt INTEGER, "
         "Genre VARCHAR(1), Type VARCHAR(1), Etat VARCHAR(1), Devise VARCHAR(3), Sens VARCHAR(1), Mt REAL, "
         "Nrventil INTEGER, Ventil INTEGER, Paimnt VARCHAR(20), Tiers VARCHAR(80), Nature TEXT, Dtpoint INTEGER, "
         "Dtdeb INTEGER, Mtdvd REAL, Arch SMALLINT, Numchq VARCHAR(20), CodeTiers INTEGER);"
         "CREATE INDEX I_Cptedtnrgenre ON Ecri(Cpte, Dt, Nr, Genre COLLATE NOCASE);"
         "CREATE INDEX I_CpteDtdebNrGenre ON Ecri(Cpte, Dtdeb, Nr, Genre);");
    return db;
}

void InsertEntries(sqlite3* db) {
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Ecri(Code, Cpte, Nr, Dt, Genre, Type, Etat, Devise, Sens, Mt, Paimnt, Tiers, Dtdeb) "
                       "VALUES(?,?,?,?,?,'1','R','EUR',?,?,'Chèque',?,?)",
                       -1, &ins, nullptr);
    for (int i = 0; i < kRows; ++i) {
        Entry e = EntryAt(i);
        sqlite3_bind_int(ins, 1, e.code);
        sqlite3_bind_int(ins, 2, e.cpte);
        sqlite3_bind_int(ins, 3, e.nr);
        sqlite3_bind_int(ins, 4, e.dt);
        sqlite3_bind_text(ins, 5, e.genre, -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 6, e.sens, -1, SQLITE_STATIC);
        sqlite3_bind_double(ins, 7, e.mt);
        sqlite3_bind_text(ins, 8, e.tiers.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 9, e.dtdeb);
        if (sqlite3_step(ins) != SQLITE_DONE) std::fprintf(stderr, "SQLite insert failed: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
}

bool gSqliteFilled = false;

// SQLite's best bulk load, the reference for the private build: one transaction, no sync,
// no journal; the commit and close are timed.
void BM_SqliteBulkLoad(benchmark::State& state) {
    const std::string file = BenchFile("sqlite-bulk.db");
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = MakeSqlite(file);
        Exec(db, "PRAGMA journal_mode=OFF;");
        state.ResumeTiming();
        Exec(db, "BEGIN;");
        InsertEntries(db);
        Exec(db, "COMMIT;");
        sqlite3_close(db);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    state.counters["MB"] = double(std::filesystem::file_size(file)) / 1e6;
}

void BM_SqliteInsert(benchmark::State& state) {
    const std::string file = BenchFile("sqlite.db");
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = MakeSqlite(file);
        state.ResumeTiming();
        InsertEntries(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    gSqliteFilled = true;
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    state.counters["MB"] = double(std::filesystem::file_size(file)) / 1e6;
}

// The same grouping made to read the table and sort, as the engine does, instead of walking
// an index that already holds Cpte and Nr in order: shows how much of the gap is the plan.
const char* const kGroupByNoIndex =
    "SELECT Cpte, Count(*) Nboper, Max(Nr) MaxNr FROM Ecri NOT INDEXED GROUP BY Cpte";

void BM_SqliteGroupBy(benchmark::State& state, const char* sql) {
    const std::string file = BenchFile("sqlite.db");
    if (!gSqliteFilled) {
        sqlite3* db = MakeSqlite(file);
        InsertEntries(db);
        sqlite3_close(db);
        gSqliteFilled = true;
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const Totals expected = ExpectedTotals();
    for (auto _ : state) {
        // Prepared on each run, as the query component prepares its statement on each open.
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
        Totals got;
        while (sqlite3_step(q) == SQLITE_ROW)
            got[sqlite3_column_int(q, 0)] = {sqlite3_column_int64(q, 1), sqlite3_column_int64(q, 2)};
        sqlite3_finalize(q);
        if (got != expected) state.SkipWithError("SQLite totals differ from the expected ones");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_EngineInsert)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsert)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineInsertPrivate)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteBulkLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineGroupBy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteGroupBy, covering_index, kGroupBy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteGroupBy, table_scan, kGroupByNoIndex)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
