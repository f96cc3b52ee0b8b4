/*
 * Wraps a SQLite connection and its prepared statements. SqliteDb opens or creates the database,
 * runs plain SQL and closes the connection. SqliteStatement prepares against a SqliteDb and binds
 * values; Step runs the statement once, then resets it and clears its bindings for the next run.
 * Every failure goes through Fail, which turns full-disk and I/O errors into ExportWriteError and
 * anything else into std::runtime_error.
 */
#include "converter/SqliteStatement.h"

#include "converter/ExportWriteError.h"

namespace fvd {

namespace {
// A refused write (full or failing disk, read-only folder) is an ExportWriteError with its
// cause; anything else a plain runtime_error.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // A null handle stands for an out-of-memory failure and is reported as SQLITE_NOMEM.
    const int rc = db ? sqlite3_errcode(db) : SQLITE_NOMEM;
    if (rc == SQLITE_FULL) throw ExportWriteError(ExportWriteError::Cause::DiskFull, message);
    if (rc == SQLITE_IOERR || rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN) {
        // The file's own last error: the connection's may have been overwritten since.
        int err = 0;
        // A zero errno counts as no answer and is replaced by the connection's system errno.
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &err) != SQLITE_OK || err == 0)
            err = sqlite3_system_errno(db);
        throw ExportWriteError(ExportWriteError::CauseOfErrno(err), message);
    }
    throw std::runtime_error(message);
}
}  // namespace

SqliteDb::SqliteDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 may hand back a handle even when it fails. The handle is read for the
        // message and errno, then closed.
        std::string message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
        const int err = FDb ? sqlite3_system_errno(FDb) : 0;
        sqlite3_close(FDb);
        FDb = nullptr;
        // With an errno the failure is an ExportWriteError; without one it is a plain
        // runtime_error.
        if (err != 0) throw ExportWriteError(ExportWriteError::CauseOfErrno(err), "cannot create " + path + ": " + message);
        throw std::runtime_error("cannot create " + path + ": " + message);
    }
}

// sqlite3_close_v2 defers the close while prepared statements remain unfinalized.
SqliteDb::~SqliteDb() { sqlite3_close_v2(FDb); }

void SqliteDb::Exec(const std::string& sql) {
    if (sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(FDb, sql);
}

void SqliteDb::Close() {
    // FDb is cleared only after a successful close, because Fail throws first.
    if (FDb && sqlite3_close(FDb) != SQLITE_OK) Fail(FDb, "closing the export");
    FDb = nullptr;
}

SqliteStatement::SqliteStatement(SqliteDb& db, const std::string& sql) : FDb(db) {
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), static_cast<int>(sql.size()), &FStmt, nullptr) != SQLITE_OK)
        Fail(db.handle(), sql);
}

void SqliteStatement::Check(int rc) {
    if (rc != SQLITE_OK) Fail(FDb.handle(), sqlite3_sql(FStmt));
}

void SqliteStatement::BindNull(int i) { Check(sqlite3_bind_null(FStmt, i)); }
void SqliteStatement::BindInt(int i, int64_t v) { Check(sqlite3_bind_int64(FStmt, i, v)); }
void SqliteStatement::BindReal(int i, double v) { Check(sqlite3_bind_double(FStmt, i, v)); }
void SqliteStatement::BindText(int i, const std::string& v) {
    // With SQLITE_STATIC, SQLite does not copy the text, so v must stay alive until the Step that
    // uses it.
    Check(sqlite3_bind_text64(FStmt, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8));
}
void SqliteStatement::BindBlob(int i, const void* data, size_t size) {
    // A non-null pointer for empty data binds a zero-length blob rather than NULL.
    Check(sqlite3_bind_blob64(FStmt, i, size ? data : "", size, SQLITE_STATIC));
}

void SqliteStatement::Step() {
    int rc = sqlite3_step(FStmt);
    // The statement is reset straight after the step, so it is ready for its next run whichever
    // way the step ended.
    sqlite3_reset(FStmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(FDb.handle(), sqlite3_sql(FStmt));
    // Bindings are cleared only after a successful step.
    sqlite3_clear_bindings(FStmt);
}

// Each double quote is doubled and the name is wrapped in double quotes. For example, a"b becomes
// "a""b".
std::string QuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace fvd
