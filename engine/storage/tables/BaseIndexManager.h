// The indexes of one table: creates, opens, finds (names compared without regard to case),
// empties and drops them, and keeps every one of them in step with each row change. The
// definitions (name, flags, resolved columns, root page) come from the table's metadata and
// go back to it through IndexDefs(); temporary query indexes are not kept here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/btree/BTreeRecordIndex.h"

namespace fvd {

class TFVDDiskRecordManager;

// What the index layer needs of an index definition.
struct TFVDBTreeIndexDef {
    std::string Name;
    bool Primary = false;
    bool Unique = false;
    std::vector<TFVDIndexKeyColumn> Columns;
    int32_t RootPageNo = -1;  // FRootPageNo
};

class TFVDBaseIndexManager {
public:
    // Pages through the page manager; records (full keys for ties) through `records`.
    TFVDBaseIndexManager(TFVDPageManager& pageManager, TFVDIndexRecordSource& records,
                         const TFVDKeyValueComparer& comparer = TFVDBinaryKeyComparer::Instance());
    // Pages from any other store (it must outlive the manager).
    TFVDBaseIndexManager(TFVDBTreePageSource& pages, TFVDIndexRecordSource& records,
                         const TFVDKeyValueComparer& comparer = TFVDBinaryKeyComparer::Instance());
    ~TFVDBaseIndexManager();

    // A new empty index. An existing name raises "Cannot create index '%s'. Index already exists".
    TFVDBTreeRecordIndex& CreateIndex(int32_t sessionID, const TFVDBTreeIndexDef& def);
    // The index of a stored definition, at its root page.
    TFVDBTreeRecordIndex& OpenIndex(const TFVDBTreeIndexDef& def);
    // Adds every record of the table, in physical order (an index created on a table with rows).
    void FillIndex(int32_t sessionID, TFVDBTreeRecordIndex& index, TFVDDiskRecordManager& records,
                   int32_t memoryRecordSize);

    // An index built for a query: its pages live in memory, outside the database file, it
    // is never saved, and it follows the rows like the others until dropped.
    TFVDBTreeRecordIndex& CreateTemporaryIndex(int32_t sessionID, const TFVDBTreeIndexDef& def,
                                               TFVDDiskRecordManager& records, int32_t memoryRecordSize);
    void DropTemporaryIndexes(int32_t sessionID);

    TFVDBTreeRecordIndex* FindIndex(const std::string& name) const;
    bool IsIndexExists(const std::string& name) const { return FindIndex(name) != nullptr; }
    // Unknown names raise "Cannot delete index '%s'. Index not found".
    void DropIndex(int32_t sessionID, const std::string& name);
    void DropAllIndexes(int32_t sessionID);
    void EmptyIndex(int32_t sessionID, const std::string& name);
    void EmptyAllIndexes(int32_t sessionID);

    // The first primary or unique index that already holds the record's key, else null.
    TFVDBTreeRecordIndex* FindIndexRefusingInsert(int32_t sessionID, const uint8_t* memoryRecord);
    TFVDBTreeRecordIndex* FindIndexRefusingUpdate(int32_t sessionID, const uint8_t* oldRecord,
                                                  const uint8_t* newRecord);
    // Row changes, applied to every index.
    void InsertRecord(int32_t sessionID, const uint8_t* memoryRecord, const TFVDPageItemID& recordID);
    void UpdateRecord(int32_t sessionID, const uint8_t* oldRecord, const uint8_t* newRecord,
                      const TFVDPageItemID& recordID, bool beforeNewRecordIsStored);
    void DeleteRecord(int32_t sessionID, const uint8_t* memoryRecord, const TFVDPageItemID& recordID);

    // The definitions of the stored indexes with their current roots, for the table metadata.
    std::vector<TFVDBTreeIndexDef> IndexDefs() const;
    size_t IndexCount() const { return FIndexes.size(); }

private:
    struct Entry {
        TFVDBTreeIndexDef Def;
        std::unique_ptr<TFVDBTreeRecordIndex> Index;
        bool Temporary = false;
    };
    TFVDBTreeRecordIndex& Add(const TFVDBTreeIndexDef& def, TFVDBTreePageSource& pages);
    std::vector<Entry>::iterator Find(const std::string& name);

    std::unique_ptr<TFVDBTreePageSource> FOwnSource;
    TFVDBTreePageSource& FPages;
    std::unique_ptr<TFVDBTreePageSource> FTemporaryPages;  // FTemporaryPageManager
    TFVDIndexRecordSource& FRecords;
    const TFVDKeyValueComparer& FComparer;
    std::vector<Entry> FIndexes;
};

}  // namespace fvd
