/*
 * Holds the single process-wide "MEMORY" database and creates each of its tables as an in-memory
 * table, registered under the database lock.
 */
#include "engine/access/cursors/MemoryDatabaseData.h"

namespace fvd {

TFVDMemoryDatabaseData& TFVDMemoryDatabaseData::Instance() {
    static TFVDMemoryDatabaseData memory;
    return memory;
}

void TFVDMemoryDatabaseData::CreateTable(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                                         const std::vector<TFVDIndexDef>& Indexes,
                                         const std::vector<TFVDConstraintDef>& constraints) {
    std::lock_guard lock(FLock);
    AddTable(std::make_unique<TFVDMemoryTableData>(TableName, Fields, Indexes, constraints));
}

}  // namespace fvd
