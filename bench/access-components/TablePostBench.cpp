// Rows posted one by one, as the mapping stages post them, and key lookups: through the
// table component, through the bare engine cursor (the component's own cost is the
// difference), and through SQLite in autocommit mode without syncing.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <string>

#include "engine/access/components/Database.h"
#include "engine/access/components/Table.h"
#include "engine/access/cursors/LocalCursor.h"
#include "engine/storage/tables/DiskDatabaseData.h"

using namespace fvd;

namespace {

// Each benchmark gets its own file in the system temporary directory, so no run reads or
// overwrites the dossier of another.
std::string BenchFile(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("bench_components_") + name)).string();
}

// Builds one field definition. The size stays 0 for the fixed-width types and is set only for the
// varchar.
TFVDFieldDef Field(const char* name, TFVDAdvancedFieldType a, TFVDBaseFieldType b, int32_t size = 0) {
    TFVDFieldDef f;
    f.Name = name;
    f.AdvancedFieldType = a;
    f.BaseFieldType = b;
    f.FieldSize = size;
    return f;
}

// Every run starts from an empty dossier. The old file is removed, then Ecri is created with a
// unique primary index on Code and a second index I_Cpte on Cpte. The database is closed so the
// components can reopen it by file name.
void MakeDossier(const std::string& file) {
    std::filesystem::remove(file);
    TFVDDiskDatabaseData db;
    db.CreateDatabase(file);
    TFVDIndexDef pk;
    pk.Name = "idxPrimaryKey";
    pk.Primary = pk.Unique = true;
    pk.Columns.push_back({"Code", false, false, 20});
    TFVDIndexDef byAccount;
    byAccount.Name = "I_Cpte";
    byAccount.Columns.push_back({"Cpte", false, false, 20});
    db.CreateTable("Ecri",
                   {Field("Code", aftInteger, bftSignedInt32), Field("Cpte", aftInteger, bftSignedInt32),
                    Field("Lib", aftString, bftVarchar, 40), Field("Mt", aftDouble, bftDouble), Field("Dtoper", aftDate, bftDate)},
                   {pk, byAccount});
    db.CloseDatabase();
}

void BM_TablePost(benchmark::State& state) {
    const int rows = int(state.range(0));
    std::string file = BenchFile("table.fvd");
    // A fresh dossier, the database component and the table opened on the primary index are all
    // set up with the timer paused, so only the posts are measured.
    for (auto _ : state) {
        state.PauseTiming();
        MakeDossier(file);
        // The table finds its database through the name "dbnBench" set here, so the two
        // SetDatabaseName values must match.
        TFVDDatabase db("dbCible");
        db.SetDatabaseName("dbnBench");
        db.SetDatabaseFileName(file);
        TFVDTable t("tEcri");
        t.SetDatabaseName("dbnBench");
        t.SetTableName("Ecri");
        t.SetIndexName("idxPrimaryKey");
        t.Open();
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i) {
            t.Insert();
            // 7919 shares no factor with 2000, so i * 7919 % rows visits every code from 0 to 1999
            // exactly once, out of order. For example, i = 1 gives 1919 and i = 2 gives 1838. The
            // primary index is filled at scattered positions and never sees a duplicate key.
            t.FieldByName("Code").SetAsInteger(i * 7919 % rows);
            // With twelve accounts, each I_Cpte value holds about 167 of the 2000 rows.
            t.FieldByName("Cpte").SetAsInteger(i % 12);
            t.FieldByName("Lib").SetAsString("Opération " + std::to_string(i));
            t.FieldByName("Mt").SetAsFloat(i * 1.25);
            // i % 700 gives 700 distinct dates above a fixed base.
            t.FieldByName("Dtoper").SetAsDateTime(38000 + i % 700);
            t.Post();
        }
    }
    // One item per row, so the report gives posts per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
    std::filesystem::remove(file);
}

void BM_CursorPost(benchmark::State& state) {
    const int rows = int(state.range(0));
    std::string file = BenchFile("cursor.fvd");
    for (auto _ : state) {
        state.PauseTiming();
        MakeDossier(file);
        TFVDDiskDatabaseData db;
        db.OpenDatabase(file);
        // The same rows as BM_TablePost, but written straight into a raw record buffer through the
        // engine cursor. Fields are addressed by position, in the order MakeDossier defined them.
        TFVDLocalCursor c(db, "Ecri");
        c.OpenTable();
        c.SetIndexName("idxPrimaryKey");
        // One buffer serves every row and is initialised again at the start of each row, before
        // its five fields are set.
        auto buf = c.AllocateRecordBuffer();
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i) {
            c.InternalInitRecord(buf.data(), true);
            c.SetFieldValue(buf.data(), 0, TFVDVariant::Int32(i * 7919 % rows));
            c.SetFieldValue(buf.data(), 1, TFVDVariant::Int32(i % 12));
            c.SetFieldValue(buf.data(), 2, TFVDVariant::Ansi("Op\xE9ration " + std::to_string(i)));
            c.SetFieldValue(buf.data(), 3, TFVDVariant::Double(i * 1.25));
            TFVDVariant d(bftDate);
            d.SetAsTDate(38000 + i % 700);
            c.SetFieldValue(buf.data(), 4, d);
            // A failed post marks the run as an error, but the loop goes on posting.
            if (c.InternalPost(buf.data(), true) != crOK) state.SkipWithError("post failed");
        }
        // Closing the table and the database is kept out of the timing, so whatever the close
        // writes is not counted.
        state.PauseTiming();
        c.CloseTable();
        db.CloseDatabase();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
    std::filesystem::remove(file);
}

void BM_SqliteInsert(benchmark::State& state) {
    const int rows = int(state.range(0));
    std::string file = BenchFile("sqlite.db");
    for (auto _ : state) {
        state.PauseTiming();
        // No BEGIN is issued, so each INSERT below commits as its own transaction. synchronous=OFF
        // leaves out the syncs.
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // Code INTEGER PRIMARY KEY makes Code the rowid, so the table's own order stands in for
        // the engine's idxPrimaryKey. I_Cpte matches the engine's second index.
        sqlite3_exec(db, "PRAGMA synchronous=OFF; CREATE TABLE Ecri(Code INTEGER PRIMARY KEY, Cpte INTEGER, Lib TEXT, "
                         "Mt REAL, Dtoper INTEGER); CREATE INDEX I_Cpte ON Ecri(Cpte);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Ecri VALUES(?,?,?,?,?)", -1, &ins, nullptr);
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i) {
            sqlite3_bind_int(ins, 1, i * 7919 % rows);
            sqlite3_bind_int(ins, 2, i % 12);
            std::string lib = "Opération " + std::to_string(i);
            // SQLITE_TRANSIENT makes SQLite copy the text, because lib is destroyed at the end of
            // each pass of the loop.
            sqlite3_bind_text(ins, 3, lib.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 4, i * 1.25);
            sqlite3_bind_int(ins, 5, 38000 + i % 700);
            sqlite3_step(ins);
            // Resetting lets the one prepared statement be stepped again for the next row.
            sqlite3_reset(ins);
        }
        state.PauseTiming();
        sqlite3_finalize(ins);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
    std::filesystem::remove(file);
}

void BM_TableFindKey(benchmark::State& state) {
    const int rows = int(state.range(0));
    std::string file = BenchFile("findkey.fvd");
    // Setup runs once, outside the timed loop. It posts 5000 rows with codes 0 to 4999 in
    // ascending order, setting only Code, Cpte and Lib.
    MakeDossier(file);
    TFVDDatabase db("dbCible");
    db.SetDatabaseName("dbnBenchKey");
    db.SetDatabaseFileName(file);
    TFVDTable t("tEcri");
    t.SetDatabaseName("dbnBenchKey");
    t.SetTableName("Ecri");
    t.SetIndexName("idxPrimaryKey");
    t.Open();
    for (int i = 0; i < rows; ++i) {
        t.Insert();
        t.FieldByName("Code").SetAsInteger(i);
        t.FieldByName("Cpte").SetAsInteger(i % 12);
        t.FieldByName("Lib").SetAsString("x");
        t.Post();
    }
    int i = 0;
    // i carries over from one iteration to the next. 7919 shares no factor with 5000, so the
    // searches hit scattered keys: i = 1 looks for 2919 and i = 2 for 838.
    for (auto _ : state) {
        bool found = t.FindKey({TFVDVariant::Int32((i++ * 7919) % rows)});
        // DoNotOptimize keeps the search result alive, so the call cannot be dropped.
        benchmark::DoNotOptimize(found);
    }
    // One item per FindKey call.
    state.SetItemsProcessed(int64_t(state.iterations()));
    t.Close();
    db.Close();
    std::filesystem::remove(file);
}

}  // namespace

// The posting benchmarks write 2000 rows per run and report in milliseconds. The key search is
// timed per call and reports in microseconds.
BENCHMARK(BM_TablePost)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorPost)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsert)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFindKey)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
