// Mechanical translation of the Jet SQL texts the stages use into SQLite's dialect.
// Outside quoted strings: [name] -> "name"; True/False -> 1/0; #m/d/yyyy# -> the OLE date
// number; & -> || (Jet's concatenation); a text literal gets COLLATE JETNOCASE, and so does the
// left operand of "x in ('..', ..)", so that text comparisons ignore case as Jet's do.
// Quoted strings are copied untouched; iif, exists, union and subqueries run as written.
#pragma once

#include <string>

namespace fvd {

// The collation the source connection registers: case-insensitive, accent-sensitive.
inline constexpr const char* kJetCollation = "JETNOCASE";

std::string TranslateJet(const std::string& jetText);

}  // namespace fvd
