// The SQL processor of one prepared query: keeps the text, and on each run lexes it with the
// current parameter values (bound by value, never pasted into the text), builds and runs its
// statements one after another (the text split at ";") and keeps only the last one with its
// result. RowsAffected sums the statements of the run. A failing statement leaves the
// tables as its own rules say and the earlier statements of the text done.
#pragma once

#include "engine/access/expressions/Lexer.h"
#include "engine/access/values/SQLParams.h"
#include "engine/access/sql/SqlCommand.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // Each statement of the text, not the ones inside it, asked for a result read as it is
    // walked (TFVDSQLCommand::StreamResult): for a caller that prints each result once.
    void SetStreamResults(bool stream) { FStreamResults = stream; }

    // Runs the text; the last statement's result set before its first row, or nullptr when
    // it has none. The result lives until the next run or the processor's end.
    TFVDSQLTable* OpenQuery();
    void ExecuteQuery() { OpenQuery(); }
    int64_t RowsAffected() const { return FRowsAffected; }

    // The text's statements parsed, none run, so that a caller can decide from what they are
    // (one that writes is refused on a dossier flagged for repair) before RunParsed runs them.
    void ParseAll();
    bool AnyParsedWrites() const;
    // Runs the parsed statements in order; after each, visit gets its result (before its first
    // row; nullptr when it has none) and the rows it changed. A failure stops the walk, the
    // statements before it done.
    void RunParsed(const std::function<void(TFVDSQLTable* result, int64_t rowsAffected)>& visit);

private:
    std::unique_ptr<TFVDSQLCommand> CreateCommand(TSQLCommand& command);

    std::string FText;
    TFVDSQLParams FParams;
    TFVDSQLContext FContext;
    std::unique_ptr<TFVDLexer> FLexer;
    std::unique_ptr<TFVDSQLCommand> FCommand;
    std::vector<std::unique_ptr<TFVDSQLCommand>> FParsed;
    int64_t FRowsAffected = 0;
    bool FStreamResults = false;
};

}  // namespace fvd
