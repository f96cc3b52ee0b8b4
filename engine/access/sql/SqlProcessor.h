// The SQL processor of one prepared query: keeps the text, and on each run lexes it with the
// current parameter values (bound by value, never pasted into the text), builds and runs its
// statements one after another (the text split at ";") and keeps only the last one with its
// result. RowsAffected sums the statements of the run. A failing statement leaves the
// tables as its own rules say and the earlier statements of the text done.
#pragma once

#include "engine/access/expressions/Lexer.h"
#include "engine/access/values/SQLParams.h"
#include "engine/access/sql/SqlCommand.h"

#include <memory>
#include <string>

namespace fvd {

class TFVDSQLProcessor {
public:
    explicit TFVDSQLProcessor(TFVDSQLDatabase& database);

    // Only stores the text: nothing is checked before the query runs.
    void PrepareStatement(const std::string& text) { FText = text; }
    const std::string& Text() const { return FText; }
    TFVDSQLParams& Params() { return FParams; }
    // Waits and attempts of the statements (table locks, UPDATE retries).
    TFVDSQLContext& Context() { return FContext; }

    // Runs the text; the last statement's result set before its first row, or nullptr when
    // it has none. The result lives until the next run or the processor's end.
    TFVDSQLTable* OpenQuery();
    void ExecuteQuery() { OpenQuery(); }
    int64_t RowsAffected() const { return FRowsAffected; }

private:
    std::unique_ptr<TFVDSQLCommand> CreateCommand(TSQLCommand& command);

    std::string FText;
    TFVDSQLParams FParams;
    TFVDSQLContext FContext;
    std::unique_ptr<TFVDLexer> FLexer;
    std::unique_ptr<TFVDSQLCommand> FCommand;
    int64_t FRowsAffected = 0;
};

}  // namespace fvd
