// The catalogue of an open dossier: the system directory (page 2), the active sessions file
// and the table list, plus each table's own files (metadata, counters, locks). Catalogue
// changes are made in the engine's system session (-2) under the table-list byte lock and
// committed at once; a failing change is rolled back, so the list and the files keep their
// previous content. The table metadata file is one zlib stream at level 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/CatalogCounters.h"
#include "engine/storage/CatalogSessionsFile.h"
#include "engine/storage/CatalogTableList.h"
#include "engine/storage/SystemDirectory.h"

namespace fvd {

class TFVDDatabaseCatalog {
public:
    static constexpr int32_t kDefaultMaxConnections = 500;

    explicit TFVDDatabaseCatalog(TFVDDiskPageManager& PageManager);

    // After the page manager created the file head: directory, sessions file, empty table list.
    void CreateDatabase(int32_t MaxConnections = kDefaultMaxConnections);
    // After the page manager opened the file: loads the directory and the table list.
    void OpenDatabase();

    // A new table's files: locks (12 x connections), metadata (Metadata, zlib level 1) and
    // counters; then its table-list entry. "Cannot create table. Table '%s' already exists".
    TFVDTableListItem CreateTableFiles(const std::string& TableName, int32_t TableID,
                                       const std::vector<uint8_t>& Metadata, const TFVDTableCounters& Counters);
    // Deletes the table's three files and its entry. "Table '%s' not exists." when absent.
    void DeleteTableFiles(const std::string& TableName);
    void RenameTable(const std::string& TableName, const std::string& NewTableName);

    std::vector<uint8_t> ReadTableMetadata(const TFVDTableListItem& Table);
    void WriteTableMetadata(const TFVDTableListItem& Table, const std::vector<uint8_t>& Metadata);

    TFVDTableListFile& TableList() { return FTableList; }
    TFVDSystemDirectory& SystemDirectory() { return FSystemDirectory; }
    TFVDActiveSessionsFile& ActiveSessions() { return FActiveSessions; }

private:
    // Runs a catalogue change under the table-list lock in the system session: commit on
    // success, rollback (and a reload of the list) on failure.
    template <typename Change>
    void CatalogChange(Change change);

    TFVDDiskPageManager& LPageManager;
    TFVDSystemDirectory FSystemDirectory;
    TFVDActiveSessionsFile FActiveSessions;
    TFVDTableListFile FTableList;
};

}  // namespace fvd
