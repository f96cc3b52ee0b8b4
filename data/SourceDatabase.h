// The exported Money database (a SQLite file written by the Money reader), opened read-only.
// Guarantees: the connection never writes the file; text comparisons in queries ignore case as
// Jet does (NOCASE for ASCII, plus the accent-aware JETNOCASE collation for "É" and the like).
// Expects: the file follows the exported-database contract; anything else fails at open.
#pragma once

#include <memory>
#include <string>

#include "platform/Error.h"

struct sqlite3;

namespace fvd {

// A failure of the source database, with its kind: a missing or unreadable file (Io), a file
// that is no complete export or lacks a table or field (Corrupt), a query or a use of it that
// the program got wrong (Internal), a file held by another program (Locked).
class SourceError : public Error {
public:
    SourceError(ErrorKind kind, const std::string& what) : Error(kind, what) {}
};

// The kind of the last failure SQLite reports on db: damaged or foreign file, missing table or
// column -> Corrupt; read, write or open failure -> Io; busy -> Locked; anything else Internal.
ErrorKind SqliteErrorKind(sqlite3* db);

class SourceDatabase {
public:
    // Opens the file read-only and checks that it is an exported Money database.
    static std::unique_ptr<SourceDatabase> Open(const std::string& path);
    ~SourceDatabase();
    SourceDatabase(const SourceDatabase&) = delete;
    SourceDatabase& operator=(const SourceDatabase&) = delete;

    sqlite3* Handle() const { return FDb; }
    const std::string& Path() const { return FPath; }
    bool HasTable(const std::string& name) const;

private:
    SourceDatabase(sqlite3* db, std::string path) : FDb(db), FPath(std::move(path)) {}
    sqlite3* FDb;
    std::string FPath;
};

}  // namespace fvd
