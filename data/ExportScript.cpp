/*
 * Concatenates SQL script files and runs them in one sqlite3_exec call on a newly created SQLite
 * file, reporting every failure as a SourceError.
 */
#include "data/ExportScript.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/SourceDatabase.h"
#include "platform/Paths.h"

namespace fvd {

void ConstruitBaseExportee(const std::vector<std::string>& scriptPaths, const std::string& path) {
    std::error_code ec;
    // An existing empty file is accepted and written into. The error_code overloads keep
    // filesystem errors from throwing here.
    if (std::filesystem::exists(platform::PathFromUtf8(path), ec) && std::filesystem::file_size(platform::PathFromUtf8(path), ec) > 0) {
        throw SourceError(ErrorKind::Usage, "Le fichier existe déjà : " + path);
    }
    std::string sql;
    for (const auto& script : scriptPaths) {
        std::ifstream in(platform::PathFromUtf8(script), std::ios::binary);
        if (!in) throw SourceError(ErrorKind::Io, "Script introuvable : " + script);
        std::stringstream ss;
        ss << in.rdbuf();
        sql += ss.str();
        // The newline keeps the end of one script from running straight into the start of the
        // next.
        sql += "\n";
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw SourceError(ErrorKind::Io, "Création impossible de " + path + " : " + why);
    }
    char* err = nullptr;
    // sqlite3_exec runs the statements in order and stops at the first error. Earlier statements
    // stay in the file, which is left in place.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string why = err ? err : "";
    // The message is copied before freeing. sqlite3_free accepts a null pointer.
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw SourceError(ErrorKind::Usage, "Script refusé pour " + path + " : " + why);
}

}  // namespace fvd
