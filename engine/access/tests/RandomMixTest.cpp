// A long seeded mix of table edits and parameterised statements on an Ecri-shaped dossier
// table, replayed on an in-memory SQLite table: at every checkpoint both hold the same rows,
// the secondary indexes list every row once, and the file checker finds nothing wrong.
// The engine does not depend on SQLite, so the reference is loaded at run time.
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sqlite3.h>

#include "engine/access/components/Database.h"
#include "engine/access/components/Query.h"
#include "engine/access/components/Table.h"
#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/access/values/EngineError.h"
#include "engine/storage/check/DatabaseChecker.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

namespace fvd {
namespace {

using test::ScratchDir;
using test::TestFieldDef;
using test::TestIndex;

// The few SQLite calls the reference needs, resolved from the shared library.
struct SqliteApi {
    // lib is null when the library cannot be loaded, and every function member then stays null;
    // RunMix checks sqlite3_open before any call. lib is declared first, so it is initialised
    // before the members that use it.
    void* lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
// Each use declares a member named after a real sqlite3 function and typed as a pointer to it, so
// calls through S keep the header's signatures.
#define FVD_SQLITE_FN(name) decltype(&::name) name = lib ? reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)) : nullptr
    FVD_SQLITE_FN(sqlite3_open);
    FVD_SQLITE_FN(sqlite3_close);
    FVD_SQLITE_FN(sqlite3_exec);
    FVD_SQLITE_FN(sqlite3_prepare_v2);
    FVD_SQLITE_FN(sqlite3_bind_int);
    FVD_SQLITE_FN(sqlite3_bind_double);
    FVD_SQLITE_FN(sqlite3_bind_text);
    FVD_SQLITE_FN(sqlite3_bind_null);
    FVD_SQLITE_FN(sqlite3_step);
    FVD_SQLITE_FN(sqlite3_changes);
    FVD_SQLITE_FN(sqlite3_column_int);
    FVD_SQLITE_FN(sqlite3_column_double);
    FVD_SQLITE_FN(sqlite3_column_text);
    FVD_SQLITE_FN(sqlite3_finalize);
    FVD_SQLITE_FN(sqlite3_errmsg);
#undef FVD_SQLITE_FN
    ~SqliteApi() {
        if (lib) dlclose(lib);
    }
};

// One row as both sides compare it; the date is carried as a double.
struct Row {
    int code = 0;
    int cpte = 0;
    std::string lib;
    double mt = 0;
    double dtop = 0;
    std::optional<std::string> rmq;  // an empty memo is read back as null
};

// The reference table: one row per code, changed by the same operations as the dossier.
class Reference {
public:
    // ":memory:" gives each Reference its own empty database. INTEGER PRIMARY KEY on Code makes a
    // duplicate insert fail with SQLITE_CONSTRAINT, matching the unique idxPrimaryKey of the
    // dossier.
    explicit Reference(SqliteApi& api) : S(api) {
        S.sqlite3_open(":memory:", &db);
        Exec("CREATE TABLE Ecri (Code INTEGER PRIMARY KEY, Cpte INTEGER, Lib TEXT, Mt REAL, Dtop REAL, Rmq TEXT)");
    }
    ~Reference() { S.sqlite3_close(db); }

    // Runs sql with the parameters bound in order; returns the rows changed, -1 on a refusal.
    int Run(const std::string& sql, const std::vector<std::optional<std::string>>& text = {},
            const std::vector<double>& numbers = {}) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(S.sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << S.sqlite3_errmsg(db);
        // Numbers are bound first and texts after, at positions 1, 2, …, so the SQL must list its
        // placeholders in that order. For example, kReferenceInsert puts Code, Cpte, Mt and Dtop
        // in slots 1–4 and Lib and Rmq in slots 5–6.
        int n = 1;
        for (double v : numbers) S.sqlite3_bind_double(st, n++, v);
        for (const auto& t : text) {
            // An absent or empty text binds NULL, as the dossier side clears a memo that is empty.
            if (t && !t->empty())
                S.sqlite3_bind_text(st, n++, t->c_str(), -1, SQLITE_TRANSIENT);
            else
                S.sqlite3_bind_null(st, n++);
        }
        const int rc = S.sqlite3_step(st);
        S.sqlite3_finalize(st);
        // A refusal returns -1 instead of a change count; callers check Has beforehand and expect
        // 1 whenever the dossier accepted the row.
        if (rc == SQLITE_CONSTRAINT) return -1;
        EXPECT_EQ(rc, SQLITE_DONE) << sql << ": " << S.sqlite3_errmsg(db);
        // The number of rows changed by this statement, compared with RowsAffected on the dossier
        // side.
        return S.sqlite3_changes(db);
    }
    bool Has(int code) {
        sqlite3_stmt* st = nullptr;
        S.sqlite3_prepare_v2(db, "SELECT 1 FROM Ecri WHERE Code = ?", -1, &st, nullptr);
        S.sqlite3_bind_int(st, 1, code);
        const bool found = S.sqlite3_step(st) == SQLITE_ROW;
        S.sqlite3_finalize(st);
        return found;
    }
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        sqlite3_stmt* st = nullptr;
        // Ordered by Code to line up with the dossier's walk through idxPrimaryKey.
        S.sqlite3_prepare_v2(db, "SELECT Code, Cpte, Lib, Mt, Dtop, Rmq FROM Ecri ORDER BY Code", -1, &st, nullptr);
        while (S.sqlite3_step(st) == SQLITE_ROW) {
            Row r;
            r.code = S.sqlite3_column_int(st, 0);
            r.cpte = S.sqlite3_column_int(st, 1);
            r.lib = reinterpret_cast<const char*>(S.sqlite3_column_text(st, 2));
            r.mt = S.sqlite3_column_double(st, 3);
            r.dtop = S.sqlite3_column_double(st, 4);
            // A NULL memo leaves rmq empty, matching Current on the dossier side.
            if (auto m = S.sqlite3_column_text(st, 5)) r.rmq = reinterpret_cast<const char*>(m);
            rows.push_back(r);
        }
        S.sqlite3_finalize(st);
        return rows;
    }

private:
    void Exec(const char* sql) { ASSERT_EQ(S.sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK); }
    SqliteApi& S;
    sqlite3* db = nullptr;
};

// Turns a row into one comparable string. %.17g prints enough digits to show any drift in a
// double, and the memo is written as length:text or "null". For example, Row{1, 1, "Café 60", 1.5,
// 38000, nullopt} gives "1|1|1.5|38000|Café 60|null".
std::string Describe(const Row& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d|%d|%.17g|%.17g|", r.code, r.cpte, r.mt, r.dtop);
    return buf + r.lib + "|" + (r.rmq ? std::to_string(r.rmq->size()) + ":" + *r.rmq : "null");
}

// The dossier side: the file, its components, and the table kept open between operations.
class Dossier {
public:
    // Creates the file with the Ecri table: a unique key on Code and non-unique I_Cpte and I_Lib
    // indexes. I_Lib takes one more flag, and the case tests below rely on it comparing labels
    // without case. The raw data is closed before the components reopen the file.
    explicit Dossier(const std::string& file) : File(file) {
        TFVDDiskDatabaseData data;
        data.CreateDatabase(file);
        data.CreateTable("Ecri",
                         {TestFieldDef("Code", aftInteger, bftSignedInt32), TestFieldDef("Cpte", aftInteger, bftSignedInt32),
                          TestFieldDef("Lib", aftString, bftVarchar, 40), TestFieldDef("Mt", aftDouble, bftDouble),
                          TestFieldDef("Dtop", aftDate, bftDate), TestFieldDef("Rmq", aftMemo, bftClob)},
                         {TestIndex("idxPrimaryKey", {"Code"}, true), TestIndex("I_Cpte", {"Cpte"}, false),
                          TestIndex("I_Lib", {"Lib"}, false, true)});
        data.CloseDatabase();
        Open();
    }
    ~Dossier() { Close(); }

    // Queries find the database by the name "dbnCible", so Open must have run before Query.
    // idxPrimaryKey is selected so that FindKey looks up Code.
    void Open() {
        db = std::make_unique<TFVDDatabase>("dbCible");
        db->SetDatabaseName("dbnCible");
        db->HandleShared = true;
        db->MaxConnections = 10;
        db->SetDatabaseFileName(File);
        db->Open();
        table = std::make_unique<TFVDTable>("tEcri");
        table->SetDatabaseName("dbnCible");
        table->SetTableName("Ecri");
        table->SetIndexName("idxPrimaryKey");
        table->Open();
    }
    // A null db means the database is already closed, so a second Close does nothing. The table is
    // released before the database, and buffers are flushed before closing, so the file is
    // complete for the checker.
    void Close() {
        if (!db) return;
        table.reset();
        db->FlushBuffers();
        db->Close();
        db.reset();
    }
    std::unique_ptr<TFVDQuery> Query(const std::string& sql) {
        auto q = std::make_unique<TFVDQuery>("qMix");
        q->SetDatabaseName("dbnCible");
        q->SetSQLText(sql);
        return q;
    }
    // An absent or empty memo is cleared, matching the NULL the reference binds for it.
    void SetFields(const Row& r) {
        table->FieldByName("Code").SetAsInteger(r.code);
        table->FieldByName("Cpte").SetAsInteger(r.cpte);
        table->FieldByName("Lib").SetAsString(r.lib);
        table->FieldByName("Mt").SetAsFloat(r.mt);
        table->FieldByName("Dtop").SetAsDateTime(r.dtop);
        if (r.rmq && !r.rmq->empty())
            table->FieldByName("Rmq").SetAsString(*r.rmq);
        else
            table->FieldByName("Rmq").Clear();
    }
    Row Current() {
        Row r;
        r.code = table->FieldByName("Code").AsInteger();
        r.cpte = table->FieldByName("Cpte").AsInteger();
        r.lib = table->FieldByName("Lib").AsString();
        r.mt = table->FieldByName("Mt").AsFloat();
        r.dtop = table->FieldByName("Dtop").AsDateTime();
        if (!table->FieldByName("Rmq").IsNull()) r.rmq = table->FieldByName("Rmq").AsString();
        return r;
    }
    // Every row walked through the named index.
    std::vector<Row> Walk(const char* index) {
        // idxPrimaryKey is restored afterwards because TableEdit and TableDelete call FindKey with
        // a Code.
        table->SetIndexName(index);
        std::vector<Row> rows;
        for (table->First(); !table->Eof(); table->Next()) rows.push_back(Current());
        table->SetIndexName("idxPrimaryKey");
        return rows;
    }

    std::string File;
    std::unique_ptr<TFVDDatabase> db;
    std::unique_ptr<TFVDTable> table;
};

// The column order puts the four numbers before the two texts to match Run's binding order.
constexpr const char* kReferenceInsert = "INSERT INTO Ecri (Code, Cpte, Mt, Dtop, Lib, Rmq) VALUES (?, ?, ?, ?, ?, ?)";

class Mix {
public:
    // A seeded std::mt19937 makes a given seed replay the same operations and values in a given
    // build.
    Mix(uint32_t seed, Dossier& d, Reference& ref, std::vector<std::string> words)
        : rnd(seed), D(d), R(ref), Words(std::move(words)) {}

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); }
    // Codes range over 1–700, so collisions become frequent as the table fills.
    int Code() { return Pick(1, 700); }
    int Cpte() { return Pick(1, 12); }
    std::string Lib() {
        // A stem plus a number from 0 to 60, for example "Loyer 17".
        return Words[size_t(Pick(0, int(Words.size()) - 1))] + " " + std::to_string(Pick(0, 60));
    }
    // Cents from -500000 to 500000, giving amounts from -5000.00 to 5000.00.
    double Mt() { return Pick(-500000, 500000) / 100.0; }
    double Dtop() { return double(Pick(38000, 39500)); }
    // Of 20 kinds, 6 (30%) give null, kind 19 gives a large memo of 5000–40000 characters, and the
    // rest give 1–300 characters.
    std::optional<std::string> Rmq() {
        const int kind = Pick(0, 19);
        if (kind < 6) return std::nullopt;
        const size_t size = kind == 19 ? size_t(Pick(5000, 40000)) : size_t(Pick(1, 300));
        std::string s(size, ' ');
        const char base = char('a' + Pick(0, 25));
        // Letters step by 7 modulo 26 from a random base; base 'a' gives "ahovcj…".
        for (size_t k = 0; k < size; ++k) s[k] = char('a' + (base - 'a' + int(k * 7)) % 26);
        return s;
    }
    Row NewRow() { return Row{Code(), Cpte(), Lib(), Mt(), Dtop(), Rmq()}; }

    // Lib, then Rmq: the order of Run's two text slots.
    static std::vector<std::optional<std::string>> Texts(const Row& r) { return {r.lib, r.rmq}; }

    // Whether the code is a duplicate is decided from the reference before the post. The dossier
    // must refuse exactly those rows, with error code -8, and the pending insert is cancelled
    // before the next step. The reference changes only after a successful post.
    void TableInsert() {
        Row r = NewRow();
        const bool duplicate = R.Has(r.code);
        D.table->Insert();
        D.SetFields(r);
        try {
            D.table->Post();
            EXPECT_FALSE(duplicate) << "code " << r.code << " stored twice";
        } catch (const EFVDEngineError& e) {
            EXPECT_TRUE(duplicate) << e.what();
            EXPECT_EQ(e.ErrorCode(), -8) << e.what();
            D.table->Cancel();
            ++refused;
            return;
        }
        EXPECT_EQ(R.Run(kReferenceInsert, Texts(r), {double(r.code), double(r.cpte), r.mt, r.dtop}), 1);
    }
    // A code missing from the dossier must also be missing from the reference. One edit in five
    // moves the key to a random code; only a new code that differs from the old one and already
    // exists counts as a duplicate.
    void TableEdit() {
        const int code = Code();
        if (!D.table->FindKey({TFVDVariant::Int32(code)})) {
            EXPECT_FALSE(R.Has(code)) << code;
            return;
        }
        Row r = D.Current();
        EXPECT_EQ(r.code, code);
        const bool moveKey = Pick(0, 4) == 0;
        if (moveKey) r.code = Code();
        if (Pick(0, 1)) r.lib = Lib();
        if (Pick(0, 1)) r.cpte = Cpte();
        r.mt = Mt();
        if (Pick(0, 2) == 0) r.rmq = Rmq();
        const bool duplicate = moveKey && r.code != code && R.Has(r.code);
        D.table->Edit();
        D.SetFields(r);
        try {
            D.table->Post();
            EXPECT_FALSE(duplicate) << "code " << r.code << " stored twice";
        } catch (const EFVDEngineError& e) {
            EXPECT_TRUE(duplicate) << e.what();
            D.table->Cancel();
            ++refused;
            return;
        }
        std::vector<std::optional<std::string>> texts = Texts(r);
        // The reference row is matched by the old code, since r.code may have moved.
        EXPECT_EQ(R.Run("UPDATE Ecri SET Code = ?, Cpte = ?, Mt = ?, Dtop = ?, Lib = ?, Rmq = ? WHERE Code = " + std::to_string(code),
                        texts, {double(r.code), double(r.cpte), r.mt, r.dtop}),
                  1);
    }
    // Only an existing row is deleted, so the reference must lose exactly one row.
    void TableDelete() {
        const int code = Code();
        if (!D.table->FindKey({TFVDVariant::Int32(code)})) return;
        D.table->Delete();
        EXPECT_EQ(R.Run("DELETE FROM Ecri WHERE Code = " + std::to_string(code)), 1);
    }
    void QueryInsert() {
        Row r = NewRow();
        const bool duplicate = R.Has(r.code);
        auto q = D.Query("INSERT INTO Ecri (Code, Cpte, Mt, Dtop, Lib, Rmq) VALUES (:Code, :Cpte, :Mt, :Dtop, :Lib, :Rmq)");
        q->ParamByName("Code").SetAsInteger(r.code);
        q->ParamByName("Cpte").SetAsInteger(r.cpte);
        q->ParamByName("Mt").SetAsFloat(r.mt);
        q->ParamByName("Dtop").SetAsDate(r.dtop);
        q->ParamByName("Lib").SetAsString(r.lib);
        // An absent memo is set to an empty string and then cleared, so the parameter is null; any
        // std::exception counts as the refusal.
        q->ParamByName("Rmq").SetAsString(r.rmq.value_or(""));
        if (!r.rmq) q->ParamByName("Rmq").Clear();
        try {
            q->ExecSQL();
            EXPECT_FALSE(duplicate) << "code " << r.code << " stored twice";
            EXPECT_EQ(q->RowsAffected(), 1);
        } catch (const std::exception& e) {
            EXPECT_TRUE(duplicate) << e.what();
            ++refused;
            return;
        }
        EXPECT_EQ(R.Run(kReferenceInsert, Texts(r), {double(r.code), double(r.cpte), r.mt, r.dtop}), 1);
    }
    void QueryUpdate() {
        const int cpte = Cpte();
        const double delta = Mt();
        // One time in three, rows move between accounts through the very column the WHERE clause
        // selects them by. Otherwise delta is added to Mt and the label is replaced on the rows of
        // one account whose Code is above a random start.
        if (Pick(0, 2) == 0) {
            // Moves rows along the index the statement selects them by.
            const int target = Cpte();
            auto q = D.Query("UPDATE Ecri SET Cpte = :Nouveau WHERE Cpte = :Ancien");
            q->ParamByName("Nouveau").SetAsInteger(target);
            q->ParamByName("Ancien").SetAsInteger(cpte);
            q->ExecSQL();
            statementRows += q->RowsAffected();
            EXPECT_EQ(q->RowsAffected(), R.Run("UPDATE Ecri SET Cpte = ? WHERE Cpte = ?", {}, {double(target), double(cpte)}));
            return;
        }
        const std::string lib = Lib();
        const int from = Code();
        auto q = D.Query("UPDATE Ecri SET Mt = Mt + :Delta, Lib = :Lib WHERE Cpte = :Cpte AND Code > :Depuis");
        q->ParamByName("Delta").SetAsFloat(delta);
        q->ParamByName("Lib").SetAsString(lib);
        q->ParamByName("Cpte").SetAsInteger(cpte);
        q->ParamByName("Depuis").SetAsInteger(from);
        q->ExecSQL();
        statementRows += q->RowsAffected();
        // Run binds the numbers delta, cpte and from to ?1, ?2 and ?3 and the text lib to ?4,
        // hence the explicit numbering.
        EXPECT_EQ(q->RowsAffected(), R.Run("UPDATE Ecri SET Mt = Mt + ?1, Lib = ?4 WHERE Cpte = ?2 AND Code > ?3", {lib},
                                           {delta, double(cpte), double(from)}));
    }
    // Deletes the rows of one account whose amount is below a random threshold; both sides must
    // remove the same count.
    void QueryDelete() {
        const int cpte = Cpte();
        const double threshold = Mt();
        auto q = D.Query("DELETE FROM Ecri WHERE Cpte = :Cpte AND Mt < :Seuil");
        q->ParamByName("Cpte").SetAsInteger(cpte);
        q->ParamByName("Seuil").SetAsFloat(threshold);
        q->ExecSQL();
        statementRows += q->RowsAffected();
        EXPECT_EQ(q->RowsAffected(), R.Run("DELETE FROM Ecri WHERE Cpte = ? AND Mt < ?", {}, {double(cpte), threshold}));
    }

    void Step() {
        // Weights out of 100: 30 table inserts, 18 edits, 10 table deletes, 17 statement inserts,
        // 15 updates and 10 statement deletes.
        const int op = Pick(0, 99);
        if (op < 30)
            TableInsert();
        else if (op < 48)
            TableEdit();
        else if (op < 58)
            TableDelete();
        else if (op < 75)
            QueryInsert();
        else if (op < 90)
            QueryUpdate();
        else
            QueryDelete();
    }

    std::mt19937 rnd;
    Dossier& D;
    Reference& R;
    std::vector<std::string> Words;  // label stems
    int refused = 0;
    int64_t statementRows = 0;  // rows changed by UPDATE and DELETE statements
};

// Both sides row by row in key order; the secondary indexes hold every row exactly once.
void ExpectSameRows(Dossier& d, Reference& ref, int step) {
    std::vector<std::string> expected, actual;
    for (const Row& r : ref.Rows()) expected.push_back(Describe(r));
    // The dossier walked by primary key must match the reference ordered by Code, string for
    // string.
    for (const Row& r : d.Walk("idxPrimaryKey")) actual.push_back(Describe(r));
    ASSERT_EQ(actual.size(), expected.size()) << "after step " << step;
    for (size_t i = 0; i < actual.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << "after step " << step << ", row " << i;
    EXPECT_EQ(d.table->RecordCount(), int64_t(expected.size()));
    // Secondary index orders differ from Code order, so both lists are sorted as strings. Equality
    // shows that each row appears once and that no stale entry remains.
    for (const char* index : {"I_Cpte", "I_Lib"}) {
        std::vector<std::string> walked;
        for (const Row& r : d.Walk(index)) walked.push_back(Describe(r));
        std::sort(walked.begin(), walked.end());
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(walked, sorted) << index << " after step " << step;
    }
}

void ExpectFileSound(Dossier& d, int step, int64_t records = -1) {
    // The file is closed for the checker and reopened afterwards with new components.
    d.Close();
    TFVDCheckResult check = TFVDDatabaseChecker(TFVDCollatingKeyComparer::Instance()).Check(d.File);
    // Text streamed after a gtest expectation is evaluated only when it fails, so front() is read
    // only when there are problems.
    EXPECT_TRUE(check.Problems.empty()) << "after step " << step << ": " << check.Problems.front();
    // A negative records, the default, skips the count check.
    if (records >= 0) {
        EXPECT_EQ(check.RecordCount, records) << "after step " << step;
    }
    d.Open();
}

// For each of three seeds: a fresh file and reference, 4000 steps, and a full comparison plus a
// file check every 1000 steps.
void RunMix(const std::vector<std::string>& words) {
    SqliteApi api;
    ASSERT_NE(api.sqlite3_open, nullptr) << "libsqlite3.so.0 could not be loaded";
    for (uint32_t seed : {20050101u, 77u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScratchDir dir;
        Dossier d(dir.File("Mix.fvd"));
        Reference ref(api);
        Mix mix(seed, d, ref, words);
        constexpr int kSteps = 4000, kCheckEvery = 1000;
        for (int step = 1; step <= kSteps; ++step) {
            mix.Step();
            // Stops at the first step that produced a failure, naming it. HasFailure also sees
            // failures from earlier seeds, so one failing seed ends the run.
            if (::testing::Test::HasFailure()) FAIL() << "diverged at step " << step;
            if (step % kCheckEvery == 0) {
                ExpectSameRows(d, ref, step);
                ExpectFileSound(d, step, int64_t(ref.Rows().size()));
                if (::testing::Test::HasFailure()) return;
            }
        }
        // These bounds show that the seeds really meet duplicate keys, multi-row statements and a
        // table that is not emptied.
        EXPECT_GT(mix.refused, 20) << "the mix meets duplicate keys";
        EXPECT_GT(mix.statementRows, 2000) << "statements change many rows at once";
        EXPECT_GT(ref.Rows().size(), 100u) << "the table is not emptied by the mix";
    }
}

}  // namespace

// Label stems that differ by more than case (accented and upper-case ones among them), so a
// label never changes by its case alone.
TEST(RandomMixTest, DossierTableMatchesSqliteAfterALongSeededMix) {
    RunMix({"Loyer", "salaire", "café", "CARTE", "Impôts", "EDF", "étude", "Zoé"});
}

// A label changed only in case ("Café 60" to "café 60") by a table post or an UPDATE must
// rewrite its key in the case-insensitive index, though the old and new keys compare equal;
// otherwise the checker reports "the key of record {p, i} differs from the record's values".
TEST(RandomMixTest, LabelsChangedOnlyInCaseStillPassTheChecker) {
    RunMix({"Loyer", "loyer", "LOYER", "Salaire", "café", "Café", "Impôts", "EDF", "edf"});
}

// The same on one row, through the table and through a statement.
TEST(RandomMixTest, CaseOnlyLabelChangeRewritesTheIndexKey) {
    // Runs twice on a fresh file, changing only the label's case either through the table or
    // through an UPDATE. Then the I_Lib walk must show the new label, and the checker must find
    // nothing.
    for (bool throughStatement : {false, true}) {
        SCOPED_TRACE(throughStatement ? "UPDATE" : "table post");
        ScratchDir dir;
        Dossier d(dir.File("Casse.fvd"));
        d.table->Insert();
        d.SetFields(Row{1, 1, "Café 60", 1.5, 38000, std::nullopt});
        d.table->Post();
        if (throughStatement) {
            auto q = d.Query("UPDATE Ecri SET Lib = :Lib WHERE Code = 1");
            q->ParamByName("Lib").SetAsString("café 60");
            q->ExecSQL();
        } else {
            ASSERT_TRUE(d.table->FindKey({TFVDVariant::Int32(1)}));
            d.table->Edit();
            d.table->FieldByName("Lib").SetAsString("café 60");
            d.table->Post();
        }
        EXPECT_EQ(d.Walk("I_Lib").at(0).lib, "café 60");
        // Step 1 only labels the messages; no record count is checked.
        ExpectFileSound(d, 1);
    }
}

}  // namespace fvd
