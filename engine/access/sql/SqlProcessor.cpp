/*
 * Turns the stored text into command objects and runs them. CreateCommand picks a command class
 * from the first token, and for CREATE, DROP and ALTER also from the second. OpenQuery lexes,
 * parses and runs each statement in turn, keeping only the last one in FCommand. ParseAll and
 * RunParsed split that same work into a parse pass over every statement and a later run pass.
 * Outside a transaction, each run is wrapped in a StatementUndo, so a failing statement's changes
 * are undone before its exception leaves, and FRowsAffected is reset at the start of a run and
 * summed per statement.
 */
#include "engine/access/sql/SqlProcessor.h"

#include "engine/access/sql/SqlDdl.h"
#include "engine/access/sql/SqlDelete.h"
#include "engine/access/sql/SqlInsert.h"
#include "engine/access/sql/SqlTransactionCommands.h"
#include "engine/access/sql/SqlUnion.h"
#include "engine/access/sql/SqlUpdate.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// A statement's changes, undone as a whole unless it completes. The statement's own
// cursors are released first, so that the database can read its tables again.
class StatementUndo {
public:
    // The undo is active only when no transaction is open; inside a transaction no statement scope
    // is begun here and the destructor does nothing.
    StatementUndo(TFVDSQLDatabase& database, std::unique_ptr<TFVDSQLCommand>& command)
        : LDatabase(database), LCommand(command), FActive(!database.InTransaction()) {
        if (FActive) LDatabase.BeginStatement();
    }
    // FActive is still set here only when ExecSQL threw before Done(). whole is true when the
    // command is already gone or reports UndoneAsAWhole. LCommand refers to the caller's own
    // unique_ptr, so resetting it destroys FCommand or the FParsed entry itself, releasing its
    // cursors before UndoStatement runs.
    ~StatementUndo() {
        if (!FActive) return;
        // Everything is swallowed because a destructor that throws while the statement's exception
        // is unwinding would terminate the program.
        try {
            const bool whole = !LCommand || LCommand->UndoneAsAWhole();
            LCommand.reset();
            LDatabase.UndoStatement(whole);
        } catch (...) {
            // the journal stays: the next opening of the file rolls it back
        }
    }
    StatementUndo(const StatementUndo&) = delete;
    StatementUndo& operator=(const StatementUndo&) = delete;
    // Called right after ExecSQL returns, so a statement that completed is left in place.
    void Done() { FActive = false; }

private:
    TFVDSQLDatabase& LDatabase;
    std::unique_ptr<TFVDSQLCommand>& LCommand;
    bool FActive;
};

}  // namespace

// Only the database is set; the other context fields keep their defaults.
TFVDSQLProcessor::TFVDSQLProcessor(TFVDSQLDatabase& database) { FContext.Database = &database; }

// The class is chosen by peeking; a leading parenthesis is read as a parenthesised select
// expression.
std::unique_ptr<TFVDSQLCommand> TFVDSQLProcessor::CreateCommand(TSQLCommand& command) {
    TFVDSQLTokenReader tokens(command);
    if (tokens.AtEnd()) throw EFVDException(native::BlankSQLCommand_30146);
    const TToken& first = *tokens.Peek();
    if (first.Is(rwSELECT) || first.TokenType == tktLeftParenthesis) return std::make_unique<TFVDSQLUnion>(command);
    if (first.Is(rwINSERT)) return std::make_unique<TFVDSQLInsert>(command);
    if (first.Is(rwUPDATE)) return std::make_unique<TFVDSQLUpdate>(command);
    if (first.Is(rwDELETE)) return std::make_unique<TFVDSQLDelete>(command);
    if (first.Is(rwSTART)) return std::make_unique<TFVDSQLStartTransaction>(command);
    if (first.Is(rwCOMMIT)) return std::make_unique<TFVDSQLCommit>(command);
    if (first.Is(rwROLLBACK)) return std::make_unique<TFVDSQLRollback>(command);

    // Table and index definitions.
    auto objectType = [&](int code, std::initializer_list<TReservedWord> words) {
        // With no second token, the keyword is taken before failing, and the code is passed as an
        // extra message argument.
        if (!tokens.Peek(1)) {
            tokens.Take();
            tokens.Fail(code, native::ObjectTypeExpected, code);
        }
        for (TReservedWord w : words)
            if (tokens.IsWord(w, 1)) return w;
        tokens.Take();
        tokens.Fail(code, native::ObjectTypeExpected);
    };
    if (first.Is(rwCREATE)) {
        // CREATE UNIQUE returns rwUNIQUE, which is not rwTABLE, so CREATE UNIQUE INDEX falls
        // through to TFVDDDLCreateIndex.
        if (objectType(30147, {rwTABLE, rwINDEX, rwUNIQUE}) == rwTABLE) return std::make_unique<TFVDDDLCreateTable>(command);
        return std::make_unique<TFVDDDLCreateIndex>(command);
    }
    if (first.Is(rwDROP)) {
        if (objectType(30148, {rwTABLE, rwINDEX}) == rwTABLE) return std::make_unique<TFVDDDLDropTable>(command);
        return std::make_unique<TFVDDDLDropIndex>(command);
    }
    if (first.Is(rwALTER)) {
        // ALTER accepts only TABLE; the returned word is not needed because anything else fails
        // inside objectType.
        objectType(30149, {rwTABLE});
        return std::make_unique<TFVDDDLAlterTable>(command);
    }
    if (first.Is(rwRENAME)) return std::make_unique<TFVDDDLRenameTable>(command);
    if (first.Is(rwTRUNCATE)) return std::make_unique<TFVDDDLTruncateTable>(command);
    tokens.Fail(30153, native::SqlTokenExpected);
}

TFVDSQLTable* TFVDSQLProcessor::OpenQuery() {
    // The previous command is destroyed before the lexer whose command it was built from.
    FRowsAffected = 0;
    FCommand.reset();
    FLexer.reset();
    // FParams is passed so that parameter tokens carry their current values when the text is
    // lexed.
    FLexer = std::make_unique<TFVDLexer>(FText, &FParams, false);
    if (FLexer->Commands().empty()) throw EFVDException(native::BlankSQLCommand_30145);
    while (FLexer->NextCommand()) {
        // The previous statement is freed before the next is created, so only the last survives
        // the loop.
        FCommand.reset();
        FCommand = CreateCommand(FLexer->CurrentCommand());
        FCommand->Parse();
        if (FStreamResults) FCommand->StreamResult();
        // The undo scope begins only after Parse succeeded, so a parse error opens no statement
        // scope.
        StatementUndo undo(*FContext.Database, FCommand);
        FCommand->ExecSQL(FContext);
        undo.Done();
        FRowsAffected += FCommand->RowsAffected();
    }
    TFVDSQLTable* result = FCommand->GetResultCursor();
    if (result) result->First();
    return result;
}

// Every statement is parsed and kept in FParsed; none runs and no undo scope is opened.
void TFVDSQLProcessor::ParseAll() {
    FRowsAffected = 0;
    FCommand.reset();
    FParsed.clear();
    FLexer.reset();
    FLexer = std::make_unique<TFVDLexer>(FText, &FParams, false);
    if (FLexer->Commands().empty()) throw EFVDException(native::BlankSQLCommand_30145);
    while (FLexer->NextCommand()) {
        FParsed.push_back(CreateCommand(FLexer->CurrentCommand()));
        FParsed.back()->Parse();
        if (FStreamResults) FParsed.back()->StreamResult();
    }
}

bool TFVDSQLProcessor::AnyParsedWrites() const {
    for (const auto& command : FParsed)
        if (command->Writes()) return true;
    return false;
}

void TFVDSQLProcessor::RunParsed(const std::function<void(TFVDSQLTable*, int64_t)>& visit) {
    for (auto& command : FParsed) {
        {
            // The inner block ends the undo scope before visit is called and before the next
            // command runs. On failure, the earlier commands are already freed and the later ones
            // stay in FParsed until the next ParseAll.
            StatementUndo undo(*FContext.Database, command);
            command->ExecSQL(FContext);
            undo.Done();
        }
        FRowsAffected += command->RowsAffected();
        TFVDSQLTable* result = command->GetResultCursor();
        if (result) result->First();
        visit(result, command->RowsAffected());
        // This frees the cursor that visit received, so visit must not keep it.
        command.reset();  // its result is no longer needed
    }
    FParsed.clear();
}

}  // namespace fvd
