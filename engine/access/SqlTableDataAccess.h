// The statements' tables over the engine's shared table data (TFVDDatabaseData /
// TFVDTableData): rows walked in storage order, fields converted to and from engine values
// (memo and BLOB fields whole, as text), inserts with defaults and auto-increments, and the
// table data's batch updates. Each row change reaches the file when it is posted, or at the
// end of its batch.
#pragma once

#include "engine/access/SqlTableAccess.h"
#include "engine/storage/NavigationInfo.h"
#include "engine/storage/TableDataDatabase.h"

#include <memory>
#include <string>
#include <vector>

namespace fvd {

class TFVDSQLTableDataTable : public TFVDSQLTable {
public:
    // Opens the table's shared data ("Table not found, table name = %s" when missing).
    TFVDSQLTableDataTable(TFVDDatabaseData& database, const std::string& tableName);
    ~TFVDSQLTableDataTable() override;

    const std::string& TableName() const override { return FTable.TableName(); }
    const std::vector<TFVDSQLFieldDef>& Fields() const override { return FFields; }
    void First() override;
    bool Next() override;
    void GetFieldValue(int field, TFVDVariant& value) const override;
    int64_t RecordCount() const override { return FTable.RecordCount(); }
    int64_t Bookmark() const override;
    void GotoBookmark(int64_t bookmark) override;

    void Insert() override;
    void Edit() override;
    void SetFieldValue(int field, const TFVDVariant& value) override;
    void Post() override;
    void Cancel() override;
    void Delete() override;
    void BeginBatchUpdate() override { FTable.BeginBatchUpdate(); }
    void EndBatchUpdate() override { FTable.EndBatchUpdate(); }
    void CancelBatchUpdate() override { FTable.CancelBatchUpdate(); }

private:
    enum Mode { Browse, Inserting, Editing };
    std::vector<uint8_t>& Buffer() { return FMode == Browse ? FRecord : FEdit; }

    TFVDDatabaseData& FDatabase;
    TFVDTableData& FTable;
    std::vector<TFVDSQLFieldDef> FFields;
    TFVDNavigationInfo FNav;
    bool FOnRecord = false;
    std::vector<uint8_t> FRecord, FEdit;
    Mode FMode = Browse;
};

class TFVDSQLTableDataDatabase : public TFVDSQLDatabase {
public:
    // memory: the database of tables opened with MEMORY, when there is one.
    explicit TFVDSQLTableDataDatabase(TFVDDatabaseData& database, TFVDDatabaseData* memory = nullptr)
        : FDatabase(database), FMemory(memory) {}

    std::unique_ptr<TFVDSQLTable> OpenTable(const std::string& name, bool inMemory) override;
    // Transactions belong to the database component; the table data has none of its own.
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;

private:
    TFVDDatabaseData& FDatabase;
    TFVDDatabaseData* FMemory;
};

}  // namespace fvd
