// One table of an open dossier, read and written the way the engine keeps it: records on
// record pages, every index kept in step, BLOB values in the BLOB store, the counters file
// rewritten after each row. Create() writes a new table's files from its definitions.
// A table whose metadata or counters are damaged is refused with an EFVDException when
// opened, before anything is written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/BTreeIndexManager.h"
#include "engine/storage/BTreeRecordSource.h"
#include "engine/storage/BlobManager.h"
#include "engine/storage/BlobPageIndexOnBTree.h"
#include "engine/storage/CatalogCounters.h"
#include "engine/storage/DiskRecordManager.h"
#include "engine/storage/TableMetaFieldManager.h"
#include "engine/storage/TableMetadata.h"
#include "engine/storage/TableRowWriter.h"
#include "tools/DossierFile.h"

namespace fvd {

class DossierTable : private TableRowParts {
public:
    // Field and index definitions without object identifiers or roots: Create gives them.
    static void Create(DossierFile& file, const std::string& name, TFVDTableMetadata definitions);

    DossierTable(DossierFile& file, const std::string& name);
    ~DossierTable() override;

    const std::string& Name() const { return FName; }
    const TFVDTableMetadata& Metadata() const { return FMetadata; }
    const RecordLayout& Layout() const { return *FLayout; }
    int64_t RecordCount() const { return FRecords->RecordCount(); }

    // A fresh memory record: every field null, defaults applied.
    std::vector<uint8_t> NewRecord() const;
    // Stores the record (auto-increments first); false when a unique index already holds
    // its key. Other failures raise, the file keeping its previous content.
    bool Insert(std::vector<uint8_t>& memoryRecord);
    // A memo or BLOB value for a record not yet inserted (stored by Insert).
    void SetBlob(std::vector<uint8_t>& memoryRecord, int32_t fieldNo, const std::string& bytes);
    // Every record in physical order, as a memory record.
    void ForEachRecord(const std::function<void(std::vector<uint8_t>& memoryRecord)>& visit);
    // The uncompressed bytes of a BLOB field of a record read by ForEachRecord.
    std::string ReadBlob(std::vector<uint8_t>& memoryRecord, int32_t fieldNo);

private:
    void WriteBlobs(int32_t SessionID, uint8_t* MemoryRecord) override;
    void InsertKeys(int32_t SessionID, const uint8_t* MemoryRecord, const TFVDPageItemID& RecordID) override;
    void WriteCounters(int32_t SessionID) override;

    DossierFile& LFile;
    std::string FName;
    TFVDTableListItem FItem;
    TFVDTableMetadata FMetadata;
    std::unique_ptr<RecordLayout> FLayout;
    std::unique_ptr<TFVDBaseFieldManager> FFields;
    std::unique_ptr<TFVDDiskRecordManager> FRecords;
    std::unique_ptr<TFVDRecordManagerIndexSource> FIndexSource;
    std::unique_ptr<TFVDBaseIndexManager> FIndexes;
    std::unique_ptr<TFVDBlobPageIndexOnBTree> FBlobIndex;
    std::unique_ptr<TFVDDiskBlobManager> FBlobs;
    std::unique_ptr<TFVDTableMostUpdatedFile> FCounters;
};

// The record layout of a table's field definitions.
RecordLayout LayoutOf(const std::vector<TFVDFieldDef>& fields);
// The index columns of a stored index definition resolved against the fields (20010-style
// error when a column names no field).
std::vector<TFVDIndexKeyColumn> ResolveIndexColumns(const TFVDIndexDef& index, const std::vector<TFVDFieldDef>& fields,
                                                   const RecordLayout& layout);

}  // namespace fvd
