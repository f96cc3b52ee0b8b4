// The table list: a transacted internal file of page type 6, uncompressed, holding one
// 272-byte entry per table: the name (length byte, up to 255 Windows-1252 characters, 256
// bytes in all), TableID, and the first pages of its metadata, counters and locks files.
// Names match without regard to case (both sides in upper case); the first match wins.
// The whole list is read when the database opens and rewritten by Save after each change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/catalogue/InternalTransactedAccessFile.h"

namespace fvd {

struct TFVDTableListItem {
    static constexpr int kSize = 272;

    std::string TableName;  // 8-bit (Windows-1252) characters
    int32_t TableID = 0;
    int32_t MetaDataFilePageNo = -1;
    int32_t MostUpdatedFilePageNo = -1;
    int32_t LocksFilePageNo = -1;
};

// Upper case of a Windows-1252 name, as table, field and index names are compared.
std::string Cp1252UpperName(const std::string& name);

class TFVDTableListFile {
public:
    explicit TFVDTableListFile(TFVDPageManager& PageManager);

    void CreateFile();  // in the system session
    void OpenFile(int32_t StartPageNo);
    void Load();
    void Save();

    // "Cannot create table. Table '%s' already exists" (30395).
    void AddTable(int32_t TableID, const std::string& TableName, int32_t LocksFilePageNo, int32_t MostUpdatedFilePageNo,
                  int32_t MetadataFilePageNo);
    // "Table '%s' not exists." (30396 / 30397 / 30405) when absent.
    TFVDTableListItem OpenTable(const std::string& TableName) const;
    void RemoveTable(const std::string& TableName);
    void RenameTable(const std::string& TableName, const std::string& newTableName);
    bool TableExists(const std::string& TableName) const;
    std::vector<std::string> GetTablesList() const;

    int32_t StartPageNo() const { return FHandle.StartPageNo(); }

private:
    int Find(const std::string& TableName) const;

    TFVDPageManager& LPageManager;
    TFVDInternalDBTransactedAccessFile FHandle;
    std::vector<TFVDTableListItem> FTableList;
};

}  // namespace fvd
