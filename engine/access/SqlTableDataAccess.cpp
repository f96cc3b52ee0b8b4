/*
 * Gives statements direct access to a table's shared data without a cursor. Rows are read in
 * storage order through a TFVDNavigationInfo. Field values are decoded straight from the record
 * layout, with memo and BLOB fields read and written whole. Inserts start from nulls plus the
 * table's defaults and receive auto-increments when posted. Reads, posts and deletes hold the
 * table's recursive lock because the table data is shared. A failed insert, update or delete
 * raises an EFVDException.
 */
#include "engine/access/SqlTableDataAccess.h"

#include "engine/access/VariantAccess.h"
#include "engine/storage/FVDException.h"
#include "engine/storage/RecordLayout.h"

#include <cstring>

namespace fvd {

TFVDSQLTableDataTable::TFVDSQLTableDataTable(TFVDDatabaseData& database, const std::string& tableName)
    : FDatabase(database), FTable(database.OpenTableData(tableName)) {
    for (const TFVDFieldDef& f : FTable.FieldDefs()) FFields.push_back({f.Name, f.BaseFieldType, f.FieldSize, ""});
    // The browse buffer is zero-filled at the table's in-memory record size, and every decoded
    // field offset falls inside it.
    FRecord.assign(size_t(FTable.MemoryRecordSize()), 0);
    First();
}

TFVDSQLTableDataTable::~TFVDSQLTableDataTable() {
    // BLOB data already written for an unposted insert or edit is discarded before the table data
    // is closed.
    if (FMode != Browse) FTable.DiscardBlobs(FEdit.data());
    FDatabase.CloseTableData(FTable);
}

void TFVDSQLTableDataTable::First() {
    // A cleared navigation with FirstPosition set makes the next Next start from the first row in
    // storage order.
    FNav = TFVDNavigationInfo();
    FNav.FirstPosition = true;
    FOnRecord = false;
}

bool TFVDSQLTableDataTable::Next() {
    // The lock keeps another user of the same table data from changing it while the next row is
    // copied out.
    std::lock_guard<std::recursive_mutex> guard(FTable.Lock());
    FNav.GetRecordMode = grmNext;
    FNav.RecordBuffer = FRecord.data();
    FTable.GetRecordBuffer(FNav);
    FOnRecord = FNav.GetRecordResult == grrOK;
    return FOnRecord;
}

void TFVDSQLTableDataTable::GetFieldValue(int field, TFVDVariant& value) const {
    // Outside Browse the edit buffer is read, so values can be checked before Post even when no
    // row is current.
    const std::vector<uint8_t>& buffer = FMode == Browse ? FRecord : FEdit;
    if (FMode == Browse && !FOnRecord) throw EFVDException(10127, "Error retrieving record");
    const TFVDFieldDef& f = FTable.FieldDefs().at(size_t(field));
    if (RecordLayout::IsNull(buffer.data(), field)) {
        value.SetNull(f.BaseFieldType);
        return;
    }
    if (f.IsBlob()) {
        // A BLOB field's whole content is read and handed over as one byte string of the field's
        // base type.
        std::vector<uint8_t> bytes = FTable.ReadBlob(const_cast<uint8_t*>(buffer.data()), field);
        VariantAccess::SetBytes(value, f.BaseFieldType, std::string(bytes.begin(), bytes.end()));
        return;
    }
    value.SetData(buffer.data() + f.MemoryOffset, size_t(f.MemoryDataSize), f.BaseFieldType);
}

int64_t TFVDSQLTableDataTable::Bookmark() const {
    if (!FOnRecord) throw EFVDException(10127, "Error retrieving record");
    // Uses the same packing as the cursor table: the page number above bit 16 and the item number
    // in the low 16 bits.
    return int64_t(uint32_t(FNav.RecordID.PageNo)) << 16 | FNav.RecordID.PageItemNo;
}

void TFVDSQLTableDataTable::GotoBookmark(int64_t bookmark) {
    TFVDPageItemID id{int32_t(uint32_t(bookmark >> 16)), uint16_t(bookmark & 0xFFFF)};
    std::lock_guard<std::recursive_mutex> guard(FTable.Lock());
    if (!FTable.ReadRecord(id, FRecord.data())) throw EFVDException(10127, "Error retrieving record");
    FNav.RecordID = id;
    // The bookmarked row becomes the navigation position, so Post, Delete and Bookmark act on it.
    FNav.FirstPosition = FNav.LastPosition = false;
    FOnRecord = true;
}

void TFVDSQLTableDataTable::Insert() {
    Cancel();
    FEdit.assign(size_t(FTable.MemoryRecordSize()), 0);
    // Every field starts as null, so a field the statement never sets and that has no default
    // stays null.
    for (size_t i = 0; i < FFields.size(); ++i) RecordLayout::SetNull(FEdit.data(), int32_t(i), true);
    FTable.ApplyDefaultValues(FEdit.data());
    FMode = Inserting;
}

void TFVDSQLTableDataTable::Edit() {
    if (!FOnRecord) throw EFVDException(10127, "Error retrieving record");
    Cancel();
    FEdit = FRecord;
    FMode = Editing;
}

void TFVDSQLTableDataTable::SetFieldValue(int field, const TFVDVariant& value) {
    if (FMode == Browse) throw EFVDException(30218, "Dataset not in edit or insert mode");
    const TFVDFieldDef& f = FTable.FieldDefs().at(size_t(field));
    uint8_t* record = FEdit.data();
    TFVDVariant converted = value;
    // Values are converted to the field's base type, and memo and BLOB fields are converted to
    // text. A null value passes through unchanged, and a value that cannot be converted names the
    // field in the error.
    if (!converted.IsNull() && converted.DataType() != (f.IsBlob() ? bftClob : f.BaseFieldType) &&
        !ConvertValue(value, f.IsBlob() ? bftClob : f.BaseFieldType, converted))
        throw EFVDException(30077, "Cannot convert value for field '%s'", f.Name);
    if (f.IsBlob()) {
        const std::string& bytes = converted.IsNull() ? std::string() : converted.RawBytes();
        FTable.WriteBlob(record, field, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        // An empty BLOB value leaves the field marked null.
        RecordLayout::SetNull(record, field, bytes.empty());
        return;
    }
    // An empty text is stored as null.
    if (!converted.IsNull() && converted.IsStringDataType() && converted.StrLen() == 0) converted.SetNull();
    // The slot is zeroed first, so a shorter value, or a null, leaves no bytes from the old value
    // behind.
    std::memset(record + f.MemoryOffset, 0, size_t(f.MemoryDataSize));
    if (!converted.IsNull()) converted.CopyDataToAddress(record + f.MemoryOffset, size_t(f.MemoryDataSize));
    RecordLayout::SetNull(record, field, converted.IsNull());
}

void TFVDSQLTableDataTable::Post() {
    std::lock_guard<std::recursive_mutex> guard(FTable.Lock());
    if (FMode == Inserting) {
        // Auto-increment values are assigned only at insert time, under the same lock as the
        // write, so two users of the table cannot both take the same number.
        FTable.ApplyAutoincs(FEdit.data());
        TFVDPageItemID id;
        if (!FTable.InsertRecord(FEdit.data(), id)) throw EFVDException(10125, "Error writing to stream");
        // Keeping the new row's id lets Bookmark, Edit and Delete work on the row just inserted.
        FNav.RecordID = id;
    } else if (FMode == Editing) {
        if (!FTable.UpdateRecord(FEdit.data(), FNav.RecordID)) throw EFVDException(10125, "Error writing to stream");
    } else {
        // Posting while browsing does nothing and raises no error.
        return;
    }
    FRecord = FEdit;
    FOnRecord = true;
    FNav.FirstPosition = FNav.LastPosition = false;
    FMode = Browse;
}

void TFVDSQLTableDataTable::Cancel() {
    // BLOB data written during the insert or edit is discarded, so a cancelled change leaves no
    // content behind.
    if (FMode != Browse) FTable.DiscardBlobs(FEdit.data());
    FMode = Browse;
}

void TFVDSQLTableDataTable::Delete() {
    if (!FOnRecord) throw EFVDException(10127, "Error retrieving record");
    std::lock_guard<std::recursive_mutex> guard(FTable.Lock());
    // A failed delete is reported with the "Error retrieving record" text.
    if (!FTable.DeleteRecord(FNav.RecordID)) throw EFVDException(10127, "Error retrieving record");
    FOnRecord = false;
}

std::unique_ptr<TFVDSQLTable> TFVDSQLTableDataDatabase::OpenTable(const std::string& name, bool inMemory) {
    // A MEMORY table with no memory database is reported as a missing table.
    if (inMemory && !FMemory) throw EFVDException(10028, "Table not found, table name = %s", name);
    return std::make_unique<TFVDSQLTableDataTable>(inMemory ? *FMemory : FDatabase, name);
}

void TFVDSQLTableDataDatabase::StartTransaction() { throw EFVDException(30040, "Not implemented yet"); }
void TFVDSQLTableDataDatabase::Commit() { throw EFVDException(30040, "Not implemented yet"); }
void TFVDSQLTableDataDatabase::Rollback() { throw EFVDException(30040, "Not implemented yet"); }

}  // namespace fvd
