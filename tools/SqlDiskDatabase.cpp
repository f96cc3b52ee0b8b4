/*
 * Gives the SQL processor a table cursor over a dossier table. DiskSQLTable walks the stored
 * records with FBeforeFirst, FOnRow and FCurrent, reading each one into FRecord. Changes go
 * through a second buffer, FBuffer: Insert or Edit fills it, SetFieldValue changes it, and Post
 * writes it through the table data or Cancel drops it, with FMode tracking which of these applies.
 * DiskSQLDatabase opens one cursor per table and raises 30040 for in-memory tables and for any
 * transaction call.
 */
#include "tools/SqlDiskDatabase.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/FVDException.h"
#include "engine/storage/RecordLayout.h"
#include "tools/TableHandle.h"

namespace fvd {

namespace {

// Page number in the high bits, item number in the low 16: page 3, item 5 gives 3 × 65536 + 5 =
// 196613, and RecordIDOf(196613) gives back page 3, item 5.
int64_t BookmarkOf(const TFVDPageItemID& id) { return int64_t(id.PageNo) << 16 | id.PageItemNo; }
TFVDPageItemID RecordIDOf(int64_t bookmark) { return {int32_t(bookmark >> 16), uint16_t(bookmark & 0xFFFF)}; }

class DiskSQLTable : public TFVDSQLTable {
public:
    DiskSQLTable(TFVDDatabaseData& database, const std::string& name) : FTable(database, name) {
        for (const auto& f : FTable->FieldDefs())
            FFields.push_back({f.Name, f.BaseFieldType, f.FieldSize, FTable->TableName()});
        // Sized to the table's memory record so that GetRecordBuffer and ReadRecord can fill it in
        // place.
        FRecord.assign(size_t(FTable->MemoryRecordSize()), 0);
    }

    const std::string& TableName() const override { return FTable->TableName(); }
    const std::vector<TFVDSQLFieldDef>& Fields() const override { return FFields; }

    // Reads nothing; the next call to Next starts again from the first stored record.
    void First() override {
        FBeforeFirst = true;
        FOnRow = false;
    }

    // Reads in storage order, from the start while FBeforeFirst holds and otherwise from FCurrent.
    // At the end FCurrent is left as it was and false is returned; a read error raises 20170
    // instead.
    bool Next() override {
        TFVDNavigationInfo nav;
        nav.GetRecordMode = grmNext;
        nav.FirstPosition = FBeforeFirst;
        nav.RecordID = FCurrent;
        nav.RecordBuffer = FRecord.data();
        FTable->GetRecordBuffer(nav);
        if (nav.GetRecordResult == grrError)
            throw EFVDException(20170, "Cannot read the records of table '%s'", FTable->TableName());
        if (nav.GetRecordResult != grrOK) return FOnRow = false;
        FBeforeFirst = false;
        FCurrent = nav.RecordID;
        return FOnRow = true;
    }

    void GetFieldValue(int field, TFVDVariant& value) const override {
        const auto& f = Field(field);
        // While inserting or editing, values come from FBuffer, so a field just set reads back
        // before Post.
        std::vector<uint8_t>& rec = FMode == Browse ? FRecord : FBuffer;
        if (RecordLayout::IsNull(rec.data(), field)) {
            value.SetNull(f.BaseFieldType);
        } else if (f.IsBlob()) {
            std::vector<uint8_t> bytes = FTable->ReadBlob(rec.data(), field);
            value.SetData(bytes.data(), bytes.size(), f.BaseFieldType);
        } else {
            value.SetData(rec.data() + f.MemoryOffset, size_t(f.MemoryDataSize), f.BaseFieldType);
        }
    }

    int64_t RecordCount() const override { return FTable->RecordCount(); }
    int64_t Bookmark() const override { return BookmarkOf(FCurrent); }
    void GotoBookmark(int64_t bookmark) override {
        TFVDPageItemID id = RecordIDOf(bookmark);
        // On success the row is in FRecord and becomes the current row; an unknown position raises
        // 8708.
        if (!FTable->ReadRecord(id, FRecord.data())) throw EFVDException(8708, "Record not found");
        FCurrent = id;
        FBeforeFirst = false;
        FOnRow = true;
    }

    void Insert() override {
        // Any pending insert or edit is dropped first, along with the blobs it wrote, and the new
        // row starts as NewRecord: all fields null, then the defaults.
        Cancel();
        FBuffer = NewRecord(*FTable);
        FMode = Inserting;
    }
    void Edit() override {
        // Needs a current row: after First, after Delete or at the end of the walk this raises
        // 8708.
        if (!FOnRow) throw EFVDException(8708, "Record not found");
        Cancel();
        FBuffer = FRecord;
        FMode = Editing;
    }

    void SetFieldValue(int field, const TFVDVariant& value) override {
        if (FMode == Browse) throw EFVDException(10054, "Table '%s' is not in edit mode", FTable->TableName());
        const auto& f = Field(field);
        TFVDVariant v = value;
        // The value is cast to the field's type and a longer string is cut to FieldSize: with size
        // 5, "Dupont-Martin" becomes "Dupon". An empty string is stored as null.
        if (!v.IsNull()) v.Cast(f.BaseFieldType);
        if (!v.IsNull() && v.IsStringDataType() && int64_t(v.StrLen()) > f.FieldSize)
            v.SetAsAnsiString(v.AsAnsiString().substr(0, size_t(f.FieldSize)));
        const bool null = v.IsNull() || (v.IsStringDataType() && v.StrLen() == 0);
        if (f.IsBlob()) {
            const std::string& bytes = v.RawBytes();
            FTable->WriteBlob(FBuffer.data(), field, null ? std::vector<uint8_t>{}
                                                          : std::vector<uint8_t>(bytes.begin(), bytes.end()));
            return;
        }
        uint8_t* at = FBuffer.data() + f.MemoryOffset;
        // The field's bytes are cleared first, so a shorter value keeps none of the bytes of the
        // value it replaces.
        std::memset(at, 0, size_t(f.MemoryDataSize));
        if (!null) v.CopyDataToAddress(at, size_t(f.MemoryDataSize));
        RecordLayout::SetNull(FBuffer.data(), field, null);
    }

    void Post() override {
        if (FMode == Inserting) {
            // AUTOINC fields get their values before the insert, so the stored row carries them.
            FTable->ApplyAutoincs(FBuffer.data());
            TFVDPageItemID id;
            if (!FTable->InsertRecord(FBuffer.data(), id))
                throw EFVDException(20141, "Cannot add record to table '%s'", FTable->TableName());
            FCurrent = id;
        } else if (FMode == Editing) {
            if (!FTable->UpdateRecord(FBuffer.data(), FCurrent))
                throw EFVDException(8708, "Record not found");
        } else {
            return;
        }
        // The posted row becomes the current row, so browsing reads show what was written.
        FRecord = FBuffer;
        FMode = Browse;
        FOnRow = true;
    }

    void Cancel() override {
        // Blobs written into FBuffer are handed back only when an insert or edit is pending.
        if (FMode != Browse) FTable->DiscardBlobs(FBuffer.data());
        FMode = Browse;
    }

    void Delete() override {
        if (!FOnRow || !FTable->DeleteRecord(FCurrent)) throw EFVDException(8708, "Record not found");
        // FCurrent is kept, but Edit and Delete raise until Next or GotoBookmark lands on a row.
        FOnRow = false;
    }

    void BeginBatchUpdate() override { FTable->BeginBatchUpdate(); }
    void EndBatchUpdate() override { FTable->EndBatchUpdate(); }
    void CancelBatchUpdate() override { FTable->CancelBatchUpdate(); }

    // A cursor destroyed during an insert or edit discards it, including its blobs.
    ~DiskSQLTable() override { Cancel(); }

private:
    enum Mode { Browse, Inserting, Editing };

    const TFVDFieldDef& Field(int field) const {
        // Checked against the table's field count; an out-of-range number raises 20010.
        if (field < 0 || size_t(field) >= FTable->FieldDefs().size())
            throw EFVDException(20010, "Field number %d out of range", field);
        return FTable->FieldDefs()[size_t(field)];
    }

    TableHandle FTable;
    std::vector<TFVDSQLFieldDef> FFields;
    // Mutable so that the const GetFieldValue can bind a non-const reference to either buffer.
    mutable std::vector<uint8_t> FRecord;  // the current stored row
    mutable std::vector<uint8_t> FBuffer;  // the row being inserted or edited
    TFVDPageItemID FCurrent;
    bool FBeforeFirst = true;
    bool FOnRow = false;
    Mode FMode = Browse;
};

}  // namespace

std::unique_ptr<TFVDSQLTable> DiskSQLDatabase::OpenTable(const std::string& name, bool inMemory) {
    // In-memory tables are refused with 30040; every other name opens a DiskSQLTable on the
    // dossier.
    if (inMemory) throw EFVDException(30040, "In-memory tables are not available in the dossier tool");
    return std::make_unique<DiskSQLTable>(LDatabase, name);
}

// Every transaction call raises 30040, so all statements write straight to the dossier.
void DiskSQLDatabase::StartTransaction() {
    throw EFVDException(30040, "Transactions are not available in the dossier tool");
}
void DiskSQLDatabase::Commit() { throw EFVDException(30040, "Transactions are not available in the dossier tool"); }
void DiskSQLDatabase::Rollback() { throw EFVDException(30040, "Transactions are not available in the dossier tool"); }

}  // namespace fvd
