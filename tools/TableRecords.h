// Records of a dossier table for the tool: a fresh record, a walk in storage order, field
// numbers by name. Opening a table (TableHandle) whose metadata or counters are damaged
// raises EFVDException and writes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/tables/DatabaseData.h"
#include "engine/storage/tables/TableHandle.h"

namespace fvd {

// A fresh memory record of the table: every field null, then the defaults.
std::vector<uint8_t> NewRecord(TFVDTableData& table);
// Calls visit with every record in storage order.
void ForEachRecord(TFVDTableData& table, const std::function<void(std::vector<uint8_t>& memoryRecord)>& visit);
// The position of a field (names compared without regard to case); 20010 when absent.
int32_t FieldNumber(const TFVDTableData& table, const std::string& fieldName);

}  // namespace fvd
