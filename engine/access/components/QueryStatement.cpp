/*
 * Runs one prepared SQL text against a dossier. The statement is prepared once at construction;
 * each Execute or Open assigns the parameters before running. Execute returns the processor's
 * affected-row count, and Open wraps the result table in a cursor that is always reported
 * read-only, or returns nullptr when there is no result.
 */
#include "engine/access/components/QueryStatement.h"

#include "engine/access/sql/FVDQueryResultCursor.h"

namespace fvd {

FVDQueryStatement::FVDQueryStatement(TFVDDatabaseData& data, const std::string& sqlText)
    : FDatabase(data), FProcessor(FDatabase) {
    FProcessor.PrepareStatement(sqlText);
}

int64_t FVDQueryStatement::Execute(const TFVDSQLParams& params) {
    FProcessor.Params() = params;
    FProcessor.ExecuteQuery();
    return FProcessor.RowsAffected();
}

std::unique_ptr<DatasetCursor> FVDQueryStatement::Open(const TFVDSQLParams& params, bool& readOnly) {
    FProcessor.Params() = params;
    TFVDSQLTable* result = FProcessor.OpenQuery();
    readOnly = true;
    // readOnly is set before this return, so the caller gets it even without a cursor.
    if (!result) return nullptr;
    return std::make_unique<FVDQueryResultCursor>(*result);
}

}  // namespace fvd
