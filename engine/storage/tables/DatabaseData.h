// A database as cursors see it (TFVDDatabaseData): a named set of tables whose table data is
// shared by every cursor open on the same table, found by name without regard to case.
// Structural operations (create, open, empty, rename, delete) hold the database's lock.
// A table data lives while cursors hold it; the database frees it when the last one closes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/storage/tables/TableData.h"

namespace fvd {

class TFVDDatabaseData {
public:
    virtual ~TFVDDatabaseData() = default;
    TFVDDatabaseData(const TFVDDatabaseData&) = delete;
    TFVDDatabaseData& operator=(const TFVDDatabaseData&) = delete;

    const std::string& DatabaseName() const { return FDatabaseName; }
    std::recursive_mutex& Lock() { return FLock; }

    // Creates a table from its definitions. An existing name raises "Table %s already exists".
    virtual void CreateTable(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                             const std::vector<TFVDIndexDef>& Indexes,
                             const std::vector<TFVDConstraintDef>& constraints = {}) = 0;
    virtual bool TableExists(const std::string& TableName) = 0;
    virtual std::vector<std::string> TableNames() = 0;

    // The shared table data of a table, opened on first use and registered with one more
    // cursor; "Table not found, table name = %s" (10028) when there is none.
    TFVDTableData& OpenTableData(const std::string& TableName);
    // One cursor less; the table data is freed with the last one.
    void CloseTableData(TFVDTableData& Table);
    bool HasOpenCursors() const;

    // The bounds of a statement: when it fails, UndoStatement puts the database back as it
    // was at BeginStatement (true), or cannot (false: a database without a journal, or
    // cursors still open on its tables) and what was written stays. Unless `whole`, it
    // undoes only a statement whose write failed half-way.
    virtual void BeginStatement() {}
    virtual bool UndoStatement(bool /*whole*/) { return false; }

    // "Table '%s' not found" (20133) when missing.
    virtual void EmptyTable(const std::string& TableName);
    // "Table not found, table name = %s", "Table %s already exists", "Cannot rename table
    // '%s' into itself".
    virtual void RenameTable(const std::string& TableName, const std::string& newTableName) = 0;
    // "Table not found, table name = %s"; a table with open cursors cannot be deleted (10049).
    virtual void DeleteTable(const std::string& TableName) = 0;

protected:
    explicit TFVDDatabaseData(std::string Name) : FDatabaseName(std::move(Name)) {}
    // Whether a table data is freed when its last cursor closes (temporary tables stay).
    virtual bool FreesClosedTables() const { return true; }
    // Opens the stored table (null when it does not exist).
    virtual std::unique_ptr<TFVDTableData> LoadTableData(const std::string& TableName) = 0;
    // The table data open under that name, or null.
    TFVDTableData* FindOpenTableData(const std::string& TableName);
    void ForgetTableData(const std::string& TableName);
    static std::string NameKey(const std::string& TableName);

    std::string FDatabaseName;
    std::recursive_mutex FLock;
    std::map<std::string, std::unique_ptr<TFVDTableData>> FOpenTables;  // by upper-case name
};

}  // namespace fvd
