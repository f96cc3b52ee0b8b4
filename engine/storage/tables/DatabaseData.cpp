/*
 * Shares one table data object per table name among all cursors on that table. OpenTableData loads
 * the table data on first request, stores it under its upper-case key and counts one more cursor.
 * CloseTableData counts one cursor less; when the count reaches zero and the subclass allows it,
 * it erases the map entry, which destroys the object. Both hold the recursive database lock, so
 * LoadTableData may call other locking members.
 */
#include "engine/storage/tables/DatabaseData.h"

#include "engine/storage/base/FVDException.h"
#include "engine/storage/tables/TableHandle.h"
#include "engine/storage/catalogue/TableListFile.h"

namespace fvd {

// Example: "orders" and "ORDERS" both map to one key and so share one entry.
std::string TFVDDatabaseData::NameKey(const std::string& TableName) { return Cp1252UpperName(TableName); }

TFVDTableData* TFVDDatabaseData::FindOpenTableData(const std::string& TableName) {
    auto it = FOpenTables.find(NameKey(TableName));
    return it == FOpenTables.end() ? nullptr : it->second.get();
}

void TFVDDatabaseData::ForgetTableData(const std::string& TableName) { FOpenTables.erase(NameKey(TableName)); }

TFVDTableData& TFVDDatabaseData::OpenTableData(const std::string& TableName) {
    std::lock_guard lock(FLock);
    TFVDTableData* table = FindOpenTableData(TableName);
    if (!table) {
        std::unique_ptr<TFVDTableData> loaded = LoadTableData(TableName);
        // A missing table throws before anything is inserted, so no cursor is counted.
        if (!loaded) throw EFVDException(native::TableNotFoundByName, TableName);
        table = loaded.get();
        FOpenTables[NameKey(TableName)] = std::move(loaded);
    }
    table->RegisterCursor();
    return *table;
}

void TFVDDatabaseData::CloseTableData(TFVDTableData& Table) {
    std::lock_guard lock(FLock);
    bool known = false;
    for (const auto& [name, table] : FOpenTables) known = known || table.get() == &Table;
    if (!known) return;  // already freed with its database
    Table.UnregisterCursor();
    // Once the entry is erased, the referenced Table is destroyed, so callers must not use it
    // after this call returns.
    if (Table.CursorCount() <= 0 && FreesClosedTables()) ForgetTableData(Table.TableName());
}

bool TFVDDatabaseData::HasOpenCursors() const {
    for (const auto& [name, table] : FOpenTables)
        if (table->CursorCount() > 0) return true;
    return false;
}

void TFVDDatabaseData::EmptyTable(const std::string& TableName) {
    std::lock_guard lock(FLock);
    if (!TableExists(TableName)) throw EFVDException(native::TableNotFound, TableName);
    // The database lock is taken first, then the table's own lock, and only then does Empty run.
    TableHandle table(*this, TableName);
    std::lock_guard tableLock(table->Lock());
    table->Empty();
}

}  // namespace fvd
