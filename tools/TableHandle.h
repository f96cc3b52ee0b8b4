// A table of an open dossier held for the length of a scope: the shared table data is
// opened by name and handed back on every way out. Opening a table whose metadata or
// counters are damaged raises EFVDException and writes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/TableDataDatabase.h"

namespace fvd {

class TableHandle {
public:
    TableHandle(TFVDDatabaseData& database, const std::string& tableName)
        : LDatabase(database), LTable(database.OpenTableData(tableName)) {}
    ~TableHandle() { LDatabase.CloseTableData(LTable); }
    TableHandle(const TableHandle&) = delete;
    TableHandle& operator=(const TableHandle&) = delete;

    TFVDTableData& operator*() const { return LTable; }
    TFVDTableData* operator->() const { return &LTable; }

private:
    TFVDDatabaseData& LDatabase;
    TFVDTableData& LTable;
};

// A fresh memory record of the table: every field null, then the defaults.
std::vector<uint8_t> NewRecord(TFVDTableData& table);
// Calls visit with every record in storage order.
void ForEachRecord(TFVDTableData& table, const std::function<void(std::vector<uint8_t>& memoryRecord)>& visit);
// The position of a field (names compared without regard to case); 20010 when absent.
int32_t FieldNumber(const TFVDTableData& table, const std::string& fieldName);

}  // namespace fvd
