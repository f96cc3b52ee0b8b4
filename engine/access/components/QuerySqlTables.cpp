/*
 * Adapts a stored table to the statement interface through one engine cursor. Each row is read
 * into FCurrent, either from the cursor or from an index-order reader once UseOrder has been
 * accepted. Insert and Edit copy the row into FBuffer, SetFieldValue writes there, and Post or
 * Cancel return to Browse. A bookmark packs the record's page number and item number into one
 * integer, and GotoBookmark reads that record straight from the table data. The database class
 * opens these tables only on the dossier and refuses explicit transactions.
 */
#include "engine/access/components/QuerySqlTables.h"

#include <mutex>

#include "engine/access/values/EngineError.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Page number above the low 16 bits, item number within them: page 3, item 5 gives (3 << 16) | 5 =
// 196613.
int64_t PackRecordID(const TFVDPageItemID& id) { return (int64_t(id.PageNo) << 16) | int64_t(id.PageItemNo); }

// The reverse of PackRecordID: 196613 >> 16 = 3 and 196613 & 0xFFFF = 5.
TFVDPageItemID UnpackRecordID(int64_t bookmark) { return {int32_t(bookmark >> 16), uint16_t(bookmark & 0xFFFF)}; }

}  // namespace

// The cursor must already be open, since its field definitions are copied here.
FVDQuerySqlTable::FVDQuerySqlTable(std::unique_ptr<TFVDLocalCursor> cursor) : FCursor(std::move(cursor)) {
    for (const auto& f : FCursor->FieldDefs()) {
        TFVDSQLFieldDef d;
        d.Name = f.Name;
        d.Type = f.BaseFieldType;
        // Only string fields report a size; every other type reports 0.
        d.Size = IsStringType(f.BaseFieldType) ? f.FieldSize : 0;
        d.TableName = FCursor->TableName();
        FFields.push_back(d);
    }
    // One buffer for the current row, reused by every read.
    FCurrent = FCursor->AllocateRecordBuffer();
}

// A pending insert or edit is cancelled before the cursor closes; errors are swallowed because a
// destructor must not throw.
FVDQuerySqlTable::~FVDQuerySqlTable() {
    try {
        if (FMode != Mode::Browse) Cancel();
        if (FCursor->IsOpen()) FCursor->CloseTable();
    } catch (...) {
    }
}

void FVDQuerySqlTable::First() {
    if (FOrder)
        FOrder->First();
    else
        FCursor->InternalFirst();
}

bool FVDQuerySqlTable::Next() {
    // The order reader fills FCurrent and writes the bookmark at the cursor's bookmark offset, so
    // Bookmark works the same on both paths.
    if (FOrder) return FOrder->Next(FCurrent.data(), FCursor->BookmarkOffset());
    // Any result other than grrOK, including the end of the table, ends the scan.
    return FCursor->GetRecordBuffer(FCurrent.data(), grmNext) == grrOK;
}

bool FVDQuerySqlTable::UseOrder(const std::vector<int>& orderFields, const std::vector<int>& readFields) {
    // Refused once an insert or edit is pending, because it swaps the row source that FCurrent
    // comes from.
    if (FCursor->IsViewRestricted() || FMode != Mode::Browse) return false;
    FOrder = TFVDIndexOrderReader::ForFields(FCursor->TableData(), orderFields, readFields);
    return FOrder != nullptr;
}

void FVDQuerySqlTable::GetFieldValue(int field, TFVDVariant& value) const {
    // While inserting or editing, reads see the pending values in FBuffer.
    FCursor->GetFieldValue(FMode == Mode::Browse ? FCurrent.data() : FBuffer.data(), field, value);
}

int64_t FVDQuerySqlTable::Bookmark() const {
    return PackRecordID(TFVDPageItemID::Load(FCurrent.data() + FCursor->BookmarkOffset()));
}

void FVDQuerySqlTable::GotoBookmark(int64_t bookmark) {
    TFVDPageItemID id = UnpackRecordID(bookmark);
    TFVDTableData& table = FCursor->TableData();
    // The table's lock is held so the record is read whole.
    std::lock_guard<std::recursive_mutex> lock(table.Lock());
    if (!table.ReadRecord(id, FCurrent.data())) throw EFVDException(native::CannotRetrieveRecord);
    // The identifier and flag are rewritten so that the buffer reads like a row the cursor itself
    // positioned.
    id.Store(FCurrent.data() + FCursor->BookmarkOffset());
    FCurrent[size_t(FCursor->BookmarkOffset()) + 6] = TFVDLocalCursor::bfCurrent;
}

void FVDQuerySqlTable::Insert() {
    FBuffer = FCursor->AllocateRecordBuffer();
    FCursor->InternalInitRecord(FBuffer.data(), true);
    FMode = Mode::Inserting;
}

// A row read in index order holds only the fields asked for: a change starts from the
// whole stored record.
void FVDQuerySqlTable::ReadWholeRowIfPartial() {
    // Rereads the current row by its own bookmark.
    if (FOrder) GotoBookmark(Bookmark());
}

void FVDQuerySqlTable::Edit() {
    ReadWholeRowIfPartial();
    int code = FCursor->InternalEdit();
    EFVDEngineError::ThrowIfFailed(code, FCursor->LastErrorMessage());
    // The unchanged row is kept and handed to InternalPost as the record before the edit.
    FPreEdit = FCurrent;
    FBuffer = FCurrent;
    FMode = Mode::Editing;
}

void FVDQuerySqlTable::SetFieldValue(int field, const TFVDVariant& value) {
    if (FCursor->FieldDefs()[size_t(field)].IsBlob()) {
        // A null blob is stored as zero bytes.
        std::string bytes = value.IsNull() ? std::string() : value.AsAnsiString();
        FCursor->SetBlobValue(FBuffer.data(), field, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    } else {
        // Values go to FBuffer, so this is meaningful only after Insert or Edit.
        FCursor->SetFieldValue(FBuffer.data(), field, value);
    }
}

void FVDQuerySqlTable::Post() {
    bool insert = FMode == Mode::Inserting;
    int code = FCursor->InternalPost(FBuffer.data(), insert, insert ? nullptr : FPreEdit.data());
    // On failure the mode stays as it was, so Cancel can still undo the pending row.
    EFVDEngineError::ThrowIfFailed(code, FCursor->LastErrorMessage());
    // The posted row becomes the current row.
    FCurrent = FBuffer;
    FMode = Mode::Browse;
}

void FVDQuerySqlTable::Cancel() {
    if (FMode == Mode::Browse) return;
    FCursor->InternalCancel(FBuffer.data(), FMode == Mode::Inserting);
    FMode = Mode::Browse;
}

void FVDQuerySqlTable::Delete() {
    ReadWholeRowIfPartial();
    // Deletes the row in FCurrent and leaves the mode unchanged.
    int code = FCursor->InternalDelete(FCurrent.data());
    EFVDEngineError::ThrowIfFailed(code, FCursor->LastErrorMessage());
}

std::unique_ptr<TFVDSQLTable> FVDQuerySqlDatabase::OpenTable(const std::string& name, bool inMemory) {
    if (inMemory) throw EFVDException(native::TableNotFoundByName, name);
    auto cursor = std::make_unique<TFVDLocalCursor>(FData, name);
    cursor->OpenTable();
    return std::make_unique<FVDQuerySqlTable>(std::move(cursor));
}

void FVDQuerySqlDatabase::StartTransaction() { throw EFVDException(native::NotImplementedYet_30036); }
void FVDQuerySqlDatabase::Commit() { throw EFVDException(native::NotImplementedYet_30036); }
void FVDQuerySqlDatabase::Rollback() { throw EFVDException(native::NotImplementedYet_30036); }

}  // namespace fvd
