// The catalogue of an open dossier: the system directory (page 2), the active sessions file
// and the table list, plus each table's own files (metadata, counters, locks). Catalogue
// changes are made in the engine's system session (-2) under the table-list byte lock and
// committed at once; a failing change is rolled back, so the list and the files keep their
// previous content. The table metadata file is one zlib stream at level 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/catalogue/ActiveSessionsFile.h"
#include "engine/storage/catalogue/SystemDirectory.h"
#include "engine/storage/catalogue/TableCounters.h"
#include "engine/storage/catalogue/TableListFile.h"
#include "engine/storage/catalogue/TableMetadata.h"

namespace fvd {

// A table as the catalogue knows it: its files, its definitions and its counters.
struct TFVDTableDefinition {
    TFVDTableListItem Files;
    TFVDTableMetadata Metadata;
    TFVDTableCounters Counters;
};

class TFVDDatabaseCatalog {
public:
    static constexpr int32_t kDefaultMaxConnections = 500;

    explicit TFVDDatabaseCatalog(TFVDDiskPageManager& PageManager);

    // After the page manager created the file head: directory, sessions file, empty table list.
    void CreateDatabase(int32_t MaxConnections = kDefaultMaxConnections);
    // After the page manager opened the file: loads the directory and the table list.
    void OpenDatabase();

    // Creates a table in one catalogue change: checks the definitions (Validate), takes a new
    // object identifier for the table, creates its three files, then calls `Install` in the
    // system session to create the table's page indexes and index B-trees (setting their
    // roots in the metadata and the starting counters), stores metadata and counters and
    // adds the table to the list. Any failure rolls the whole change back.
    using TableInstaller =
        std::function<void(const TFVDTableListItem& Files, TFVDTableMetadata& metadata, TFVDTableCounters& counters)>;
    TFVDTableListItem CreateTable(const std::string& TableName, TFVDTableMetadata tableMetadata,
                                  const TableInstaller& Install);
    // The table's entry, decoded metadata (field offsets computed) and counters.
    // "Table '%s' not exists." (30396) when absent.
    TFVDTableDefinition LoadTable(const std::string& TableName);
    // Writes the counters file in the caller's session (committed with the row operation).
    void WriteTableCounters(int32_t SessionID, const TFVDTableListItem& Table, const TFVDTableCounters& tableCounters);

    // A new table's files: locks (12 x connections), metadata (`metadataBytes`, zlib level 1) and
    // counters; then its table-list entry. "Cannot create table. Table '%s' already exists".
    TFVDTableListItem CreateTableFiles(const std::string& TableName, int32_t TableID,
                                       const std::vector<uint8_t>& metadataBytes,
                                       const TFVDTableCounters& tableCounters);
    // Deletes the table's three files and its entry. "Table '%s' not exists." when absent.
    void DeleteTableFiles(const std::string& TableName);
    // The same, calling `uninstall` first in the same change to drop the table's indexes,
    // BLOB store and record store (system session); any failure rolls everything back.
    using TableUninstaller = std::function<void(const TFVDTableDefinition& Table)>;
    void DeleteTable(const std::string& TableName, const TableUninstaller& uninstall);
    void RenameTable(const std::string& TableName, const std::string& newTableName);

    std::vector<uint8_t> ReadTableMetadata(const TFVDTableListItem& Table);
    void WriteTableMetadata(const TFVDTableListItem& Table, const std::vector<uint8_t>& metadataBytes);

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
