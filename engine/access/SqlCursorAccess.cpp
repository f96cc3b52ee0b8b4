/*
 * Carries out the statements' row operations through a TFVDLocalCursor. Each table walks rows into
 * its own record buffer and keeps a separate edit buffer while inserting or editing. Insert, Edit,
 * Post and Delete hand their work to the cursor's Internal* calls, and Check turns any result
 * other than crOK into an EFVDException. A change must go Insert or Edit, then SetFieldValue, then
 * Post; Cancel returns to browsing. Transaction calls on the database always throw, and OpenTable
 * refuses MEMORY tables when no memory database was given.
 */
#include "engine/access/SqlCursorAccess.h"

#include "engine/storage/FVDException.h"

namespace fvd {

namespace {

// An empty text for a code tells Check to use the cursor's own message instead.
const char* ResultText(int result) {
    switch (result) {
    case crInsertFailed: return "Error adding record";
    case crUpdateFailed: return "Error updating record";
    case crDeleteFailed: return "Error deleting record";
    case crRecordChanged: return "Error updating record - record was modified by other process";
    case crRecordChangedOnDelete: return "Error deleting record - record was modified by other process";
    case crRecordDeleted: return "Error updating record - record was deleted by other process";
    case crRecordDeletedOnDelete: return "Error deleting record - record was deleted by other process";
    case crTemporaryUpdate: return "Cannot update record in temporary mode";
    case crTemporaryDelete: return "Cannot delete record in temporary mode";
    default: return "";
    }
}

}  // namespace

// Each field gets its name, base type and size from the cursor's definitions, with an empty fourth
// member. The browse buffer is sized by the cursor.
TFVDSQLCursorTable::TFVDSQLCursorTable(TFVDDatabaseData& database, const std::string& tableName)
    : FCursor(database, tableName) {
    FCursor.OpenTable();
    for (const TFVDFieldDef& f : FCursor.FieldDefs()) FFields.push_back({f.Name, f.BaseFieldType, f.FieldSize, ""});
    FRecord = FCursor.AllocateRecordBuffer();
}

// Any pending insert or edit is cancelled before the view is closed, and the destructor lets no
// exception escape.
TFVDSQLCursorTable::~TFVDSQLCursorTable() {
    try {
        Cancel();
        FCursor.CloseTable();
    } catch (...) {
        // Closing a view cannot fail in a way the statement could still act on.
    }
}

// The cursor's message when it has one (a constraint, a duplicate key), else the text of its code.
void TFVDSQLCursorTable::Check(int result) const {
    if (result == crOK) return;
    const std::string& message = FCursor.LastErrorMessage();
    throw EFVDException(20232, "Dossier Engine Error # %d %s", result,
                        result == crConstraintViolated || ResultText(result)[0] == 0 ? message : std::string(ResultText(result)));
}

void TFVDSQLCursorTable::First() {
    // Only rewinds the cursor; the first row is read by the next call to Next, so no row is
    // current until then.
    FCursor.InternalFirst();
    FOnRecord = false;
}

bool TFVDSQLCursorTable::Next() {
    FOnRecord = FCursor.GetRecordBuffer(FRecord.data(), grmNext) == grrOK;
    return FOnRecord;
}

void TFVDSQLCursorTable::GetFieldValue(int field, TFVDVariant& value) const {
    // While inserting or editing, values come from the edit buffer, so they can be read even when
    // no row is current.
    if (FMode != Browse) {
        FCursor.GetFieldValue(FEdit.data(), field, value);
        return;
    }
    if (!FOnRecord) throw EFVDException(10127, "Error retrieving record");
    FCursor.GetFieldValue(FRecord.data(), field, value);
}

int64_t TFVDSQLCursorTable::Bookmark() const {
    if (!FOnRecord) throw EFVDException(10127, "Error retrieving record");
    const TFVDPageItemID& id = FCursor.CurrentRecordID();
    // The page number goes above bit 16 and the item number into the low 16 bits. For example,
    // page 3, item 5 gives 3 << 16 | 5 = 196613; GotoBookmark splits it back the same way.
    return int64_t(uint32_t(id.PageNo)) << 16 | id.PageItemNo;
}

void TFVDSQLCursorTable::GotoBookmark(int64_t bookmark) {
    TFVDLocalCursor::TFVDCursorPosition position;
    position.RecordID = {int32_t(uint32_t(bookmark >> 16)), uint16_t(bookmark & 0xFFFF)};
    position.FirstPosition = false;
    FCursor.RestorePosition(position);
    FOnRecord = FCursor.GetRecordBuffer(FRecord.data(), grmCurrent) == grrOK;
    if (!FOnRecord) throw EFVDException(10127, "Error retrieving record");
}

void TFVDSQLCursorTable::Insert() {
    Cancel();
    // A fresh buffer gives every insert its own initial values instead of those left over from an
    // earlier edit.
    FEdit = FCursor.AllocateRecordBuffer();
    FCursor.InternalInitRecord(FEdit.data(), true);
    Check(FCursor.InternalInsert());
    FMode = Inserting;
}

void TFVDSQLCursorTable::Edit() {
    if (!FOnRecord) throw EFVDException(10127, "Error retrieving record");
    Cancel();
    Check(FCursor.InternalEdit());
    // FEdit receives the changes, and FPreEdit keeps the row as it was read, which Post hands to
    // the cursor as the before-image.
    FEdit = FRecord;
    FPreEdit = FRecord;
    FMode = Editing;
}

void TFVDSQLCursorTable::SetFieldValue(int field, const TFVDVariant& value) {
    if (FMode == Browse) throw EFVDException(10030, "Dataset is not in insert or edit mode");
    FCursor.SetFieldValue(FEdit.data(), field, value);
}

void TFVDSQLCursorTable::Post() {
    if (FMode == Browse) throw EFVDException(10030, "Dataset is not in insert or edit mode");
    const bool insert = FMode == Inserting;
    // An insert has no before-image. If Check throws, the mode stays Inserting or Editing, so the
    // caller can correct the values or Cancel.
    Check(FCursor.InternalPost(FEdit.data(), insert, insert ? nullptr : FPreEdit.data()));
    FRecord = FEdit;
    FOnRecord = true;
    FMode = Browse;
}

void TFVDSQLCursorTable::Cancel() {
    // The cursor is told whether the edit being dropped was an insert.
    if (FMode != Browse) FCursor.InternalCancel(FEdit.data(), FMode == Inserting);
    FMode = Browse;
}

void TFVDSQLCursorTable::Delete() {
    if (!FOnRecord) throw EFVDException(10127, "Error retrieving record");
    Check(FCursor.InternalDelete(FRecord.data()));
    // The row is gone, so Bookmark, Edit and Delete refuse until Next or GotoBookmark finds
    // another row.
    FOnRecord = false;
}

std::unique_ptr<TFVDSQLTable> TFVDSQLCursorDatabase::OpenTable(const std::string& name, bool inMemory) {
    // A MEMORY table with no memory database is reported the same way as a missing table.
    if (inMemory && !FMemory) throw EFVDException(10028, "Table not found, table name = %s", name);
    return std::make_unique<TFVDSQLCursorTable>(inMemory ? *FMemory : FDatabase, name);
}

void TFVDSQLCursorDatabase::StartTransaction() { throw EFVDException(30040, "Not implemented yet"); }
void TFVDSQLCursorDatabase::Commit() { throw EFVDException(30040, "Not implemented yet"); }
void TFVDSQLCursorDatabase::Rollback() { throw EFVDException(30040, "Not implemented yet"); }

}  // namespace fvd
