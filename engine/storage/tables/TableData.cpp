/*
 * Holds definition handling shared by table data: storing the field, index and constraint
 * definitions and deriving the memory record size from them. It also looks up indexes by name,
 * provides fallback record-number lookups that scan through GetRecordBuffer, compares records byte
 * by byte, and resolves index columns to field positions.
 */
#include "engine/storage/tables/TableData.h"

#include <algorithm>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/catalogue/TableListFile.h"

namespace fvd {

void TFVDTableData::SetDefinitions(const std::string& TableName, std::vector<TFVDFieldDef> Fields,
                                   std::vector<TFVDIndexDef> Indexes, std::vector<TFVDConstraintDef> constraints) {
    FTableName = TableName;
    FFieldDefs = std::move(Fields);
    RecalcFieldOffsets(FFieldDefs);
    FIndexDefs = std::move(Indexes);
    FConstraintDefs = std::move(constraints);
    // The size starts at one byte per eight fields, rounded up (10 fields give 2), and then grows
    // to the end of the furthest field.
    FMemoryRecordSize = int32_t((FFieldDefs.size() + 7) / 8);
    for (const auto& f : FFieldDefs) FMemoryRecordSize = std::max(FMemoryRecordSize, f.MemoryOffset + f.MemoryDataSize);
}

int32_t TFVDTableData::FindIndexID(const std::string& IndexName) const {
    // Both names are upper-cased with Cp1252UpperName, so matching ignores case; -1 means no index
    // has that name.
    const std::string wanted = Cp1252UpperName(IndexName);
    for (size_t i = 0; i < FIndexDefs.size(); ++i)
        if (Cp1252UpperName(FIndexDefs[i].Name) == wanted) return int32_t(i);
    return -1;
}

bool TFVDTableData::HasBlobFields() const {
    for (const auto& f : FFieldDefs)
        if (f.IsBlob()) return true;
    return false;
}

// This is a linear scan from the first record with 1-based counting; -1 means the identifier was
// not met.
int64_t TFVDTableData::GetRecNo(const TFVDPageItemID& RecordID) {
    std::lock_guard lock(FLock);
    TFVDNavigationInfo nav;
    nav.FirstPosition = true;
    nav.GetRecordMode = grmNext;
    int64_t n = 0;
    for (GetRecordBuffer(nav); nav.GetRecordResult == grrOK; GetRecordBuffer(nav)) {
        ++n;
        if (nav.RecordID == RecordID) return n;
    }
    return -1;
}

TFVDPageItemID TFVDTableData::RecordIDByRecNo(int64_t RecNo) {
    std::lock_guard lock(FLock);
    TFVDNavigationInfo nav;
    nav.FirstPosition = true;
    nav.GetRecordMode = grmNext;
    int64_t n = 0;
    // The count is checked before each return, so a RecNo below 1 or beyond the last record gives
    // an empty identifier.
    for (GetRecordBuffer(nav); nav.GetRecordResult == grrOK; GetRecordBuffer(nav))
        if (++n == RecNo) return nav.RecordID;
    return {};
}

bool TFVDTableData::SameRecord(const uint8_t* A, const uint8_t* B) const {
    return std::equal(A, A + FMemoryRecordSize, B);
}

std::vector<TFVDIndexKeyColumn> ResolveIndexColumns(const std::vector<TFVDFieldDef>& Fields, const TFVDIndexDef& Index) {
    std::vector<TFVDIndexKeyColumn> columns;
    for (const auto& c : Index.Columns) {
        const int no = FindFieldDef(Fields, c.FieldName);
        // This throws with the index and column names when a column names no field.
        if (no < 0) throw EFVDException(native::CreateIndexFieldNotFound, Index.Name, c.FieldName);
        const TFVDFieldDef& f = Fields[size_t(no)];
        TFVDIndexKeyColumn k;
        k.FieldName = f.Name;
        k.FieldNo = no;
        k.DataType = uint8_t(f.BaseFieldType);
        k.MemoryDataSize = uint16_t(f.MemoryDataSize);
        k.OffsetInRecordBuffer = uint32_t(f.MemoryOffset);
        k.MaxIndexedSize = c.MaxIndexedSize;
        k.Descending = c.Descending;
        k.CaseInsensitive = c.CaseInsensitive;
        columns.push_back(k);
    }
    return columns;
}

}  // namespace fvd
