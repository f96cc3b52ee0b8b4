// A query's statement on a dossier: the SQL processor over the dossier's tables, run with
// the query's parameters (bound by value), and the rows of a SELECT offered to the dataset as
// a read-only cursor that can move both ways and be filtered.
#pragma once

#include <memory>
#include <string>

#include "engine/access/components/DatasetBackend.h"
#include "engine/access/components/QuerySqlTables.h"
#include "engine/access/sql/SqlProcessor.h"

namespace fvd {

class FVDQueryStatement : public DatasetStatement {
public:
    FVDQueryStatement(TFVDDatabaseData& data, const std::string& sqlText);

    bool ReturnsRows() const override { return false; }
    int64_t Execute(const TFVDSQLParams& params) override;
    // The cursor reads the processor's result: it must be freed before this statement.
    std::unique_ptr<DatasetCursor> Open(const TFVDSQLParams& params, bool& readOnly) override;

private:
    FVDQuerySqlDatabase FDatabase;
    TFVDSQLProcessor FProcessor;
};

}  // namespace fvd
