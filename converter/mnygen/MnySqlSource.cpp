/*
 * Runs SQL scripts into an in-memory SQLite database and serves its tables as Money rows. The
 * constructor executes each script in turn and then lists DHD first, followed by every schema
 * table the database holds, in MnySchemaTables order and with its columns in the chosen layout.
 * Generate walks the tables in that order. EmitTable reads each table by rowid and converts every
 * result column to the type its Money column expects; Money columns missing from the table become
 * null, or false for Booleans. The object owns the database handle for its whole life.
 */
#include "converter/mnygen/MnySqlSource.h"

#include <sqlite3.h>
#include <strings.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fvd::mnygen {

namespace {

bool TableExists(sqlite3* db, const std::string& name) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    // A row comes back only when a table of that name exists, in any letter case.
    bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

// The value of result column `i` as the Money column of type `type` stores it.
MnyValue ValueFor(sqlite3_stmt* st, int i, uint8_t type) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        // A null Boolean becomes false, matching the 0/1 form Booleans take elsewhere.
        return type == kMnyBoolean ? MnyValue::Integer(0) : MnyValue::Null();
    case SQLITE_INTEGER:
        if (type == kMnyDouble || type == kMnyDateTime) return MnyValue::Real(sqlite3_column_double(st, i));
        return MnyValue::Integer(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        if (type == kMnyDouble || type == kMnyDateTime) return MnyValue::Real(sqlite3_column_double(st, i));
        // Real values bound for integer columns are rounded to the nearest integer, with halves
        // going away from zero, so 2.5 becomes 3.
        return MnyValue::Integer(std::llround(sqlite3_column_double(st, i)));
    case SQLITE_BLOB: {
        auto p = static_cast<const uint8_t*>(sqlite3_column_blob(st, i));
        return MnyValue::Blob(std::vector<uint8_t>(p, p + sqlite3_column_bytes(st, i)));
    }
    default:
        // The remaining type is text, passed on as its UTF-8 bytes with their byte count.
        return MnyValue::Text(
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
    }
}

}  // namespace

MnySqlSource::MnySqlSource(const std::vector<std::string>& scriptPaths, MnyLayout layout) : FLayout(layout) {
    if (sqlite3_open(":memory:", &FDb) != SQLITE_OK) throw std::runtime_error("cannot open an in-memory database");
    for (const auto& path : scriptPaths) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + path);
        std::stringstream text;
        text << in.rdbuf();
        char* error = nullptr;
        // sqlite3_exec runs every statement of the script. On failure, SQLite's message is copied
        // into the exception before its buffer is freed.
        if (sqlite3_exec(FDb, text.str().c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = path + ": " + (error ? error : "SQL error");
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
    // Checked separately because DHD always takes index 0, whether or not the scripts hold it.
    FHasDhd = TableExists(FDb, "DHD");
    FNames.push_back("DHD");
    FColumns.push_back(MnyLayoutColumns("DHD", layout));
    for (const auto& t : MnySchemaTables()) {
        // Tables missing from the scripts get no entry, so table indexes follow only the tables
        // present.
        if (std::string(t.name) == "DHD" || !TableExists(FDb, t.name)) continue;
        FNames.push_back(t.name);
        FColumns.push_back(MnyLayoutColumns(t.name, layout));
    }
}

// Copying is deleted, so exactly one object closes the handle.
MnySqlSource::~MnySqlSource() { sqlite3_close(FDb); }

void MnySqlSource::EmitTable(size_t table, const MnyEmit& emit) const {
    const auto& columns = FColumns[table];
    sqlite3_stmt* st = nullptr;
    // The name is double-quoted, and rowid order returns rows in the order the scripts inserted
    // them.
    std::string sql = "SELECT * FROM \"" + FNames[table] + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot read table " + FNames[table]);
    std::vector<int> from(columns.size(), -1);  // result column of each Money column
    // Each Money column is matched against every result column by name, ignoring case. The last
    // match wins, and -1 stays where none matches.
    for (size_t c = 0; c < columns.size(); ++c)
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            if (strcasecmp(sqlite3_column_name(st, i), columns[c].name.c_str()) == 0) from[c] = i;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<MnyValue> row;
        for (size_t c = 0; c < columns.size(); ++c)
            row.push_back(from[c] < 0 ? (columns[c].type == kMnyBoolean ? MnyValue::Integer(0) : MnyValue::Null())
                                      : ValueFor(st, from[c], columns[c].type));
        emit(table, std::move(row));
    }
    sqlite3_finalize(st);
}

void MnySqlSource::Generate(const MnyEmit& emit) const {
    if (FHasDhd) {
        EmitTable(0, emit);
    } else {
        // With no DHD table, a fixed four-value row is emitted whose second value is the layout's
        // magic.
        std::vector<MnyValue> dhd = {MnyValue::Integer(1), MnyValue::Integer(MnyLayoutMagic(FLayout)),
                                     MnyValue::Integer(1036), MnyValue::Integer(1)};
        emit(0, std::move(dhd));
    }
    // Starts at 1 because DHD, at index 0, was handled above.
    for (size_t t = 1; t < FNames.size(); ++t) EmitTable(t, emit);
}

}  // namespace fvd::mnygen
