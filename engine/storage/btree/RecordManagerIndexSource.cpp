/*
 * Links table indexes to stored records. IndexColumnOf copies a layout field's type, memory size
 * and offset into an index column description. The source reads a record by its ID into one
 * buffer, sized to the layout's memory record size, and builds that record's full key from it.
 */
#include "engine/storage/btree/RecordManagerIndexSource.h"

#include "engine/storage/records/NavigationInfo.h"

namespace fvd {

TFVDIndexKeyColumn IndexColumnOf(const RecordLayout& layout, int32_t fieldNo, const std::string& fieldName,
                                 bool descending, bool caseInsensitive, int32_t maxIndexedSize) {
    const RecordField& f = layout.Field(fieldNo);
    TFVDIndexKeyColumn c;
    c.FieldName = fieldName;
    c.FieldNo = fieldNo;
    c.DataType = uint8_t(f.Type);
    c.MemoryDataSize = uint16_t(f.MemoryDataSize);
    c.OffsetInRecordBuffer = uint32_t(f.MemoryOffset);
    c.MaxIndexedSize = maxIndexedSize;
    c.Descending = descending;
    c.CaseInsensitive = caseInsensitive;
    return c;
}

TFVDRecordManagerIndexSource::TFVDRecordManagerIndexSource(TFVDDiskRecordManager& records, const RecordLayout& layout)
    : FRecords(records), FRecordBuffer(size_t(layout.MemoryRecordSize()), 0) {}

bool TFVDRecordManagerIndexSource::GetRecordFullKey(int32_t sessionID, const TFVDPageItemID& recordID,
                                                    const TFVDRecordKeyRef& keyRef, uint8_t* fullKey) {
    TFVDNavigationInfo nav;
    nav.GetRecordMode = grmCurrent;
    nav.RecordID = recordID;
    nav.RecordBuffer = FRecordBuffer.data();
    // The buffer is shared by every call and overwritten by each one, so calls must not overlap.
    FRecords.GetRecordBuffer(sessionID, nav);
    // A record that cannot be read yields false, and fullKey is left unwritten.
    if (nav.GetRecordResult != grrOK) return false;
    keyRef.BuildFullKeyFromRecord(FRecordBuffer.data(), fullKey);
    return true;
}

}  // namespace fvd
