/*
 * Parses UPDATE by copying the table part of the command into a synthesised SELECT * token list,
 * reading the SET assignments itself, and moving the remaining WHERE tokens onto that select. Each
 * run opens the matching rows through the select and binds every value expression to the opened
 * table under the statement's alias. It then edits the rows one bookmark at a time inside a
 * BatchUpdate under a TFVDSQLTableLock. ExecSQL repeats the whole run after a lock error, and only
 * outside a transaction.
 */
#include "engine/access/sql/SqlUpdate.h"

#include "engine/access/expressions/ExpressionParser.h"
#include "engine/access/sql/SqlRowChange.h"
#include "engine/access/sql/SqlTableLock.h"
#include "engine/storage/tables/BatchUpdate.h"
#include "engine/storage/base/FVDException.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace fvd {

namespace {

// Builds a token for the synthesised select; rwNone gives a plain string token, as for the star.
TToken Word(const char* text, TReservedWord w) {
    TToken t;
    t.TokenType = w == rwNone ? tktString : tktReservedWord;
    t.ReservedWord = w;
    t.Text = text;
    return t;
}

}  // namespace

void TFVDSQLUpdate::Parse() {
    TSQLCommand& command = FTokens.Command();
    FTokens.Take();  // UPDATE
    // The internal select: select * from [MEMORY] [file.]table [alias] [PASSWORD 'text'] [WHERE ...].
    FSelectCommand = TSQLCommand();
    FSelectCommand.Tokens = {Word("select", rwSELECT), Word("*", rwNone), Word("from", rwFROM)};
    if (FTokens.IsWord(rwMEMORY)) FSelectCommand.Tokens.push_back(FTokens.Take());
    if (!FTokens.IsName()) FTokens.Fail(30217, native::TableNameExpectedAt);
    FSelectCommand.Tokens.push_back(FTokens.Take());
    if (FTokens.IsType(tktDot)) {
        FSelectCommand.Tokens.push_back(FTokens.Take());
        if (!FTokens.IsName()) FTokens.Fail(30217, native::TableNameExpectedAt);
        FSelectCommand.Tokens.push_back(FTokens.Take());
    }
    // A name right after the table is its alias, which RunOnce also registers so SET values can
    // name fields through it.
    if (FTokens.IsName()) {
        FAlias = FTokens.Peek()->Text;
        FSelectCommand.Tokens.push_back(FTokens.Take());
    }
    if (FTokens.IsWord(rwPASSWORD)) {
        FSelectCommand.Tokens.push_back(FTokens.Take());
        if (!FTokens.IsType(tktQuotedString)) FTokens.Fail(30169, native::QuotedPasswordExpected);
        FSelectCommand.Tokens.push_back(FTokens.Take());
    }
    FTokens.ExpectWord(rwSET, 30220);
    if (FTokens.IsType(tktLeftParenthesis)) throw EFVDException(native::NotImplementedYet_30040);
    while (true) {
        Assignment a;
        // At the end of the command the error code is 30223 instead of 30163.
        if (!FTokens.IsName()) FTokens.Fail(30163, native::FieldNameExpected, 30223);
        a.FieldName = FTokens.Take().Text;
        // In a.b only b is kept as the field name.
        if (FTokens.SkipType(tktDot)) a.FieldName = FTokens.TakeName(30163, native::FieldNameExpected);
        if (!FTokens.IsOperator("=")) FTokens.FailExpected(30221, "=");
        FTokens.Take();
        ExpressionParser parser(command, {nullptr, true, false, false});
        if (parser.AtEnd()) parser.UnexpectedEnd();
        a.Value = parser.ParseValue();
        if (!a.Value) FTokens.Fail(30160, native::ExpressionExpected);
        FAssignments.push_back(std::move(a));
        if (FTokens.SkipType(tktComma)) continue;
        // The list ends only at the command's end or at WHERE, so SET A = 1 B = 2 fails with 30222
        // expecting a comma.
        if (FTokens.AtEnd() || FTokens.IsWord(rwWHERE)) break;
        FTokens.FailExpected(30222, ",");
    }
    // The WHERE part, with its bound parameter values, moves to the internal select.
    FSelectCommand.Tokens.insert(FSelectCommand.Tokens.end(), command.Tokens.begin() + std::ptrdiff_t(command.CurrentToken),
                                 command.Tokens.end());
    // Marks the whole command consumed, since its tail now belongs to the internal select.
    command.CurrentToken = command.Count();
    FSelectCommand.EndLine = command.EndLine;
    FSelectCommand.EndColumn = command.EndColumn;
    // The three synthesised tokens take the position of UPDATE, so errors on them point into the
    // command text.
    for (size_t i = 0; i < 3; ++i) {
        FSelectCommand.Tokens[i].LineNum = command.Tokens.front().LineNum;
        FSelectCommand.Tokens[i].ColumnNum = command.Tokens.front().ColumnNum;
    }
    FSelect = std::make_unique<TFVDSQLSelect>(FSelectCommand);
    FSelect->Parse();
}

void TFVDSQLUpdate::RunOnce(TFVDSQLContext& context) {
    FRowsAffected = 0;
    std::vector<int64_t> rows;
    // rows receives the bookmarks of the matching rows, and the list is fixed before the first
    // edit.
    std::unique_ptr<TFVDSQLTable> table = FSelect->OpenLiveTable(context, rows);
    TFVDSQLFieldSource source;
    source.AddTable(table.get(), FAlias);
    std::vector<int> fields;
    // Every field is resolved and every value bound before any row changes, so an unknown field
    // throws FieldNotFound with nothing edited.
    for (Assignment& a : FAssignments) {
        int field = table->FindField(a.FieldName);
        if (field < 0) throw EFVDException(native::FieldNotFound, a.FieldName);
        fields.push_back(field);
        a.Value->AssignCursor(&source);
    }
    const bool batch = !context.Database->InTransaction();
    // Declared before the batch, the lock is destroyed after it, so the locks are released only
    // once the batch is gone.
    TFVDSQLTableLock lock(context, *table, 20223);
    BatchUpdate changes(*table, batch);
    int64_t updated = 0;  // a failed statement reports no row
    for (int64_t bookmark : rows) {
        table->GotoBookmark(bookmark);
        table->Edit();
        SqlRowChange row(*table);
        // Every value reads the row as it was before this edit.
        std::vector<TFVDVariant> values;
        for (Assignment& a : FAssignments) values.push_back(a.Value->GetDataValue());
        // All values are computed before any is set, so SET A = B, B = A swaps the two fields.
        for (size_t i = 0; i < fields.size(); ++i) table->SetFieldValue(fields[i], values[i]);
        row.Post();
        ++updated;
    }
    changes.Commit();
    // Set only after Commit; a failed run keeps the 0 set at its start.
    FRowsAffected = updated;
}

void TFVDSQLUpdate::ExecSQL(TFVDSQLContext& context) {
    // Inside a transaction one attempt only; otherwise UpdateAttempts, raised to 1 when zero or
    // negative.
    const int attempts = context.Database->InTransaction() ? 1 : std::max(1, context.UpdateAttempts);
    for (int attempt = 1;; ++attempt) {
        try {
            RunOnce(context);
            return;
        } catch (const Error& e) {
            // Only what someone else holds may be gone at the next attempt.
            if (e.Kind() != ErrorKind::Locked || attempt >= attempts) throw;
        }
        // E.g. 3 attempts against a lasting lock error: run, pause, run, pause, run, and the third
        // error is rethrown.
        if (context.UpdateRetryPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(context.UpdateRetryPauseMs));
    }
}

}  // namespace fvd
