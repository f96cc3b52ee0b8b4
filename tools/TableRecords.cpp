/*
 * Builds and walks memory records of an open table: fresh records with defaults, a pass over every
 * stored record, and field numbers by name.
 */
#include "tools/TableRecords.h"

#include "engine/storage/base/FVDException.h"
#include "engine/storage/records/RecordLayout.h"

namespace fvd {

std::vector<uint8_t> NewRecord(TFVDTableData& table) {
    std::vector<uint8_t> rec(size_t(table.MemoryRecordSize()), 0);
    // Every field is set null first, so fields without a default stay null.
    for (size_t f = 0; f < table.FieldDefs().size(); ++f) RecordLayout::SetNull(rec.data(), int32_t(f), true);
    table.ApplyDefaultValues(rec.data());
    return rec;
}

void ForEachRecord(TFVDTableData& table, const std::function<void(std::vector<uint8_t>&)>& visit) {
    std::vector<uint8_t> rec(size_t(table.MemoryRecordSize()));
    TFVDNavigationInfo nav;
    nav.FirstPosition = true;
    nav.GetRecordMode = grmNext;
    nav.RecordBuffer = rec.data();
    // The same buffer is reused for each record, so visit sees its contents only until the next
    // read.
    for (table.GetRecordBuffer(nav); nav.GetRecordResult == grrOK; table.GetRecordBuffer(nav)) {
        nav.FirstPosition = false;
        visit(rec);
    }
    // The end of the records ends the walk quietly; only a read error raises.
    if (nav.GetRecordResult == grrError) throw EFVDException(native::CannotReadRecordsTable, table.TableName());
}

int32_t FieldNumber(const TFVDTableData& table, const std::string& fieldName) {
    int no = FindFieldDef(table.FieldDefs(), fieldName);
    if (no < 0) throw EFVDException(native::FieldNotFoundInTable, fieldName, table.TableName());
    return no;
}

}  // namespace fvd
