/*
 * Keeps the system directory, the active sessions file and the table list together, and creates,
 * loads, renames and deletes each table's metadata, counters and locks files. Every change to the
 * list goes through CatalogChange. That takes the table-list lock, opens a system-session change
 * set that reloads the list if it is cancelled, runs the change, then commits. CreateDatabase or
 * OpenDatabase must run first, since later calls need the list and the session count.
 */
#include "engine/storage/catalogue/DatabaseCatalog.h"

#include "engine/storage/base/FVDException.h"
#include "engine/storage/file/SessionChanges.h"
#include "engine/storage/catalogue/TableLocksFile.h"
#include "engine/storage/catalogue/TablesLock.h"

namespace fvd {

namespace {
// Passed with acaZLIB on every metadata write, so each write of the metadata file uses the same
// level.
constexpr uint8_t kMetadataLevel = 1;
}

TFVDDatabaseCatalog::TFVDDatabaseCatalog(TFVDDiskPageManager& PageManager)
    : LPageManager(PageManager), FSystemDirectory(PageManager), FActiveSessions(PageManager), FTableList(PageManager) {}

template <typename Change>
void TFVDDatabaseCatalog::CatalogChange(Change change) {
    // Declared before `changes`, so it is destroyed after it: the commit, or the unwinding of a
    // failed change, finishes while the lock is still held.
    TablesLock lock(LPageManager, 20210, LockRetryPolicy::TableListChange());
    // A cancelled change leaves the list in memory out of step with its pages: reload it.
    SessionChanges changes(LPageManager, kSystemSessionID, [this] { FTableList.Load(); });
    // If `change` throws, Commit below is skipped and the exception leaves this function.
    change();
    changes.Commit();
}

void TFVDDatabaseCatalog::CreateDatabase(int32_t MaxConnections) {
    // Runs outside CatalogChange: no table-list lock and no reload callback, because the list does
    // not exist yet.
    SessionChanges changes(LPageManager, kSystemSessionID);
    FSystemDirectory.CreateDirectory();
    FActiveSessions.CreateFile(MaxConnections);
    // Each file is recorded in the directory only after it is created, because its start page is
    // known only then; one commit covers them all.
    FSystemDirectory.CreateFile(dbftActiveSessionsList, FActiveSessions.StartPageNo());
    FTableList.CreateFile();
    FSystemDirectory.CreateFile(dbftTablesList, FTableList.StartPageNo());
    FSystemDirectory.SaveDirectory();
    changes.Commit();
}

void TFVDDatabaseCatalog::OpenDatabase() {
    FSystemDirectory.LoadDirectory();
    int32_t sessions = FSystemDirectory.GetFileFirstPageNo(dbftActiveSessionsList);
    int32_t tables = FSystemDirectory.GetFileFirstPageNo(dbftTablesList);
    // A negative page number means the directory has no entry for that file; the file is refused
    // before anything else is opened.
    if (sessions < 0 || tables < 0) throw EFVDException(native::InvalidDatabaseFormat);
    FActiveSessions.OpenFile(sessions);
    FTableList.OpenFile(tables);
    FTableList.Load();
}

TFVDTableListItem TFVDDatabaseCatalog::CreateTableFiles(const std::string& TableName, int32_t TableID,
                                                        const std::vector<uint8_t>& metadataBytes,
                                                        const TFVDTableCounters& tableCounters) {
    TFVDTableListItem item;
    CatalogChange([&] {
        // The check sits inside the change, so it and AddTable happen under the same table-list
        // lock.
        if (FTableList.TableExists(TableName)) throw EFVDException(native::CreateTableAlreadyExists, TableName);
        TFVDTableLocksFile locks(LPageManager);
        // Sized from the session count, so the file has one slot range per possible connection.
        locks.CreateFile(kSystemSessionID, FActiveSessions.MaxSessionCount());
        TFVDInternalDBTransactedAccessFile metadata(LPageManager, ptTableMetaData);
        metadata.CreateFile(kSystemSessionID);
        metadata.WriteFile(kSystemSessionID, metadataBytes.data(), int32_t(metadataBytes.size()), kMetadataLevel,
                           acaZLIB);
        TFVDTableMostUpdatedFile counters(LPageManager);
        counters.CreateFile(kSystemSessionID);
        counters.Save(kSystemSessionID, tableCounters);
        FTableList.AddTable(TableID, TableName, locks.StartPageNo(), counters.StartPageNo(), metadata.StartPageNo());
        FTableList.Save();
        // Read back from the list, so the caller gets the entry as stored; if the change throws,
        // the exception propagates and `item` is never returned.
        item = FTableList.OpenTable(TableName);
    });
    return item;
}

TFVDTableListItem TFVDDatabaseCatalog::CreateTable(const std::string& TableName, TFVDTableMetadata tableMetadata,
                                                   const TableInstaller& Install) {
    // Runs before the lock is taken, so bad definitions fail without locking or taking an object
    // ID.
    tableMetadata.Validate(TableName);
    TFVDTableListItem item;
    CatalogChange([&] {
        if (FTableList.TableExists(TableName)) throw EFVDException(native::CreateTableAlreadyExists, TableName);
        item.TableName = TableName;
        // Taken inside the change, after the existence check, so a name that already exists uses
        // up no ID.
        item.TableID = LPageManager.GetNextObjectID();
        TFVDTableLocksFile locks(LPageManager);
        locks.CreateFile(kSystemSessionID, FActiveSessions.MaxSessionCount());
        TFVDInternalDBTransactedAccessFile metadata(LPageManager, ptTableMetaData);
        metadata.CreateFile(kSystemSessionID);
        TFVDTableMostUpdatedFile counters(LPageManager);
        counters.CreateFile(kSystemSessionID);
        item.LocksFilePageNo = locks.StartPageNo();
        item.MetaDataFilePageNo = metadata.StartPageNo();
        item.MostUpdatedFilePageNo = counters.StartPageNo();

        // Offsets are computed before Install runs, so the installer sees the final layout.
        RecalcFieldOffsets(tableMetadata.Fields);
        TFVDTableCounters startCounters;
        // One counter per field, zero except for auto-increment fields; fields {name, id autoinc
        // initial 100} give {0, 100}.
        startCounters.LastAutoIncValues.assign(tableMetadata.Fields.size(), 0);
        for (size_t i = 0; i < tableMetadata.Fields.size(); ++i)
            if (IsAutoIncType(tableMetadata.Fields[i].AdvancedFieldType))
                startCounters.LastAutoIncValues[i] = tableMetadata.Fields[i].AutoincInitialValue;
        // Install may change the metadata and counters (for example, index roots); both are
        // encoded only after it returns, so its changes are stored.
        if (Install) Install(item, tableMetadata, startCounters);

        auto bytes = tableMetadata.Encode();
        metadata.WriteFile(kSystemSessionID, bytes.data(), int32_t(bytes.size()), kMetadataLevel, acaZLIB);
        counters.Save(kSystemSessionID, startCounters);
        FTableList.AddTable(item.TableID, TableName, item.LocksFilePageNo, item.MostUpdatedFilePageNo,
                            item.MetaDataFilePageNo);
        FTableList.Save();
        item = FTableList.OpenTable(TableName);
    });
    return item;
}

TFVDTableDefinition TFVDDatabaseCatalog::LoadTable(const std::string& TableName) {
    TFVDTableDefinition table;
    table.Files = FTableList.OpenTable(TableName);
    // Runs outside CatalogChange and takes no lock; both reads are made in the system session.
    table.Metadata = TFVDTableMetadata::Decode(ReadTableMetadata(table.Files));
    TFVDTableMostUpdatedFile counters(LPageManager);
    counters.OpenFile(table.Files.MostUpdatedFilePageNo);
    table.Counters = counters.Load(kSystemSessionID);
    return table;
}

void TFVDDatabaseCatalog::WriteTableCounters(int32_t SessionID, const TFVDTableListItem& Table,
                                             const TFVDTableCounters& tableCounters) {
    TFVDTableMostUpdatedFile counters(LPageManager);
    counters.OpenFile(Table.MostUpdatedFilePageNo);
    // Only saves in the caller's session; nothing here commits it.
    counters.Save(SessionID, tableCounters);
}

// The empty function skips the `if (uninstall)` step, so only the files and the list entry go.
void TFVDDatabaseCatalog::DeleteTableFiles(const std::string& TableName) { DeleteTable(TableName, {}); }

void TFVDDatabaseCatalog::DeleteTable(const std::string& TableName, const TableUninstaller& uninstall) {
    CatalogChange([&] {
        if (!FTableList.TableExists(TableName)) throw EFVDException(native::TableNotExists_30397, TableName);
        // Runs before any file is deleted, so the uninstaller sees the full definition as loaded
        // from its files.
        if (uninstall) uninstall(LoadTable(TableName));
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

void TFVDDatabaseCatalog::RenameTable(const std::string& TableName, const std::string& newTableName) {
    CatalogChange([&] {
        // Only the list entry changes; the table's files are found by page number and stay where
        // they are.
        FTableList.RenameTable(TableName, newTableName);
        FTableList.Save();
    });
}

std::vector<uint8_t> TFVDDatabaseCatalog::ReadTableMetadata(const TFVDTableListItem& Table) {
    TFVDInternalDBTransactedAccessFile metadata(LPageManager, ptTableMetaData);
    metadata.OpenFile(Table.MetaDataFilePageNo);
    // Reads outside any change and without the table-list lock.
    return metadata.ReadAll(kSystemSessionID);
}

void TFVDDatabaseCatalog::WriteTableMetadata(const TFVDTableListItem& Table,
                                             const std::vector<uint8_t>& metadataBytes) {
    CatalogChange([&] {
        TFVDInternalDBTransactedAccessFile metadata(LPageManager, ptTableMetaData);
        metadata.OpenFile(Table.MetaDataFilePageNo);
        metadata.WriteFile(kSystemSessionID, metadataBytes.data(), int32_t(metadataBytes.size()), kMetadataLevel,
                           acaZLIB);
    });
}

}  // namespace fvd
