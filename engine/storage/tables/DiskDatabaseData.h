// A dossier file opened for tables (TFVDDiskDatabaseData): its page manager, its catalogue
// and the disk table data of every open table. Each row operation is committed to the file
// before it returns (outside batch updates); closing flushes the file. Text index columns
// are ordered by the comparer given at opening (binary when none).
#pragma once

#include <memory>
#include <string>

#include "engine/storage/catalogue/DatabaseCatalog.h"
#include "engine/storage/tables/DatabaseData.h"
#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/tables/DiskTableHost.h"
#include "engine/storage/btree/KeyCompare.h"

namespace fvd {

class TFVDDiskDatabaseData final : public TFVDDatabaseData, public TFVDDiskTableHost {
public:
    // The session every table operation of this database runs in.
    static constexpr int32_t kSessionID = TFVDTableData::kSessionID;

    explicit TFVDDiskDatabaseData(const TFVDKeyValueComparer& comparer = TFVDBinaryKeyComparer::Instance());
    ~TFVDDiskDatabaseData() override;

    // A new, empty dossier file (an existing file is replaced).
    void CreateDatabase(const std::string& FileName, const std::string& Password = "");
    void OpenDatabase(const std::string& FileName, const std::string& Password = "");
    // Commits, frees every table data and closes the file; refused (10050) while cursors are
    // open on its tables.
    void CloseDatabase();
    bool IsOpened() const;
    // Whether the next Create/OpenDatabase journals its writes (RollbackJournal.h); on by
    // default. A private build, whose dossier is discarded on failure, may turn it off.
    void SetRollbackJournal(bool on) { FRollbackJournal = on; }
    // Whether the next Create/OpenDatabase is a private build (DiskPageManager.h): for a
    // file nobody else opens and that is discarded when the build fails.
    void SetPrivateBuild(bool on) { FPrivateBuild = on; }

    // A statement is one write window: sealed before it starts, rolled back through the
    // journal when it fails (the catalogue and tables are then read again from the file).
    void BeginStatement() override;
    bool UndoStatement(bool whole) override;

    void CreateTable(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                     const std::vector<TFVDIndexDef>& Indexes,
                     const std::vector<TFVDConstraintDef>& constraints = {}) override;
    bool TableExists(const std::string& TableName) override;
    std::vector<std::string> TableNames() override;
    void RenameTable(const std::string& TableName, const std::string& newTableName) override;
    void DeleteTable(const std::string& TableName) override;

    TFVDDiskPageManager& PageManager() override { return *FPageManager; }
    TFVDDatabaseCatalog& Catalog() override { return *FCatalog; }
    const TFVDKeyValueComparer& Comparer() const override { return FComparer; }

protected:
    std::unique_ptr<TFVDTableData> LoadTableData(const std::string& TableName) override;

private:
    void RequireOpened() const;
    void ForceClose();

    const TFVDKeyValueComparer& FComparer;
    std::unique_ptr<TFVDDiskPageManager> FPageManager;
    std::unique_ptr<TFVDDatabaseCatalog> FCatalog;
    bool FRollbackJournal = true;
    bool FPrivateBuild = false;
};

}  // namespace fvd
