// The open database as the components see it: a handle made from the database component's
// settings, which opens table cursors, prepares SQL statements, empties tables and flushes the
// file. The engine's disk and memory databases supply the real handle (FVDDatabaseOpener.h);
// tests may supply their own.
#pragma once

#include "engine/access/cursors/DatasetCursor.h"
#include "engine/access/values/SQLParams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fvd {

// Settings copied from the database component when its handle is made.
struct DatasetOpenParams {
    std::string DatabaseName;
    std::string DatabaseFileName;
    std::string SessionName;     // set in multi-user mode only
    std::string Password;
    int32_t PageSize = 4096;
    int32_t PageCountInExtent = 8;
    int32_t MaxConnections = 500;
    bool ReadOnly = false;
    bool Exclusive = false;
    bool MultiUser = false;
    bool Temporary = false;
    // A private build (DiskPageManager.h): the file is held exclusively, written back from
    // memory and synced once at its flush or close. Only for a file nobody else opens and
    // that is thrown away when its build fails.
    bool PrivateBuild = false;
};

// One parsed statement, bound to the handle that prepared it.
class DatasetStatement {
public:
    virtual ~DatasetStatement() = default;
    virtual bool ReturnsRows() const = 0;
    // A statement without result rows; answers the rows affected.
    virtual int64_t Execute(const TFVDSQLParams& params) = 0;
    // A statement with result rows: a cursor over them (owned by the caller), or null when it
    // makes none. readOnly tells whether the result can be edited.
    virtual std::unique_ptr<DatasetCursor> Open(const TFVDSQLParams& params, bool& readOnly) = 0;
};

class DatasetDatabaseHandle {
public:
    virtual ~DatasetDatabaseHandle() = default;

    virtual bool ReadOnly() const = 0;
    // Raises when the table is missing.
    virtual std::unique_ptr<DatasetCursor> OpenTable(const std::string& tableName, bool exclusive, bool readOnly) = 0;
    virtual bool TableExists(const std::string& tableName) = 0;
    virtual std::vector<std::string> TableNames() = 0;
    // Removes every record, index entry and BLOB of the table; code 20133 when it is missing.
    virtual void EmptyTable(const std::string& tableName) = 0;
    // Has the operating system write the file's buffers.
    virtual void FlushBuffers() = 0;
    // Parses the text; parse errors raise.
    virtual std::unique_ptr<DatasetStatement> Prepare(const std::string& sqlText) = 0;

    virtual void StartTransaction() {}
    virtual void Commit(bool /*forceFlush*/) {}
    virtual void Rollback() {}
};

using DatasetDatabaseOpener = std::function<std::unique_ptr<DatasetDatabaseHandle>(const DatasetOpenParams&)>;

}  // namespace fvd
