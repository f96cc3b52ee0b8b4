/*
 * Runs a Jet query through SourceRows once TranslateJet has turned it into SQLite text, binding
 * named integer parameters kept in a map. SetParam may be called in any order before Open.
 * BindParameters, called by SourceRows on each Open and by CountRows, looks up each marker without
 * regard to case.
 */
#include "data/SourceQuery.h"

#include <sqlite3.h>

#include <cctype>

#include "data/JetSql.h"
#include "data/SourceDatabase.h"

namespace fvd {

namespace {

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

SourceQuery::SourceQuery(const SourceDatabase& db, const std::string& jetText) : SourceRows(db, TranslateJet(jetText)) {}

// Keys are lower-cased, so SetParam("HTRN", 5) meets the marker :htrn; a later call for the same
// name replaces the value.
void SourceQuery::SetParam(const std::string& name, int64_t value) { FParams[Lower(name)] = value; }

void SourceQuery::BindParameters(sqlite3_stmt* stmt) const {
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        if (!raw || raw[0] != ':') throw SourceError(ErrorKind::Internal, "Paramètre sans nom dans une requête");
        const std::string name = Lower(raw + 1);
        const auto it = FParams.find(name);
        if (it == FParams.end()) throw SourceError(ErrorKind::Internal, "Paramètre sans valeur : " + name);
        sqlite3_bind_int64(stmt, i, it->second);
    }
}

}  // namespace fvd
