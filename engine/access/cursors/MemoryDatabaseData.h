// The process's in-memory database "MEMORY" (TFVDMemoryDatabaseData): tables opened with
// InMemory. Its tables live, in memory only, until deleted; they take inserts, updates and
// deletes like dossier tables. Names and lifetime rules are those of "TEMP".
#pragma once

#include "engine/access/cursors/MemoryTableData.h"
#include "engine/access/cursors/TemporaryDatabaseData.h"

namespace fvd {

class TFVDMemoryDatabaseData : public TFVDTemporaryDatabaseData {
public:
    TFVDMemoryDatabaseData() : TFVDTemporaryDatabaseData("MEMORY", 0) {}

    // The one "MEMORY" database of the process.
    static TFVDMemoryDatabaseData& Instance();

    // A foreign-key constraint: 30040 "Not implemented yet".
    void CreateTable(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                     const std::vector<TFVDIndexDef>& Indexes,
                     const std::vector<TFVDConstraintDef>& constraints = {}) override;
};

}  // namespace fvd
