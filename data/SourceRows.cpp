/*
 * Wraps one prepared SQLite statement as a forward cursor, with reads by field name or by column
 * number. Open prepares the text once, records the column names, lets the virtual BindParameters
 * fill the markers and steps onto the first row. Next and First move the cursor, and Close rewinds
 * it but keeps it prepared until the destructor finalizes it. Step is where rows are fetched: it
 * keeps FEof and FRowsRead in line with the statement and closes the cursor before reporting a
 * read failure.
 */
#include "data/SourceRows.h"

#include <sqlite3.h>
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "data/SourceDatabase.h"

namespace fvd {

SourceRows::SourceRows(const SourceDatabase& db, std::string sqliteText) : FDb(db), FText(std::move(sqliteText)) {}

SourceRows::~SourceRows() {
    if (FStmt) sqlite3_finalize(FStmt);
}

void SourceRows::BindParameters(sqlite3_stmt*) const {}

// The statement is prepared once and kept: a stage reopens its lookups for every row, and
// preparing the same text again each time would cost more than the lookup itself.
void SourceRows::Open() {
    // Close first resets a statement left mid-read, so a reopen starts again from the first row.
    Close();
    sqlite3* h = FDb.Handle();
    if (!FStmt) {
        if (sqlite3_prepare_v2(h, FText.c_str(), -1, &FStmt, nullptr) != SQLITE_OK) {
            // The message and kind are read before finalize, while they still describe the failed
            // prepare.
            const std::string why = sqlite3_errmsg(h);
            const ErrorKind kind = SqliteErrorKind(h);
            sqlite3_finalize(FStmt);
            FStmt = nullptr;
            throw SourceError(kind, "Requête refusée par la base de données exportée : " + why);
        }
        FNames.clear();
        for (int i = 0; i < sqlite3_column_count(FStmt); ++i) FNames.emplace_back(sqlite3_column_name(FStmt, i));
    }
    // Old values are cleared first, so a marker the subclass does not bind reads as null rather
    // than as the previous value.
    sqlite3_clear_bindings(FStmt);
    try {
        BindParameters(FStmt);
    } catch (...) {
        Close();  // no half-bound statement stays open; whatever failed goes on
        throw;
    }
    FOpen = true;
    FRowsRead = 0;
    Step();
}

void SourceRows::First() {
    if (!FOpen) throw SourceError(ErrorKind::Internal, "Lecture d'une requête fermée");
    // sqlite3_reset rewinds without clearing bindings, so First replays the same parameters from
    // the first row.
    sqlite3_reset(FStmt);
    FRowsRead = 0;
    Step();
}

int64_t SourceRows::CountRows() const {
    sqlite3* h = FDb.Handle();
    std::string text = FText;
    while (!text.empty() && (text.back() == ';' || text.back() == ' ' || text.back() == '\n')) text.pop_back();
    text = "SELECT COUNT(*) FROM (" + text + ")";
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(h, text.c_str(), -1, &raw, nullptr);
    // The unique_ptr finalizes the count statement on every path, including a throw from
    // BindParameters.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> count(raw, &sqlite3_finalize);
    if (prepared != SQLITE_OK)
        throw SourceError(SqliteErrorKind(h), std::string("Requête refusée par la base de données exportée : ") + sqlite3_errmsg(h));
    // This is the same virtual binding as in Open, so the count uses the query's current parameter
    // values.
    BindParameters(count.get());
    if (sqlite3_step(count.get()) != SQLITE_ROW)
        throw SourceError(SqliteErrorKind(h), std::string("Lecture impossible dans la base de données exportée : ") + sqlite3_errmsg(h));
    return sqlite3_column_int64(count.get(), 0);
}

void SourceRows::Next() {
    if (!FOpen) throw SourceError(ErrorKind::Internal, "Lecture d'une requête fermée");
    // Past the last row Next does nothing, so repeated calls stay at Eof.
    if (!FEof) Step();
}

// Closing resets the kept statement, which ends its read of the database.
void SourceRows::Close() {
    if (FStmt) sqlite3_reset(FStmt);
    FOpen = false;
    // Setting Eof makes any field read by name after Close throw through Column.
    FEof = true;
}

void SourceRows::Step() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) {
        FEof = false;
        ++FRowsRead;
    } else if (rc == SQLITE_DONE) {
        FEof = true;
    } else {
        // The message and kind are taken before Close, whose reset touches the connection again.
        const std::string why = sqlite3_errmsg(FDb.Handle());
        const ErrorKind kind = SqliteErrorKind(FDb.Handle());
        Close();
        throw SourceError(kind, "Lecture impossible dans la base de données exportée : " + why);
    }
}

int SourceRows::Column(const std::string& field) const {
    // Reads by name demand a current row; the overloads that take a column number skip this check.
    if (!FOpen || FEof) throw SourceError(ErrorKind::Internal, "Pas de ligne courante pour lire le champ " + field);
    return IndexOf(field);
}

int SourceRows::IndexOf(const std::string& field) const {
    for (size_t i = 0; i < FNames.size(); ++i) {
        // The match ignores case, and when two columns share a name the first one wins.
        if (strcasecmp(FNames[i].c_str(), field.c_str()) == 0) return static_cast<int>(i);
    }
    throw SourceError(ErrorKind::Corrupt, "Champ inconnu dans la base de données exportée : " + field);
}

bool SourceRows::IsNull(const std::string& field) const { return IsNull(Column(field)); }

bool SourceRows::IsNull(int c) const { return sqlite3_column_type(FStmt, c) == SQLITE_NULL; }

int32_t SourceRows::AsInteger(const std::string& field) const { return AsInteger(Column(field)); }

int64_t SourceRows::AsAmount(const std::string& field) const { return AsAmount(Column(field)); }

int32_t SourceRows::AsInteger(int c) const {
    if (sqlite3_column_type(FStmt, c) == SQLITE_FLOAT) {
        // A float is rounded half away from zero, 2.5 to 3, before the cast to 32 bits; a null
        // reads as 0.
        return static_cast<int32_t>(std::llround(sqlite3_column_double(FStmt, c)));
    }
    return static_cast<int32_t>(sqlite3_column_int64(FStmt, c));
}

std::string SourceRows::AsString(const std::string& field) const {
    const int c = Column(field);
    const unsigned char* text = sqlite3_column_text(FStmt, c);
    if (!text) return {};
    // sqlite3_column_bytes is asked after sqlite3_column_text, so the length is that of the UTF-8
    // text just produced, and embedded NUL bytes are kept.
    return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(FStmt, c));
}

int64_t SourceRows::AsAmount(int c) const {
    switch (sqlite3_column_type(FStmt, c)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
            return sqlite3_column_int64(FStmt, c);
        case SQLITE_FLOAT:   // same unit as the stored integers, only carried as a float
            return std::llround(sqlite3_column_double(FStmt, c));
        default: {           // an exact decimal text, "-45.5"
            const unsigned char* texte = sqlite3_column_text(FStmt, c);
            const std::string t = texte ? reinterpret_cast<const char*>(texte) : "";
            char* end = nullptr;
            // For "-45.5", whole is -45, the loop takes one digit, padding turns frac into 5000,
            // and the result is -45*10000 - 5000 = -455000. Digits past the fourth are dropped,
            // not rounded: "1.23456" gives 12345.
            const long long whole = std::strtoll(t.c_str(), &end, 10);
            long long frac = 0;
            int digits = 0;
            if (end && *end == '.') {
                for (const char* p = end + 1; *p >= '0' && *p <= '9'; ++p) {
                    if (digits < 4) { frac = frac * 10 + (*p - '0'); ++digits; }
                }
            }
            while (digits++ < 4) frac *= 10;
            // The sign is looked for in the whole text because in "-0.5" the whole part is 0,
            // which carries no sign; the result is still -5000.
            const bool negative = !t.empty() && t.find('-') != std::string::npos;
            return whole * 10000 + (negative ? -frac : frac);
        }
    }
}

double SourceRows::AsFloat(const std::string& field) const {
    return sqlite3_column_double(FStmt, Column(field));
}

double SourceRows::AsDateTime(const std::string& field) const { return AsFloat(field); }

bool SourceRows::AsBoolean(const std::string& field) const {
    return sqlite3_column_int64(FStmt, Column(field)) != 0;
}

}  // namespace fvd
