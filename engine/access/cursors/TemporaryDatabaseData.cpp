/*
 * Keeps the process's "TEMP" database: a lock-guarded map of open tables, keyed by NameKey of
 * their names, through which tables are created, listed, renamed and deleted. CreateTable takes no
 * constraints and builds temporary tables. Derived databases add other table kinds through
 * AddTable, which refuses a name already present.
 */
#include "engine/access/cursors/TemporaryDatabaseData.h"

#include "engine/storage/base/FVDException.h"

namespace fvd {

TFVDTemporaryDatabaseData::~TFVDTemporaryDatabaseData() = default;

TFVDTemporaryDatabaseData& TFVDTemporaryDatabaseData::Instance() {
    static TFVDTemporaryDatabaseData temp("TEMP");
    return temp;
}

void TFVDTemporaryDatabaseData::CreateTable(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                                            const std::vector<TFVDIndexDef>& Indexes,
                                            const std::vector<TFVDConstraintDef>& constraints) {
    // Any constraint at all is refused with 30040.
    if (!constraints.empty()) throw EFVDException(native::NotImplementedYet_30040);
    CreateTemporaryTable(TableName, Fields, Indexes, false);
}

void TFVDTemporaryDatabaseData::AddTable(std::unique_ptr<TFVDTableData> Table) {
    std::lock_guard lock(FLock);
    if (FindOpenTableData(Table->TableName())) throw EFVDException(native::TableAlreadyExists, Table->TableName());
    // The map key is NameKey of the name, so every lookup and rename goes through the same key.
    FOpenTables[NameKey(Table->TableName())] = std::move(Table);
}

void TFVDTemporaryDatabaseData::CreateTemporaryTable(const std::string& TableName,
                                                     const std::vector<TFVDFieldDef>& Fields,
                                                     const std::vector<TFVDIndexDef>& Indexes, bool DisableTempFiles,
                                                     int64_t maxCachedRecordCount, int64_t maxMemoryPageCount) {
    std::lock_guard lock(FLock);
    if (FindOpenTableData(TableName)) throw EFVDException(native::TableAlreadyExists, TableName);
    AddTable(std::make_unique<TFVDTemporaryTableData>(TableName, Fields, Indexes, DisableTempFiles,
                                                      maxCachedRecordCount, maxMemoryPageCount));
}

bool TFVDTemporaryDatabaseData::TableExists(const std::string& TableName) {
    std::lock_guard lock(FLock);
    return FindOpenTableData(TableName) != nullptr;
}

std::vector<std::string> TFVDTemporaryDatabaseData::TableNames() {
    std::lock_guard lock(FLock);
    std::vector<std::string> names;
    for (const auto& [key, table] : FOpenTables) names.push_back(table->TableName());
    return names;
}

// Checks run in order: missing source, same name by key, then target already taken. The table is
// taken out of the map, renamed, and stored again under the new key.
void TFVDTemporaryDatabaseData::RenameTable(const std::string& TableName, const std::string& newTableName) {
    std::lock_guard lock(FLock);
    if (!FindOpenTableData(TableName)) throw EFVDException(native::TableNotFoundByName, TableName);
    if (NameKey(TableName) == NameKey(newTableName)) throw EFVDException(native::CannotRenameTableItself, TableName);
    if (FindOpenTableData(newTableName)) throw EFVDException(native::TableAlreadyExists, newTableName);
    auto it = FOpenTables.find(NameKey(TableName));
    auto table = std::move(it->second);
    FOpenTables.erase(it);
    table->Renamed(newTableName);
    FOpenTables[NameKey(newTableName)] = std::move(table);
}

void TFVDTemporaryDatabaseData::DeleteTable(const std::string& TableName) {
    std::lock_guard lock(FLock);
    TFVDTableData* table = FindOpenTableData(TableName);
    if (!table) throw EFVDException(native::TableNotFoundByName, TableName);
    // A table with open cursors cannot be deleted.
    if (table->CursorCount() > 0) throw EFVDException(native::DeleteTableInUse, TableName);
    ForgetTableData(TableName);
}

// Ids start at one more than FLastObjectID and rise by one on each call.
int32_t TFVDTemporaryDatabaseData::GetNewObjectId() {
    std::lock_guard lock(FLock);
    return ++FLastObjectID;
}

}  // namespace fvd
