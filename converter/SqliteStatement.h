// Thin RAII wrappers over SQLite for the export: a connection and a prepared statement.
// Every failing call throws std::runtime_error carrying SQLite's message and the SQL text's
// purpose, so the exporter can report it and drop its half-written file; a write the disk
// refused is an ExportWriteError naming its cause.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace fvd {

class SqliteDb {
public:
    explicit SqliteDb(const std::string& path);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    sqlite3* handle() const { return FDb; }
    void Exec(const std::string& sql);
    void Close();  // reports a failing close, unlike the destructor

private:
    sqlite3* FDb = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteDb& db, const std::string& sql);
    ~SqliteStatement() { sqlite3_finalize(FStmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binding indexes count from 1, as in SQLite. Bound text and blobs must outlive Step().
    void BindNull(int i);
    void BindInt(int i, int64_t v);
    void BindReal(int i, double v);
    void BindText(int i, const std::string& v);
    void BindBlob(int i, const void* data, size_t size);
    void Step();  // runs a statement that returns no rows, then resets it

private:
    void Check(int rc);
    SqliteDb& FDb;
    sqlite3_stmt* FStmt = nullptr;
};

// `name` quoted as an SQL identifier ("a""b").
std::string QuoteIdentifier(const std::string& name);

}  // namespace fvd
