// `fvd sql` printing 100,000 rows of an Ecri table (code, account, number, date, label,
// amount) in each output mode, the whole program run with its output to /dev/null;
// reference: the sqlite3 shell printing the same rows of the same table in the same mode.
// Both programs are timed in the same run, so a loaded machine slows both alike.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/DateTimeValues.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "tools/RecordValues.h"
#include "tools/TableRecords.h"
#include "tools/TemplateWriter.h"

using namespace fvd;

namespace {

constexpr int kRows = 100000;
// The two mode tables are parallel: the benchmark argument 0..3 picks the same output in both
// programs, e.g. 1 sets fvd's --csv against the shell's -csv -header.
const char* const kModes[] = {"json", "csv", "tsv", "table"};
const char* const kSqliteModes[] = {"-json", "-csv -header", "-tabs -header", "-table"};

std::string Folder() {
    // The lambda runs once per process, so every call returns the same pid-named folder.
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("fvd_bench_print_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    // Made after the folder, so gone before it: the scratch files go at exit.
    static const struct Remover {
        std::string dir;
        // The error code keeps a failed removal from throwing out of a destructor during exit.
        ~Remover() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } remover{dir};
    return dir;
}

struct Row {
    int code, account, number;
    int year, month, day;
    std::string label;
    double amount;
};

// Row i's values are derived from i alone, so the dossier and the SQLite table hold the same data:
// account cycles 1..12 and number is i/12, so i=13 gives account 2, number 1; the date moves i %
// 3650 days forward from the start date and then wraps.
Row RowOf(int i) {
    Row r;
    r.code = i;
    r.account = 1 + i % 12;
    r.number = i / 12;
    const CivilDate d = CivilFromDayNumber(DayNumberFromCivil(2015, 1, 1) + i % 3650);
    r.year = d.year;
    r.month = d.month;
    r.day = d.day;
    // 7919 shares no factor with 100000, so each row's number is distinct; one row in three ends
    // in " virement reçu", the others in " carte".
    r.label = "Opération " + std::to_string(i * 7919 % kRows) + (i % 3 ? " carte" : " virement reçu");
    // For i=1: 7919 - 100000 = -92081, giving -920.81; amounts span -1000.00 to 3999.99.
    r.amount = double((i * 7919) % 500000 - 100000) / 100.0;  // cents, some negative
    return r;
}

std::string Dossier() {
    const std::string path = Folder() + "/print.fvd";
    // An existing file is reused, so the 100,000 rows are written once per process.
    if (std::filesystem::exists(path)) return path;
    CreateTemplateDossier(path);
    TFVDDiskDatabaseData database(TFVDCollatingKeyComparer::Instance());
    database.OpenDatabase(path);
    TableHandle ecri(database, "Ecri");
    const auto& f = ecri->FieldDefs();
    const int code = FieldNumber(*ecri, "Code"), cpte = FieldNumber(*ecri, "Cpte"), nr = FieldNumber(*ecri, "Nr"),
              dt = FieldNumber(*ecri, "Dt"), tiers = FieldNumber(*ecri, "Tiers"), mt = FieldNumber(*ecri, "Mt");
    ecri->BeginBatchUpdate();
    for (int i = 1; i <= kRows; ++i) {
        const Row r = RowOf(i);
        auto rec = NewRecord(*ecri);
        SetIntegerValue(f, rec.data(), code, r.code);
        SetIntegerValue(f, rec.data(), cpte, r.account);
        SetIntegerValue(f, rec.data(), nr, r.number);
        SetDateValue(f, rec.data(), dt, DayNumberFromCivil(r.year, r.month, r.day));
        // The label is UTF-8 in this source and goes through Cp1252::FromUtf8 before it is stored;
        // the SQLite copy keeps UTF-8.
        SetTextValue(f, rec.data(), tiers, Cp1252::FromUtf8(r.label));
        SetFloatValue(f, rec.data(), mt, r.amount);
        TFVDPageItemID id;
        ecri->InsertRecord(rec.data(), id);
    }
    ecri->EndBatchUpdate();
    return path;
}

std::string SqliteDatabase() {
    const std::string path = Folder() + "/print.sqlite";
    if (std::filesystem::exists(path)) return path;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE Ecri (Code INTEGER PRIMARY KEY, Cpte INTEGER, Nr INTEGER, Dt TEXT, Tiers TEXT, Mt REAL); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Ecri VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= kRows; ++i) {
        const Row r = RowOf(i);
        char date[16];
        // The date goes into SQLite as YYYY-MM-DD text in a 16-byte buffer, ample for ten
        // characters.
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", r.year, r.month, r.day);
        sqlite3_bind_int(insert, 1, r.code);
        sqlite3_bind_int(insert, 2, r.account);
        sqlite3_bind_int(insert, 3, r.number);
        sqlite3_bind_text(insert, 4, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, r.label.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 6, r.amount);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// No single quote appears in the query, so it fits inside the single quotes of both command lines.
const char* kSelect = "SELECT Code, Cpte, Nr, Dt, Tiers, Mt FROM Ecri";

void Run(benchmark::State& state, const std::string& command) {
    for (auto _ : state)
        if (std::system((command + " > /dev/null").c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
    state.counters["rows"] = kRows;
    // The label names the output mode, so the two programs' results line up by mode.
    state.SetLabel(kModes[state.range(0)]);
}

void BM_FvdSqlPrint(benchmark::State& state) {
    const std::string fvd = std::string(FVD_BIN_DIR) + "/fvd";
    // Dossier() is called while forming the command, before Run's timed loop, so building the data
    // on first use is not timed.
    Run(state, "'" + fvd + "' sql --" + kModes[state.range(0)] + " '" + Dossier() + "' '" + kSelect + "'");
}

void BM_Sqlite3ShellPrint(benchmark::State& state) {
    // SqliteDatabase() is likewise evaluated before the loop, so the table build stays out of the
    // timing.
    Run(state, std::string("sqlite3 ") + kSqliteModes[state.range(0)] + " '" + SqliteDatabase() + "' '" + kSelect + "'");
}

}  // namespace

// Each mode, fvd then the sqlite3 shell, so that the two of a pair run close in time.
BENCHMARK(BM_FvdSqlPrint)->DenseRange(0, 3)->Iterations(3)->Unit(benchmark::kMillisecond);
// Three fixed iterations per mode bound the number of whole-program runs.
BENCHMARK(BM_Sqlite3ShellPrint)->DenseRange(0, 3)->Iterations(3)->Unit(benchmark::kMillisecond);
