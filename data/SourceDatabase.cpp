/*
 * Opens the exported SQLite file read-only, registers the JETNOCASE collation on it and confirms
 * it is a finished export, and maps SQLite failures onto the program's error kinds. Open checks
 * that the file exists, opens the connection, hands SQLite an ICU French collator at secondary
 * strength through CompareJet and DeleteCollator, then asks HasTable for _export. Any SourceError
 * raised on the way takes its kind from SqliteErrorKind. The collator lives as long as the
 * connection, which frees it through DeleteCollator.
 */
#include "data/SourceDatabase.h"

#include <sqlite3.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <filesystem>

#include "data/JetSql.h"
#include "platform/Paths.h"

namespace fvd {

namespace {

// Jet compares text without regard to case but with regard to accents: ICU at secondary strength.
int CompareJet(void* collator, int n1, const void* s1, int n2, const void* s2) {
    // SQLite passes each string as UTF-8 bytes with a length and no terminator, so both are
    // wrapped as StringPieces of exactly n1 and n2 bytes.
    auto* coll = static_cast<icu::Collator*>(collator);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = coll->compareUTF8(
        icu::StringPiece(static_cast<const char*>(s1), n1),
        icu::StringPiece(static_cast<const char*>(s2), n2), status);
    // A comparison that ICU reports as failed reads as equal, not as an order.
    if (U_FAILURE(status)) return 0;
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

void DeleteCollator(void* collator) { delete static_cast<icu::Collator*>(collator); }

}  // namespace

ErrorKind SqliteErrorKind(sqlite3* db) {
    // The mask keeps the primary result code, so an extended code such as SQLITE_IOERR_READ lands
    // on its base case.
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        return ErrorKind::Corrupt;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_READONLY:
        return ErrorKind::Io;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorKind::Locked;
    default: {
        // A statement naming what the file lacks: the export is not of the expected shape.
        const std::string why = sqlite3_errmsg(db);
        // rfind at position 0 tests for a prefix: a message starting with "no such table" is
        // Corrupt, any other message is Internal.
        if (why.rfind("no such table", 0) == 0 || why.rfind("no such column", 0) == 0) return ErrorKind::Corrupt;
        return ErrorKind::Internal;
    }
    }
}

std::unique_ptr<SourceDatabase> SourceDatabase::Open(const std::string& path) {
    if (!std::filesystem::is_regular_file(platform::PathFromUtf8(path))) {
        throw SourceError(ErrorKind::Io, "Base de données exportée introuvable : " + path);
    }
    sqlite3* db = nullptr;
    // A read-only connection cannot write the file. Even a failed open may return a handle, which
    // carries the message and must still be closed.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw SourceError(ErrorKind::Io, "Ouverture impossible de la base de données exportée " + path + " : " + why);
    }
    // From here on the unique_ptr owns the connection, so any throw below closes it through the
    // destructor.
    std::unique_ptr<SourceDatabase> result(new SourceDatabase(db, path));

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale::getFrench(), status));
    if (U_FAILURE(status))
        throw SourceError(ErrorKind::Internal, "Collation indisponible pour la base de données exportée");
    // Secondary strength ignores case but keeps accents: "e" equals "E" but not "é".
    coll->setStrength(icu::Collator::SECONDARY);
    if (sqlite3_create_collation_v2(db, kJetCollation, SQLITE_UTF8, coll.get(), CompareJet, DeleteCollator) !=
        SQLITE_OK) {
        throw SourceError(ErrorKind::Internal, "Collation refusée par la base de données exportée");
    }
    // Ownership passes to SQLite only once registration has succeeded; on a failure above, the
    // unique_ptr still frees the collator.
    coll.release();

    // A foreign file fails here ("file is not a database"); an unfinished export has no _export.
    bool complete = false;
    try {
        complete = result->HasTable("_export");
    } catch (const SourceError& e) {
        // Only a file SQLite cannot read as a database is foreign; a failing disk is told as such.
        if (e.Kind() != ErrorKind::Corrupt) throw;
        throw SourceError(ErrorKind::Corrupt,
                          "Le fichier " + path + " n'est pas une base de données exportée : " + e.what());
    }
    if (!complete) {
        throw SourceError(ErrorKind::Corrupt,
                          "Le fichier " + path + " n'est pas une exportation complète d'un fichier Money");
    }
    return result;
}

// sqlite3_close_v2 postpones the actual close until statements still prepared on the connection
// are finalized, instead of failing with SQLITE_BUSY.
SourceDatabase::~SourceDatabase() { sqlite3_close_v2(FDb); }

bool SourceDatabase::HasTable(const std::string& name) const {
    sqlite3_stmt* stmt = nullptr;
    // With collate nocase, a lookup of "_EXPORT" finds "_export"; the name is bound, not pasted
    // in. On a file that is not a database the prepare itself fails, which SqliteErrorKind reports
    // as Corrupt.
    if (sqlite3_prepare_v2(FDb, "select 1 from sqlite_master where type='table' and name=?1 collate nocase", -1,
                           &stmt, nullptr) != SQLITE_OK) {
        throw SourceError(SqliteErrorKind(FDb), sqlite3_errmsg(FDb));
    }
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SourceError(SqliteErrorKind(FDb), sqlite3_errmsg(FDb));
    // At most one row is read: a row means the table exists, SQLITE_DONE means it does not.
    return rc == SQLITE_ROW;
}

}  // namespace fvd
