// Field values of a cursor's record buffers, and the cursor seen by expressions.
#include <cstring>

#include "engine/access/cursors/LocalCursor.h"
#include "engine/access/values/VariantAccess.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Throws with the caller's code (10005 for reads, 10006 for writes) unless 0 <= FieldNo <
// FieldCount; with 5 fields, FieldNo 5 or -1 throws.
void CheckFieldNo(int FieldNo, int FieldCount, int Code) {
    if (FieldNo < 0 || FieldNo >= FieldCount)
        throw EFVDException(Code, native::InvalidFieldNumber, FieldNo, FieldCount);
}

}  // namespace

int TFVDLocalCursor::FieldNoOf(const std::string& FieldName) const {
    // Gives -1 when no field has that name.
    return FindFieldDef(TableData().FieldDefs(), FieldName);
}

bool TFVDLocalCursor::IsFieldNull(const uint8_t* RecordBuffer, int FieldNo) const {
    CheckFieldNo(FieldNo, FieldCount(), 10005);
    return RecordLayout::IsNull(RecordBuffer, FieldNo);
}

void TFVDLocalCursor::GetFieldValue(const uint8_t* RecordBuffer, int FieldNo, TFVDVariant& Value) const {
    CheckFieldNo(FieldNo, FieldCount(), 10005);
    const TFVDFieldDef& f = FieldDefs()[size_t(FieldNo)];
    // A null field yields a null of the field's own type, so a null BLOB never reaches the table
    // data.
    if (RecordLayout::IsNull(RecordBuffer, FieldNo)) {
        Value.SetNull(f.BaseFieldType);
        return;
    }
    if (f.IsBlob()) {
        // The value is read through the table data; the buffer's cache slot may change.
        std::vector<uint8_t> bytes = FTable->ReadBlob(const_cast<uint8_t*>(RecordBuffer), FieldNo);
        VariantAccess::SetBytes(Value, f.BaseFieldType, std::string(bytes.begin(), bytes.end()));
        return;
    }
    // Fixed-size fields are read straight from their slot in the record: MemoryDataSize bytes at
    // MemoryOffset.
    Value.SetData(RecordBuffer + f.MemoryOffset, size_t(f.MemoryDataSize), f.BaseFieldType);
}

void TFVDLocalCursor::SetFieldValue(uint8_t* RecordBuffer, int FieldNo, const TFVDVariant& Value) {
    CheckFieldNo(FieldNo, FieldCount(), 10006);
    const TFVDFieldDef& f = FieldDefs()[size_t(FieldNo)];
    if (f.IsBlob()) {
        // A null BLOB is stored as zero bytes, which SetBlobValue then marks null; an empty text
        // becomes null the same way.
        if (Value.IsNull()) {
            SetBlobValue(RecordBuffer, FieldNo, {});
        } else {
            TFVDVariant text = Value;
            text.Cast(bftClob);
            const std::string& bytes = text.RawBytes();
            SetBlobValue(RecordBuffer, FieldNo, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        return;
    }
    uint8_t* target = RecordBuffer + f.MemoryOffset;
    TFVDVariant converted = Value;
    // Conversion runs only for a non-null value of another type; on failure it throws before the
    // slot is cleared, so the buffer is left as it was.
    if (!converted.IsNull() && converted.DataType() != f.BaseFieldType) {
        if (!ConvertValue(Value, f.BaseFieldType, converted))
            throw EFVDException(native::CannotConvertFieldValue, f.Name);
    }
    // The whole slot is zeroed first, so a shorter value leaves no old bytes behind and a null
    // field holds zeros.
    std::memset(target, 0, size_t(f.MemoryDataSize));
    if (converted.IsNull()) {
        RecordLayout::SetNull(RecordBuffer, FieldNo, true);
        return;
    }
    converted.CopyDataToAddress(target, size_t(f.MemoryDataSize));
    RecordLayout::SetNull(RecordBuffer, FieldNo, false);
}

std::vector<uint8_t> TFVDLocalCursor::GetBlobValue(uint8_t* RecordBuffer, int FieldNo) {
    CheckFieldNo(FieldNo, FieldCount(), 10005);
    // A null field answers an empty vector without reading the table data.
    if (RecordLayout::IsNull(RecordBuffer, FieldNo)) return {};
    return TableData().ReadBlob(RecordBuffer, FieldNo);
}

void TFVDLocalCursor::SetBlobValue(uint8_t* RecordBuffer, int FieldNo, const std::vector<uint8_t>& Value) {
    CheckFieldNo(FieldNo, FieldCount(), 10006);
    TableData().WriteBlob(RecordBuffer, FieldNo, Value);
    // The null flag follows the length: writing zero bytes makes the field null.
    RecordLayout::SetNull(RecordBuffer, FieldNo, Value.empty());
}

// The table name is ignored, since every field belongs to this one table; -1 becomes
// kFieldNotFound.
int TFVDLocalCursor::FindField(const std::string&, const std::string& FieldName) const {
    const int no = FieldNoOf(FieldName);
    return no < 0 ? kFieldNotFound : no;
}

TFVDBaseFieldType TFVDLocalCursor::FieldType(int Field) const {
    CheckFieldNo(Field, FieldCount(), 10005);
    return FieldDefs()[size_t(Field)].BaseFieldType;
}

void TFVDLocalCursor::GetFieldValue(int Field, TFVDVariant& Value) const {
    // With no record under examination, the answer is a typed null; FieldType still rejects a bad
    // field number.
    if (!FExamined) {
        Value.SetNull(FieldType(Field));
        return;
    }
    GetFieldValue(FExamined, Field, Value);
}

}  // namespace fvd
