// The handle of a database component on a dossier file: the file's database data is shared
// by every handle on the same file (names compared in upper case) and closed with the last
// one, which flushes it; the first handle's settings decide how it is opened (a private build
// or not). Text index keys follow the engine's collation.
#pragma once

#include <memory>

#include "engine/access/components/DatasetBackend.h"

namespace fvd {

class TFVDDiskDatabaseData;

class FVDDatabaseDisk : public DatasetDatabaseHandle {
public:
    // Opens (or shares) the file; errors of the storage layer propagate.
    explicit FVDDatabaseDisk(const DatasetOpenParams& params);
    ~FVDDatabaseDisk() override;

    bool ReadOnly() const override { return FReadOnly; }
    std::unique_ptr<DatasetCursor> OpenTable(const std::string& tableName, bool exclusive, bool readOnly) override;
    bool TableExists(const std::string& tableName) override;
    std::vector<std::string> TableNames() override;
    void EmptyTable(const std::string& tableName) override;
    void FlushBuffers() override;
    std::unique_ptr<DatasetStatement> Prepare(const std::string& sqlText) override;
    // Explicit transactions are not built (the migration runs none): refused rather than
    // pretending a rollback could undo anything.
    void StartTransaction() override;

    TFVDDiskDatabaseData& Data() { return *FData; }

private:
    std::shared_ptr<TFVDDiskDatabaseData> FData;
    bool FReadOnly;
};

}  // namespace fvd
