// The process's temporary database "TEMP" (TFVDTemporaryDatabaseData): the tables statements
// build for their results and sort orders. Tables exist only here, in memory and private
// spill files; opening a name that was never created fails (10028). Object identifiers count
// from 1 under the database's lock.
#pragma once

#include "engine/access/cursors/TemporaryTableData.h"
#include "engine/storage/tables/DatabaseData.h"

namespace fvd {

class TFVDTemporaryDatabaseData : public TFVDDatabaseData {
public:
    explicit TFVDTemporaryDatabaseData(std::string Name = "TEMP") : TFVDDatabaseData(std::move(Name)) {}
    ~TFVDTemporaryDatabaseData() override;

    // The one "TEMP" database of the process.
    static TFVDTemporaryDatabaseData& Instance();

    void CreateTable(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                     const std::vector<TFVDIndexDef>& Indexes,
                     const std::vector<TFVDConstraintDef>& constraints = {}) override;
    // As CreateTable, choosing whether records may spill to files and (for tests) the
    // numbers of records and index pages kept in memory.
    void CreateTemporaryTable(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                              const std::vector<TFVDIndexDef>& Indexes, bool DisableTempFiles,
                              int64_t maxCachedRecordCount = -1, int64_t maxMemoryPageCount = -1);
    bool TableExists(const std::string& TableName) override;
    std::vector<std::string> TableNames() override;
    void RenameTable(const std::string& TableName, const std::string& newTableName) override;
    void DeleteTable(const std::string& TableName) override;

    int32_t GetNewObjectId();

protected:
    TFVDTemporaryDatabaseData(std::string Name, int) : TFVDDatabaseData(std::move(Name)) {}
    // Registers a table made by this database ("Table %s already exists").
    void AddTable(std::unique_ptr<TFVDTableData> Table);
    bool FreesClosedTables() const override { return false; }
    std::unique_ptr<TFVDTableData> LoadTableData(const std::string&) override { return nullptr; }

private:
    int32_t FLastObjectID = 0;
};

}  // namespace fvd
