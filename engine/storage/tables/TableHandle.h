// A table of an open database held for the length of a scope: the shared table data is
// opened by name (counting as one of its users) and handed back on every way out.
#pragma once

#include <string>

#include "engine/storage/tables/DatabaseData.h"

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

}  // namespace fvd
