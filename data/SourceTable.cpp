#include "data/SourceTable.h"

#include <sqlite3.h>
#include <strings.h>

#include <set>
#include <sstream>

#include "data/JetSql.h"
#include "data/SourceDatabase.h"

namespace fvd {

namespace {

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    // Doubling each embedded quote keeps the name a single identifier: my"t becomes "my""t".
    for (char c : name) { out += c; if (c == '"') out += '"'; }
    return out + "\"";
}

std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    // Only spaces and tabs are trimmed; a string that is all blanks becomes empty.
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The table's columns, so that an order names only real fields.
std::set<std::string> ColumnsOf(const SourceDatabase& db, const std::string& table) {
    if (!db.HasTable(table))
        throw SourceError(ErrorKind::Corrupt, "Table absente de la base de données exportée : " + table);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "select name from pragma_table_info(?1)";
    if (sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        throw SourceError(SqliteErrorKind(db.Handle()), sqlite3_errmsg(db.Handle()));
    }
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::set<std::string> names;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string n = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // Names are lower-cased so the order check ignores case as Jet does.
        for (auto& ch : n) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        names.insert(n);
    }
    sqlite3_finalize(stmt);
    return names;
}

std::string BuildSelect(const SourceDatabase& db, const std::string& table, const std::string& order,
                        const std::string& filter) {
    const auto columns = ColumnsOf(db, table);
    std::string sql = "select * from " + Quoted(table);
    // The filter is the program's own text ("ctid > 0"), never user input.
    if (!Trimmed(filter).empty()) sql += " where " + TranslateJet(filter);
    std::stringstream fields(order);
    std::string field;
    std::string orderBy;
    while (std::getline(fields, field, ';')) {
        field = Trimmed(field);
        if (field.empty()) continue;
        std::string lower = field;
        for (auto& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        if (!columns.count(lower))
            throw SourceError(ErrorKind::Corrupt, "Champ inconnu dans la table " + table + " : " + field);
        // The field is quoted as the caller wrote it; SQLite matches identifiers without regard to
        // ASCII case.
        orderBy += (orderBy.empty() ? "" : ", ") + Quoted(field);
    }
    // Rows without an order keep the Money file's storage order, which the rowid follows.
    sql += " order by " + (orderBy.empty() ? std::string("rowid") : orderBy + ", rowid");
    return sql;
}

}  // namespace

SourceTable::SourceTable(const SourceDatabase& db, const std::string& tableName, const std::string& order,
                         const std::string& filter)
    : SourceRows(db, BuildSelect(db, tableName, order, filter)) {}

}  // namespace fvd
