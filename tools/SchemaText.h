// A dossier table's definition as statements the engine reads back: one CREATE TABLE (fields
// with their types and sizes, DEFAULT values, NOT NULL, the primary key; an AUTOINC field
// as such, its counter given back by the rows' own values) and one CREATE [UNIQUE] INDEX per
// other index; and the pieces a dump's INSERT statements are made of. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "engine/storage/tables/DatabaseData.h"
#include "tools/ResultPrinter.h"

namespace fvd {

std::vector<std::string> SchemaStatements(const TFVDTableData& table);
// A table or field name as the statement reader takes it: bare when it is a plain word,
// otherwise in brackets.
std::string SqlName(const std::string& utf8);
// A value as a literal: NULL, a bare number, or a quoted text ('O''Brien').
std::string SqlLiteral(const CellText& cell);

}  // namespace fvd
