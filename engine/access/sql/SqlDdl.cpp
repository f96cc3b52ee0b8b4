/*
 * Parses and runs the table and index definition statements. Parse walks the command's tokens
 * through TFVDSQLTokenReader and fails with a syntax error at the first unexpected token. Columns
 * and index column lists are shared helpers. Parse stores the result in the statement's fields,
 * and ExecSQL hands them to the database in one call. ALTER, DROP TABLE and TRUNCATE wrap the
 * database's failure through Define; the other statements let it pass unchanged.
 */
#include "engine/access/sql/SqlDdl.h"

#include "engine/access/expressions/ExpressionParser.h"
#include "engine/access/sql/SqlExprFields.h"
#include "engine/access/values/TypeTable.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

constexpr int kSyntaxError = 30251;

// Consumes a token of the given type or fails, naming the text that was expected.
void Expect(TFVDSQLTokenReader& tokens, TTokenType type, const char* text) {
    if (!tokens.SkipType(type)) tokens.FailExpected(kSyntaxError, text);
}

void ExpectEnd(TFVDSQLTokenReader& tokens) {
    if (!tokens.AtEnd()) tokens.Fail(kSyntaxError, native::EndOfCommandExpected);
}

// "( field [ASC | DESC] [CASE | NOCASE], ... )"
std::vector<TFVDSQLIndexColumn> ParseIndexColumns(TFVDSQLTokenReader& tokens) {
    // At least one column is required. Without DESC or NOCASE, a column is ascending and
    // case-sensitive, and the ASC or CASE words may be given or left out.
    std::vector<TFVDSQLIndexColumn> columns;
    Expect(tokens, tktLeftParenthesis, "(");
    do {
        TFVDSQLIndexColumn c;
        c.FieldName = tokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
        if (tokens.Skip(rwDESC)) c.Descending = true;
        else tokens.Skip(rwASC);
        if (tokens.Skip(rwNOCASE)) c.CaseInsensitive = true;
        else tokens.Skip(rwCASE);
        columns.push_back(c);
    } while (tokens.SkipType(tktComma));
    Expect(tokens, tktRightParenthesis, ")");
    return columns;
}

// "name type [size] [DEFAULT constant] [NOT NULL]"
TFVDSQLColumnDef ParseColumn(TFVDSQLTokenReader& tokens) {
    TFVDSQLColumnDef c;
    c.Name = tokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    // The type word is read before it is taken, so an unknown type fails at that token's position.
    const TToken* type = tokens.Peek();
    if (!type) tokens.Fail(kSyntaxError, native::TableOrFieldNameExpected);
    c.Type = AdvancedTypeFromName(type->Text);
    if (c.Type == aftUnknown) tokens.Fail(30250, native::UnknownFieldType);
    tokens.Take();
    // A size, bare or in parentheses.
    const bool parenthesised = tokens.SkipType(tktLeftParenthesis);
    if (parenthesised || tokens.IsType(tktInt)) {
        if (!tokens.IsType(tktInt)) tokens.FailExpected(kSyntaxError, "size");
        c.Size = std::stoi(tokens.Take().Text);
        if (parenthesised) Expect(tokens, tktRightParenthesis, ")");
    }
    const TFVDBaseFieldType base = BaseTypeOf(c.Type);
    // String and byte fields need a positive size; other types keep whatever size was given.
    if ((IsStringType(base) || IsBytesType(base)) && c.Size <= 0) tokens.Fail(kSyntaxError, native::FieldSizeExpected);
    // The options may come in any order and repeat; a later DEFAULT replaces the earlier one.
    for (;;) {
        if (tokens.Skip(rwNOT)) {
            tokens.ExpectWord(rwNULL, kSyntaxError);
            c.Required = true;
        } else if (tokens.Skip(rwDEFAULT)) {
            if (tokens.AtEnd()) tokens.Fail(kSyntaxError, native::UnexpectedEndOfCommand);
            const TToken start = *tokens.Peek();
            // The value is parsed with no field source, and HasFields below rejects any value that
            // names a field. The constant is evaluated here, once, at parse time.
            ExpressionParser parser(tokens.Command(), {nullptr, true, false, false});
            TFVDExprNodePtr value = parser.ParseValue();
            if (!value || HasFields(value.get()))
                throw EFVDException(kSyntaxError, native::ConstantValueExpected, start.Text, start.LineNum,
                                    start.ColumnNum);
            c.Default = value->GetDataValue();
        } else if (tokens.IsWord(rwMINVALUE) || tokens.IsWord(rwMAXVALUE) ||
                   tokens.IsWord(rwBLOBBLOCKSIZE) || tokens.IsWord(rwBLOBCOMPRESSIONMODE) ||
                   tokens.IsWord(rwBLOBCOMPRESSIONALGORITHM)) {
            // These options are recognised only so they can be refused, instead of ending the
            // column and failing later.
            throw EFVDException(native::NotImplementedYet_30040);
        } else {
            break;
        }
    }
    return c;
}

// Runs a definition; a failure of the database is reported as the statement's error, of
// the failure's own kind.
template <typename F>
void Define(int code, const NativeMessage& message, const std::string& name, F&& define) {
    // Example: AlterTable fails on table T with message M. The statement then throws with its own
    // code, the failure's kind, the statement's message format, and the text "T: M".
    try {
        define();
    } catch (const EFVDException& e) {
        EFVDException failed(code, NativeMessage{e.Kind(), message.format}, name + ": " + e.Message());
        // A full disk stays a full disk in the user's message.
        if (e.Cause() != platform::SystemCause::None) failed.WithCause(e.Cause(), e.SystemError());
        throw failed;
    }
}

}  // namespace

// ---- CREATE TABLE [IF NOT EXISTS] name (column, ..., [PRIMARY KEY (...)], [UNIQUE] INDEX name (...))

void TFVDDDLCreateTable::Parse() {
    // CREATE and TABLE are taken without checking them.
    FTokens.Take();  // CREATE
    FTokens.Take();  // TABLE
    // IF NOT EXISTS is recognised only as three words in a row; otherwise IF is read as the table
    // name.
    if (FTokens.IsWord(rwIF) && FTokens.IsWord(rwNOT, 1) && FTokens.IsWord(rwEXISTS, 2)) {
        for (int i = 0; i < 3; ++i) FTokens.Take();
        FIfNotExists = true;
    }
    FName = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    Expect(FTokens, tktLeftParenthesis, "(");
    do {
        if (FTokens.Skip(rwPRIMARY)) {
            FTokens.ExpectWord(rwKEY, kSyntaxError);
            // A PRIMARY KEY becomes an index with a fixed name, so a second PRIMARY KEY adds a
            // second index of that name.
            FIndexes.push_back({"idxPrimaryKey", true, true, ParseIndexColumns(FTokens)});
        } else if (FTokens.IsWord(rwINDEX) || (FTokens.IsWord(rwUNIQUE) && FTokens.IsWord(rwINDEX, 1))) {
            TFVDSQLIndexDef index;
            index.Unique = FTokens.Skip(rwUNIQUE);
            FTokens.Take();  // INDEX
            index.Name = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
            index.Columns = ParseIndexColumns(FTokens);
            FIndexes.push_back(index);
        } else {
            FColumns.push_back(ParseColumn(FTokens));
        }
    } while (FTokens.SkipType(tktComma));
    Expect(FTokens, tktRightParenthesis, ")");
    ExpectEnd(FTokens);
    // Checked after the whole statement is parsed, so a table of indexes alone fails here.
    if (FColumns.empty()) FTokens.Fail(kSyntaxError, native::FieldDefinitionExpected);
}

void TFVDDDLCreateTable::ExecSQL(TFVDSQLContext& context) {
    // With IF NOT EXISTS, an existing table is left unchanged and no error is raised.
    if (FIfNotExists && context.Database->TableExists(FName)) return;
    context.Database->CreateTable(FName, FColumns, FIndexes);
}

// ---- ALTER TABLE name {ADD | MODIFY} [COLUMN] field definition | DROP [COLUMN] name, ...

void TFVDDDLAlterTable::Parse() {
    FTokens.Take();  // ALTER
    FTokens.Take();  // TABLE
    FName = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    // Every ADD, MODIFY and DROP is collected into one change, which the database applies in a
    // single AlterTable call.
    do {
        if (FTokens.Skip(rwADD)) {
            FTokens.Skip(rwCOLUMN);
            FChange.Add.push_back(ParseColumn(FTokens));
        } else if (FTokens.Skip(rwMODIFY)) {
            FTokens.Skip(rwCOLUMN);
            FChange.Modify.push_back(ParseColumn(FTokens));
        } else if (FTokens.Skip(rwDROP)) {
            FTokens.Skip(rwCOLUMN);
            FChange.Drop.push_back(FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected));
        } else {
            // A comma must be followed by another action, and so must the table name.
            FTokens.Fail(30254, native::AlterActionExpected);
        }
    } while (FTokens.SkipType(tktComma));
    ExpectEnd(FTokens);
}

void TFVDDDLAlterTable::ExecSQL(TFVDSQLContext& context) {
    Define(30255, native::AlterTableFailed, FName, [&] { context.Database->AlterTable(FName, FChange); });
}

// ---- DROP TABLE [IF EXISTS] name

void TFVDDDLDropTable::Parse() {
    FTokens.Take();  // DROP
    FTokens.Take();  // TABLE
    if (FTokens.IsWord(rwIF) && FTokens.IsWord(rwEXISTS, 1)) {
        FTokens.Take();
        FTokens.Take();
        FIfExists = true;
    }
    FName = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    ExpectEnd(FTokens);
}

void TFVDDDLDropTable::ExecSQL(TFVDSQLContext& context) {
    // With IF EXISTS, a missing table is skipped silently.
    if (FIfExists && !context.Database->TableExists(FName)) return;
    Define(30252, native::DropTableFailed, FName, [&] { context.Database->DropTable(FName); });
}

// ---- TRUNCATE [TABLE] name

void TFVDDDLTruncateTable::Parse() {
    FTokens.Take();  // TRUNCATE
    FTokens.Skip(rwTABLE);
    FName = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    ExpectEnd(FTokens);
}

void TFVDDDLTruncateTable::ExecSQL(TFVDSQLContext& context) {
    Define(30253, native::TruncateTableFailed, FName, [&] { context.Database->EmptyTable(FName); });
}

// ---- RENAME [TABLE] name TO name

void TFVDDDLRenameTable::Parse() {
    FTokens.Take();  // RENAME
    FTokens.Skip(rwTABLE);
    FName = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    FTokens.ExpectWord(rwTO, kSyntaxError);
    FNewName = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    ExpectEnd(FTokens);
}

void TFVDDDLRenameTable::ExecSQL(TFVDSQLContext& context) { context.Database->RenameTable(FName, FNewName); }

// ---- CREATE [UNIQUE] INDEX name ON table (columns)

void TFVDDDLCreateIndex::Parse() {
    // After CREATE, only INDEX is accepted once the optional UNIQUE has been read.
    FTokens.Take();  // CREATE
    FIndex.Unique = FTokens.Skip(rwUNIQUE);
    FTokens.ExpectWord(rwINDEX, kSyntaxError);
    FIndex.Name = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    FTokens.ExpectWord(rwON, kSyntaxError);
    FTable = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    FIndex.Columns = ParseIndexColumns(FTokens);
    ExpectEnd(FTokens);
}

void TFVDDDLCreateIndex::ExecSQL(TFVDSQLContext& context) { context.Database->CreateIndex(FTable, FIndex); }

// ---- DROP INDEX table.name

void TFVDDDLDropIndex::Parse() {
    FTokens.Take();  // DROP
    FTokens.Take();  // INDEX
    // The table and index names must be written as table.name with a dot between them.
    FTable = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    Expect(FTokens, tktDot, ".");
    FIndex = FTokens.TakeName(kSyntaxError, native::TableOrFieldNameExpected);
    ExpectEnd(FTokens);
}

void TFVDDDLDropIndex::ExecSQL(TFVDSQLContext& context) { context.Database->DropIndex(FTable, FIndex); }

}  // namespace fvd
