// A Jet query on the exported Money database, with named integer parameters (":htrn").
// Guarantees: parameter values are bound, never pasted into the text; a query reopened with a
// new value yields only that value's rows. The Jet text is translated by JetSql first.
// Expects: every parameter set before Open; an unset parameter is an error, not a null.
#pragma once

#include <map>
#include <string>

#include "data/SourceRows.h"

namespace fvd {

class SourceQuery : public SourceRows {
public:
    SourceQuery(const SourceDatabase& db, const std::string& jetText);
    void SetParam(const std::string& name, int64_t value);

protected:
    void BindParameters(sqlite3_stmt* stmt) const override;

private:
    std::map<std::string, int64_t> FParams;   // keys in lower case
};

}  // namespace fvd
