/*
 * Runs the query's SQL through the database handle. The text, kept as lines, is joined with CR LF
 * and converted to Windows-1252 before Prepare. The parameters are copied into engine parameters
 * for each Execute or Open, and HeldOpenReason keeps the database held while a statement is made
 * or run.
 */
#include "engine/access/components/Query.h"

#include "engine/access/components/Database.h"
#include "engine/access/components/HeldOpenReason.h"
#include "engine/access/values/Cp1252.h"
#include "engine/access/values/DatabaseError.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/ScopedValue.h"

namespace fvd {

TFVDQuery::TFVDQuery(std::string name) : TFVDDataSet(std::move(name)) {}

// Errors while closing are swallowed, so destruction never throws.
TFVDQuery::~TFVDQuery() {
    try {
        Close();
        UnPrepare();
    } catch (...) {
    }
}

void TFVDQuery::SetSQL(const std::vector<std::string>& lines) {
    Close();
    UnPrepare();
    FSQL = lines;
    // With ParamCheck off, the parameter list is left as it was.
    if (FParamCheck) FParams.ParseSQL(SQLText());
}

void TFVDQuery::SetSQLText(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one break, and a last line is kept only when non-empty, so
            // "A\r\nB\n" gives A and B.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    SetSQL(lines);
}

std::string TFVDQuery::SQLText() const {
    std::string text;
    for (size_t i = 0; i < FSQL.size(); ++i) {
        if (i) text += "\r\n";
        text += FSQL[i];
    }
    return text;
}

// Parameters by name, in order; a typed null stays a typed null.
TFVDSQLParams TFVDQuery::EngineParams() const {
    TFVDSQLParams out;
    for (int i = 0; i < FParams.Count(); ++i) out.Add(FParams[i].Name(), FParams[i].Value());
    return out;
}

void TFVDQuery::Prepare() {
    if (Prepared()) return;
    // Preparing is refused while the query has a cursor open.
    if (Cursor()) throw EFVDException(native::CannotPerformOperationOpen);
    HeldOpenReason reason(*this, TFVDOpenReason::orPrepared);  // a failed prepare leaves no statement
    std::string text = SQLText();
    // The joined text, line breaks included, must have at least two characters.
    if (text.size() < 2) throw EFVDException(native::NoSQLStatementAvailable_30142);
    FStatement = Database()->Handle()->Prepare(Cp1252::FromUtf8(text));
    FRowsAffected = -1;
    // Keep leaves orPrepared set, so the statement lives until UnPrepare; a throw above clears the
    // reason instead.
    reason.Keep();
}

void TFVDQuery::UnPrepare() {
    FStatement.reset();
    ClearOpenReason(TFVDOpenReason::orPrepared);
}

void TFVDQuery::AfterLastOpenReason() { FStatement.reset(); }

void TFVDQuery::EnsurePrepared() {
    if (FSQL.empty()) throw EFVDException(native::NoSQLStatementAvailable_20034);
    if (FStatement) return;
    std::string text = SQLText();
    if (text.size() < 2) throw EFVDException(native::NoSQLStatementAvailable_30142);
    FStatement = Database()->Handle()->Prepare(Cp1252::FromUtf8(text));
    FRowsAffected = -1;
}

void TFVDQuery::ExecSQL() {
    CheckInactive();
    HeldOpenReason reason(*this, TFVDOpenReason::orExecuting);
    EnsurePrepared();
    FRowsAffected = FStatement->Execute(EngineParams());
    // On success the reason is released here, so an error from releasing reaches the caller; after
    // a failed Execute the destructor clears it.
    reason.Clear();
}

std::unique_ptr<DatasetCursor> TFVDQuery::CreateCursor() {
    EnsurePrepared();
    // Starts as read-only, so the result is read-only if Open leaves the flag untouched.
    bool readOnly = true;
    TFVDDatabase* db = Database();
    std::unique_ptr<DatasetCursor> cursor;
    {
        ScopedValue silent(db->SilentMode, true);
        cursor = FStatement->Open(EngineParams(), readOnly);
    }
    if (!cursor) throw EFVDException(native::TableHandleCreationFailed);
    if (readOnly || db->ReadOnly) MarkReadOnly();
    return cursor;
}

}  // namespace fvd
