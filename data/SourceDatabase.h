// The exported Money database (a SQLite file written by the Money reader), opened read-only.
// Guarantees: the connection never writes the file; text comparisons in queries ignore case as
// Jet does (NOCASE for ASCII, plus the accent-aware JETNOCASE collation for "É" and the like).
// Expects: the file follows the exported-database contract; anything else fails at open.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace fvd {

// A failure of the source database: missing file, not an export, bad query, missing table.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
