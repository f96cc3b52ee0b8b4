/*
 * Creates, opens and changes the catalogue of a database file through one page manager, which the
 * system directory, the active sessions file and the table list all share. Every table change runs
 * through CatalogChange: it takes the table-list lock, runs the change in the system session, and
 * then either commits it or cancels it and reloads the list. Each table's files are reached by the
 * start page numbers stored in its table-list entry, so the table methods depend on the list that
 * CreateDatabase or OpenDatabase prepared.
 */
#include "engine/storage/CatalogDatabase.h"

#include "engine/storage/CatalogTableLocks.h"
#include "engine/storage/FVDException.h"

namespace fvd {

namespace {
// Compression level passed with acaZLIB on every metadata write.
constexpr uint8_t kMetadataLevel = 1;
}

TFVDDatabaseCatalog::TFVDDatabaseCatalog(TFVDDiskPageManager& PageManager)
    : LPageManager(PageManager), FSystemDirectory(PageManager), FActiveSessions(PageManager), FTableList(PageManager) {}

// On failure the pending pages are cancelled and the list is reloaded, so its memory copy matches
// the pages again. A failing reload is ignored so that the original exception is the one rethrown.
// The lock is released on both paths, after the commit on success.
template <typename Change>
void TFVDDatabaseCatalog::CatalogChange(Change change) {
    LPageManager.LockTables(20210, LockRetryPolicy::TableListChange());
    try {
        change();
        LPageManager.ApplyChanges(kSystemSessionID);
    } catch (...) {
        LPageManager.CancelChanges(kSystemSessionID);
        try {
            FTableList.Load();
        } catch (...) {
        }
        LPageManager.UnlockTables();
        throw;
    }
    LPageManager.UnlockTables();
}

// Each file is created before its first page is registered in the directory. The directory is
// saved last and everything is committed once. No lock is taken here, and any failure cancels
// every pending change.
void TFVDDatabaseCatalog::CreateDatabase(int32_t MaxConnections) {
    try {
        FSystemDirectory.CreateDirectory();
        FActiveSessions.CreateFile(MaxConnections);
        FSystemDirectory.CreateFile(dbftActiveSessionsList, FActiveSessions.StartPageNo());
        FTableList.CreateFile();
        FSystemDirectory.CreateFile(dbftTablesList, FTableList.StartPageNo());
        FSystemDirectory.SaveDirectory();
        LPageManager.ApplyChanges(kSystemSessionID);
    } catch (...) {
        LPageManager.CancelChanges(kSystemSessionID);
        throw;
    }
}

void TFVDDatabaseCatalog::OpenDatabase() {
    FSystemDirectory.LoadDirectory();
    int32_t sessions = FSystemDirectory.GetFileFirstPageNo(dbftActiveSessionsList);
    int32_t tables = FSystemDirectory.GetFileFirstPageNo(dbftTablesList);
    // A negative first page means the directory has no entry for that file.
    if (sessions < 0 || tables < 0) throw EFVDException(20237, "Invalid database format");
    FActiveSessions.OpenFile(sessions);
    FTableList.OpenFile(tables);
    FTableList.Load();
}

TFVDTableListItem TFVDDatabaseCatalog::CreateTableFiles(const std::string& TableName, int32_t TableID,
                                                        const std::vector<uint8_t>& Metadata,
                                                        const TFVDTableCounters& Counters) {
    TFVDTableListItem item;
    // item is filled inside the change; if the change throws, the exception leaves before item is
    // returned.
    CatalogChange([&] {
        // The name is checked before any file is created, so a duplicate leaves nothing to roll
        // back.
        if (FTableList.TableExists(TableName))
            throw EFVDException(30395, "Cannot create table. Table '%s' already exists", TableName);
        TFVDTableLocksFile locks(LPageManager);
        // The locks file is sized by the session count of the sessions file.
        locks.CreateFile(kSystemSessionID, FActiveSessions.MaxSessionCount());
        TFVDInternalDBTransactedAccessFile metadata(LPageManager, ptTableMetaData);
        metadata.CreateFile(kSystemSessionID);
        metadata.WriteFile(kSystemSessionID, Metadata.data(), int32_t(Metadata.size()), kMetadataLevel, acaZLIB);
        TFVDTableMostUpdatedFile counters(LPageManager);
        counters.CreateFile(kSystemSessionID);
        counters.Save(kSystemSessionID, Counters);
        FTableList.AddTable(TableID, TableName, locks.StartPageNo(), counters.StartPageNo(), metadata.StartPageNo());
        FTableList.Save();
        // The entry is read back from the saved list, so the caller gets the page numbers as
        // stored.
        item = FTableList.OpenTable(TableName);
    });
    return item;
}

void TFVDDatabaseCatalog::DeleteTableFiles(const std::string& TableName) {
    // All three deletions and the entry removal form one change, so a failure in any of them
    // cancels the others.
    CatalogChange([&] {
        if (!FTableList.TableExists(TableName)) throw EFVDException(30397, "Table '%s' not exists.", TableName);
        TFVDTableListItem item = FTableList.OpenTable(TableName);
        TFVDTableLocksFile locks(LPageManager);
        locks.OpenFile(item.LocksFilePageNo);
        locks.DeleteFile(kSystemSessionID);
        TFVDInternalDBTransactedAccessFile metadata(LPageManager, ptTableMetaData);
        metadata.OpenFile(item.MetaDataFilePageNo);
        metadata.DeleteFile(kSystemSessionID);
        TFVDTableMostUpdatedFile counters(LPageManager);
        counters.OpenFile(item.MostUpdatedFilePageNo);
        counters.DeleteFile(kSystemSessionID);
        FTableList.RemoveTable(TableName);
        FTableList.Save();
    });
}

void TFVDDatabaseCatalog::RenameTable(const std::string& TableName, const std::string& NewTableName) {
    CatalogChange([&] {
        FTableList.RenameTable(TableName, NewTableName);
        FTableList.Save();
    });
}

// Reads without the table-list lock and outside CatalogChange, so nothing is committed.
std::vector<uint8_t> TFVDDatabaseCatalog::ReadTableMetadata(const TFVDTableListItem& Table) {
    TFVDInternalDBTransactedAccessFile metadata(LPageManager, ptTableMetaData);
    metadata.OpenFile(Table.MetaDataFilePageNo);
    return metadata.ReadAll(kSystemSessionID);
}

// The table list is not saved here; the entry's page number is reused as given.
void TFVDDatabaseCatalog::WriteTableMetadata(const TFVDTableListItem& Table, const std::vector<uint8_t>& Metadata) {
    CatalogChange([&] {
        TFVDInternalDBTransactedAccessFile metadata(LPageManager, ptTableMetaData);
        metadata.OpenFile(Table.MetaDataFilePageNo);
        metadata.WriteFile(kSystemSessionID, Metadata.data(), int32_t(Metadata.size()), kMetadataLevel, acaZLIB);
    });
}

}  // namespace fvd
