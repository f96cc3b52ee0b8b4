/*
 * Copies every user table of a Money database into a new SQLite file, adds the tables and columns
 * the migration expects but the file lacks, and indexes the handle columns it joins on. Progress
 * goes to an ExportListener: first the total table count, then one call per table. Everything is
 * written in one transaction into a temporary file beside the target. That file replaces the
 * target only after COMMIT and Close succeed and is removed on any exception. A closing _export
 * table records the source, the layout named from the DHD wMagic value, the table count, the
 * version and every adjustment made.
 */
#include "converter/MnyExporter.h"

#include "converter/ExportWriteError.h"
#include "converter/MnyError.h"
#include "converter/MnyLayoutAdjust.h"
#include "converter/MnySystem.h"
#include "converter/SqliteStatement.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <strings.h>

#ifndef MNYEXPORT_VERSION
#define MNYEXPORT_VERSION "0"
#endif

namespace fvd {

// Unrecognised values, including 0 when no DHD row gave one, yield "unknown".
std::string MnyLayoutName(int64_t wMagic) {
    switch (wMagic) {
    case 328299: return "2001";
    case 393842: return "2002";
    case 524412: return "2004";
    case 786836: return "2008";
    default: return "unknown";
    }
}

namespace {

// Handle columns the migration's queries join or search on.
const std::pair<const char*, const char*> kIndexedColumns[] = {
    {"TRN", "htrn"},        {"TRN", "hacct"},          {"TRN", "hbillHead"},    {"TRN_SPLIT", "htrn"},
    {"TRN_SPLIT", "htrnParent"}, {"TRN_XFER", "htrnFrom"}, {"TRN_XFER", "htrnLink"}, {"TRN_INV", "htrn"},
    {"ACCT", "hacct"},      {"PAY", "hpay"},           {"CRNC", "hcrnc"},       {"CAT", "hcat"},
    {"BILL", "hbillHead"},  {"BILL", "hbill"},
};

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Table names come from the file: refuse those SQLite keeps for itself or we write.
void CheckTableName(const std::string& name, std::set<std::string>& used) {
    std::string lower = Lower(name);
    bool control = false;
    for (unsigned char c : name) control |= c < 0x20;
    if (name.empty() || control || lower.rfind("sqlite_", 0) == 0 || lower == "_export")
        ThrowCorrupt("the file holds a table with a reserved or invalid name");
    if (!used.insert(lower).second) ThrowCorrupt("the file holds two tables named " + name);
}

void BindValue(SqliteStatement& st, int i, const MnyValue& v) {
    switch (v.kind) {
    case MnyValue::Kind::Null: st.BindNull(i); break;
    case MnyValue::Kind::Integer: st.BindInt(i, v.integer); break;
    case MnyValue::Kind::Real: st.BindReal(i, v.real); break;
    case MnyValue::Kind::Text: st.BindText(i, v.text); break;
    case MnyValue::Kind::Blob: st.BindBlob(i, v.blob.data(), v.blob.size()); break;
    }
}

std::string Placeholders(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s;
}

struct Adjustment {
    std::string key, value;
};

class Export {
public:
    Export(const MnyDatabase& db, SqliteDb& out, ExportListener& listener) : FDb(db), FOut(out), FListener(listener) {}

    // The listener's count includes the missing tables, and it is announced before any TableDone,
    // so a reader knows the total up front.
    MnyExportSummary Run(const std::string& sourceName) {
        std::set<std::string> used;
        std::vector<std::pair<std::string, MnyTableDef>> tables;
        for (const auto& t : FDb.tables()) {
            CheckTableName(t.name, used);
            tables.emplace_back(t.name, FDb.Definition(t));
        }
        // A file with no user table at all is reported as not a Money file rather than exported
        // empty.
        if (tables.empty()) throw MnyError(MnyError::Kind::NotMoneyFile, "the file holds no user table");
        std::vector<const AddedTable*> missing;
        for (const auto& t : TablesToAddWhenMissing())
            if (!used.count(Lower(t.name))) missing.push_back(&t);

        FListener.TablesFound(tables.size() + missing.size());
        for (const auto& [name, def] : tables) FListener.TableDone(name, CopyTable(name, def));
        for (const AddedTable* t : missing) {
            CreateEmpty(*t);
            FAdjustments.push_back({"adjustment:" + t->name, "table added, empty"});
            FListener.TableDone(t->name, 0);
        }
        CreateIndexes();

        MnyExportSummary summary{tables.size() + missing.size(), MnyLayoutName(FMagic)};
        FOut.Exec("CREATE TABLE _export (key TEXT, value TEXT)");
        SqliteStatement put(FOut, "INSERT INTO _export VALUES (?,?)");
        std::vector<Adjustment> rows = {{"source", sourceName},
                                        {"layout", summary.layout},
                                        {"tables", std::to_string(summary.tables)},
                                        {"version", "mnyexport " MNYEXPORT_VERSION}};
        rows.insert(rows.end(), FAdjustments.begin(), FAdjustments.end());
        for (const auto& r : rows) {
            put.BindText(1, r.key);
            put.BindText(2, r.value);
            put.Step();
        }
        return summary;
    }

private:
    // Creates the table with the file's columns and then the added ones, and inserts every row in
    // that column order. It returns the row count, which must equal the definition's recorded
    // count.
    size_t CopyTable(const std::string& name, const MnyTableDef& def) {
        std::vector<AddedColumn> added = ColumnsToAdd(name, def);
        std::string sql = "CREATE TABLE " + QuoteIdentifier(name) + " (";
        for (size_t i = 0; i < def.columns.size(); ++i)
            sql += (i ? ", " : "") + QuoteIdentifier(def.columns[i].name) + " " +
                   DeclaredType(def.columns[i].type, def.columns[i].length);
        for (const auto& a : added) sql += ", " + QuoteIdentifier(a.name) + " " + a.declaredType;
        FOut.Exec(sql + ")");
        for (const auto& a : added) FAdjustments.push_back({"adjustment:" + name + "." + a.name, a.description});

        std::vector<int> sources;  // per added column: index of its source, -1 none
        for (const auto& a : added) {
            int src = -1;
            for (size_t i = 0; i < def.columns.size(); ++i)
                if (!a.copiedFrom.empty() && def.columns[i].name == a.copiedFrom) src = static_cast<int>(i);
            sources.push_back(src);
        }
        bool isDhd = strcasecmp(name.c_str(), "DHD") == 0;
        const MnyColumn* magic = isDhd ? def.Find("wMagic") : nullptr;
        size_t magicIndex = magic ? static_cast<size_t>(magic - def.columns.data()) : 0;

        SqliteStatement insert(FOut, "INSERT INTO " + QuoteIdentifier(name) + " VALUES (" +
                                         Placeholders(def.columns.size() + added.size()) + ")");
        size_t rows = FDb.Scan(def, [&](const std::vector<MnyValue>& row) {
            int i = 1;
            for (const auto& v : row) BindValue(insert, i++, v);
            // Added columns follow the row's own values. Each is copied from its source column
            // when there is one; otherwise it gets 0 when it is boolean, or NULL when it is not.
            for (size_t a = 0; a < added.size(); ++a, ++i) {
                if (sources[a] >= 0) BindValue(insert, i, row[sources[a]]);
                else if (added[a].isBoolean) insert.BindInt(i, 0);
                else insert.BindNull(i);
            }
            insert.Step();
            // Only the first DHD row with a non-null wMagic sets the layout.
            if (magic && FMagic == 0 && !row[magicIndex].isNull()) FMagic = row[magicIndex].integer;
        });
        // Money keeps this count exact; a difference means pages were lost or damaged.
        if (rows != def.rowCount)
            ThrowCorrupt("table " + name + " holds " + std::to_string(rows) + " rows, its definition records " +
                         std::to_string(def.rowCount));
        return rows;
    }

    void CreateEmpty(const AddedTable& t) {
        std::string sql = "CREATE TABLE " + QuoteIdentifier(t.name) + " (";
        for (size_t i = 0; i < t.columns.size(); ++i)
            sql += (i ? ", " : "") + QuoteIdentifier(t.columns[i].first) + " " + t.columns[i].second;
        FOut.Exec(sql + ")");
    }

    // Creates an index named like ix_TRN_htrn for each listed pair whose table and column both
    // exist.
    void CreateIndexes() {
        for (const auto& [table, column] : kIndexedColumns) {
            // Index only columns that exist; a table missing from the file was created with them.
            sqlite3_stmt* probe = nullptr;
            std::string sql = "SELECT " + QuoteIdentifier(column) + " FROM " + QuoteIdentifier(table) + " LIMIT 0";
            // Preparing a zero-row SELECT fails when the table or column is absent, which is what
            // skips the index.
            bool exists = sqlite3_prepare_v2(FOut.handle(), sql.c_str(), -1, &probe, nullptr) == SQLITE_OK;
            sqlite3_finalize(probe);
            if (!exists) continue;
            FOut.Exec("CREATE INDEX " + QuoteIdentifier(std::string("ix_") + table + "_" + column) + " ON " +
                      QuoteIdentifier(table) + " (" + QuoteIdentifier(column) + ")");
        }
    }

    const MnyDatabase& FDb;
    SqliteDb& FOut;
    ExportListener& FListener;
    std::vector<Adjustment> FAdjustments;
    int64_t FMagic = 0;
};

// A unique empty file beside `path`, so the final rename stays on one file system.
std::string MakeTemporaryBeside(const std::string& path) {
    return mnysys::NewUniqueFile(path + ".part");
}

}  // namespace

MnyExportSummary ExportMnyDatabase(const MnyDatabase& db, const std::string& outPath, const std::string& sourceName,
                                   ExportListener& listener) {
    std::string temp = MakeTemporaryBeside(outPath);
    try {
        SqliteDb out(temp);
        // The file is thrown away on any failure, so a journal would only slow the export.
        out.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
        MnyExportSummary summary = Export(db, out, listener).Run(sourceName);
        out.Exec("COMMIT");
        out.Close();
        // The file is closed before the rename so the target receives a complete database.
        mnysys::ReplaceFile(temp, outPath);
        return summary;
    } catch (...) {
        // Any exception, including those from the listener or ReplaceFile, removes the temporary
        // file before it is rethrown.
        mnysys::RemoveFile(temp);
        throw;
    }
}

}  // namespace fvd
