/*
 * Runs DELETE by rewriting its tokens into a SELECT and letting TFVDSQLSelect parse them. ExecSQL
 * asks that select for the live table and the bookmarks of its matching rows. It then deletes
 * those rows under the table's lock, inside one batch update.
 */
#include "engine/access/sql/SqlDelete.h"

#include "engine/access/sql/SqlTableLock.h"
#include "engine/storage/tables/BatchUpdate.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

void TFVDSQLDelete::Parse() {
    TSQLCommand& command = FTokens.Command();
    size_t start = command.CurrentToken;  // the DELETE keyword
    // DELETE needs at least one token after the keyword.
    if (start + 1 >= command.Count())
        throw EFVDException(native::UnexpectedEndSQLCommand_30224, command.EndLine, command.EndColumn);
    // DELETE FROM t WHERE c reads as SELECT * FROM t WHERE c.
    TToken& keyword = command.Tokens[start];
    // The tokens are changed in place, so "DELETE FROM t WHERE a = 1" becomes "select * FROM t
    // WHERE a = 1". The star gets the keyword's position for error messages.
    keyword.ReservedWord = rwSELECT;
    keyword.Text = "select";
    TToken star;
    star.TokenType = tktString;
    star.Text = "*";
    star.LineNum = keyword.LineNum;
    star.ColumnNum = keyword.ColumnNum;
    command.Tokens.insert(command.Tokens.begin() + std::ptrdiff_t(start) + 1, star);
    FSelect = std::make_unique<TFVDSQLSelect>(command);
    FSelect->Parse();
}

void TFVDSQLDelete::ExecSQL(TFVDSQLContext& context) {
    FRowsAffected = 0;
    std::vector<int64_t> rows;
    // All matching bookmarks are collected before the first delete, so removing rows cannot
    // disturb the scan that found them.
    std::unique_ptr<TFVDSQLTable> table = FSelect->OpenLiveTable(context, rows);
    TFVDSQLTableLock lock(context, *table, 20223);
    BatchUpdate batch(*table);
    // FRowsAffected is set only after Commit, so a failure part-way leaves it at 0.
    int64_t deleted = 0;  // a cancelled batch deletes nothing
    for (int64_t bookmark : rows) {
        table->GotoBookmark(bookmark);
        table->Delete();
        ++deleted;
    }
    batch.Commit();
    FRowsAffected = deleted;
}

}  // namespace fvd
