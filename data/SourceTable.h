// A table of the exported Money database read in a given order, optionally filtered.
// Expects: an order as one or more field names separated by ";" ("hcrncFrom;hcrncTo;fHist"),
// a filter as a Jet condition ("ctid > 0"). Names are checked against the table: a name that
// is not one of its columns is refused, never pasted into the statement.
#pragma once

#include <string>

#include "data/SourceRows.h"

namespace fvd {

class SourceTable : public SourceRows {
public:
    SourceTable(const SourceDatabase& db, const std::string& tableName, const std::string& order,
                const std::string& filter = "");
};

}  // namespace fvd
