// The base of every statement: parsed from the tokens of one command of the lexer, then
// executed against a database. A statement with a result keeps it until it is freed.
// RowsAffected counts the rows the statement inserted, changed or deleted.
#pragma once

#include "engine/access/expressions/Lexer.h"
#include "engine/access/sql/SqlTableAccess.h"
#include "engine/access/sql/SqlTokenReader.h"

#include <cstdint>

namespace fvd {

// What a running statement works with, and how long it waits for what others hold.
struct TFVDSQLContext {
    TFVDSQLDatabase* Database = nullptr;
    int LockAttempts = 1125;        // for a table lock, ltRW
    int LockPauseMs = 80;
    int UpdateAttempts = 15;        // runs of an UPDATE before its error goes on
    int UpdateRetryPauseMs = 100;
};

class TFVDSQLCommand {
public:
    explicit TFVDSQLCommand(TSQLCommand& command) : FTokens(command) {}
    virtual ~TFVDSQLCommand() = default;

    virtual void Parse() = 0;
    virtual void ExecSQL(TFVDSQLContext& context) = 0;
    // The statement's result, set before its first row; nullptr for statements without one.
    virtual TFVDSQLTable* GetResultCursor() { return nullptr; }
    // Asks for a result that reads its rows as it is walked, where the statement can give one
    // (a lone select needing no result set: TFVDSQLSelect). Such a result walks once, in the
    // table's order, keeps its table open until the statement is freed, answers RecordCount
    // -1 and has no bookmarks: for a caller that only prints it, before the next statement.
    virtual void StreamResult() {}
    // Whether running the parsed statement may change a table or the schema: every statement
    // but a SELECT without INTO and the transaction commands.
    virtual bool Writes() const { return true; }
    int64_t RowsAffected() const { return FRowsAffected; }
    // Whether a failure undoes everything the statement wrote. INSERT ... VALUES keeps the
    // rows posted before a refused one; only a write that failed half-way undoes it whole.
    virtual bool UndoneAsAWhole() const { return true; }

protected:
    TFVDSQLTokenReader FTokens;
    int64_t FRowsAffected = 0;
};

}  // namespace fvd
