// The SQL statements' view of an open dossier: each table a walk over its stored records in
// storage order, rows inserted, changed and deleted through the shared table data (keys,
// memos and counters kept in step; a duplicate key raises and stores nothing). Transactions
// and the in-memory database are not part of the tool and are refused with an error.
#pragma once

#include <memory>
#include <string>

#include "engine/access/SqlTableAccess.h"
#include "engine/storage/TableDataDatabase.h"

namespace fvd {

class DiskSQLDatabase : public TFVDSQLDatabase {
public:
    explicit DiskSQLDatabase(TFVDDatabaseData& database) : LDatabase(database) {}

    std::unique_ptr<TFVDSQLTable> OpenTable(const std::string& name, bool inMemory) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;

private:
    TFVDDatabaseData& LDatabase;
};

}  // namespace fvd
