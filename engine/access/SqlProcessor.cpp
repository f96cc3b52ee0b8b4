/*
 * Turns SQL text into commands and runs them in order. The lexer splits the text into commands,
 * CreateCommand picks the command class from each command's first token, and every command is
 * parsed and then executed against the shared context. OpenQuery sums the rows each command
 * affected and returns the result cursor of the last command only, rewound to its start.
 */
#include "engine/access/SqlProcessor.h"

#include "engine/access/SqlDelete.h"
#include "engine/access/SqlInsert.h"
#include "engine/access/SqlTransactionCommands.h"
#include "engine/access/SqlUnion.h"
#include "engine/access/SqlUpdate.h"
#include "engine/storage/FVDException.h"

namespace fvd {

TFVDSQLProcessor::TFVDSQLProcessor(TFVDSQLDatabase& database) { FContext.Database = &database; }

std::unique_ptr<TFVDSQLCommand> TFVDSQLProcessor::CreateCommand(TSQLCommand& command) {
    TFVDSQLTokenReader tokens(command);
    if (tokens.AtEnd()) throw EFVDException(30146, "Blank SQL command");
    const TToken& first = *tokens.Peek();
    // A statement that opens with a parenthesis is read as a union of selects.
    if (first.Is(rwSELECT) || first.TokenType == tktLeftParenthesis) return std::make_unique<TFVDSQLUnion>(command);
    if (first.Is(rwINSERT)) return std::make_unique<TFVDSQLInsert>(command);
    if (first.Is(rwUPDATE)) return std::make_unique<TFVDSQLUpdate>(command);
    if (first.Is(rwDELETE)) return std::make_unique<TFVDSQLDelete>(command);
    if (first.Is(rwSTART)) return std::make_unique<TFVDSQLStartTransaction>(command);
    if (first.Is(rwCOMMIT)) return std::make_unique<TFVDSQLCommit>(command);
    if (first.Is(rwROLLBACK)) return std::make_unique<TFVDSQLRollback>(command);

    // Table and index definitions are recognised but not carried out by this processor.
    auto objectType = [&](int code, std::initializer_list<TReservedWord> words) {
        const char* format = "Object type keyword expected, but '%s' found at line %d, column %d";
        if (!tokens.Peek(1)) {
            tokens.Take();
            tokens.Fail(code, format, code);
        }
        for (TReservedWord w : words)
            if (tokens.IsWord(w, 1)) throw EFVDException(30040, "Not implemented yet");
        tokens.Take();
        tokens.Fail(code, format);
    };
    if (first.Is(rwCREATE)) objectType(30147, {rwTABLE, rwINDEX, rwUNIQUE});
    if (first.Is(rwDROP)) objectType(30148, {rwTABLE, rwINDEX});
    if (first.Is(rwALTER)) objectType(30149, {rwTABLE});
    if (first.Is(rwRENAME) || first.Is(rwTRUNCATE)) throw EFVDException(30040, "Not implemented yet");
    tokens.Fail(30153, "SQL token expected, but '%s' found at line %d, column %d");
}

TFVDSQLTable* TFVDSQLProcessor::OpenQuery() {
    FRowsAffected = 0;
    // The previous command is released before the lexer it was built from is replaced.
    FCommand.reset();
    FLexer.reset();
    FLexer = std::make_unique<TFVDLexer>(FText, &FParams, false);
    // Text with no commands at all gets code 30145. A command with no tokens is caught separately
    // in CreateCommand with code 30146.
    if (FLexer->Commands().empty()) throw EFVDException(30145, "Blank SQL command");
    while (FLexer->NextCommand()) {
        FCommand.reset();
        FCommand = CreateCommand(FLexer->CurrentCommand());
        FCommand->Parse();
        FCommand->ExecSQL(FContext);
        FRowsAffected += FCommand->RowsAffected();
    }
    // Only the last command's cursor is returned; cursors from earlier commands are released when
    // FCommand is reset.
    TFVDSQLTable* result = FCommand->GetResultCursor();
    if (result) result->First();
    return result;
}

}  // namespace fvd
