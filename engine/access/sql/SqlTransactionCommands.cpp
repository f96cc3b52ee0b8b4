/*
 * Parses the three transaction statements: each consumes its leading keyword, accepts its fixed
 * tail, and rejects any leftover token with code 20260.
 */
#include "engine/access/sql/SqlTransactionCommands.h"

namespace fvd {

namespace {

void ExpectEnd(TFVDSQLTokenReader& tokens) {
    if (!tokens.AtEnd()) tokens.Fail(20260, native::EndOfCommandExpected);
}

}  // namespace

void TFVDSQLStartTransaction::Parse() {
    FTokens.Take();
    FTokens.ExpectWord(rwTRANSACTION, 30152);
    ExpectEnd(FTokens);
}

void TFVDSQLCommit::Parse() {
    FTokens.Take();
    FTokens.Skip(rwWORK);
    ExpectEnd(FTokens);
}

void TFVDSQLRollback::Parse() {
    FTokens.Take();
    FTokens.Skip(rwWORK);
    ExpectEnd(FTokens);
}

}  // namespace fvd
