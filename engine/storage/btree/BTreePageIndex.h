// Page indexes: B-trees keyed by page number with a 16-bit counter per page. The record
// page index counts the records on each record page of a table (ascending page number is
// the table's physical order); the BLOB page index counts the bytes taken on each shared
// BLOB page. Both find a page with room by looking at no more than the last and the first
// leaf. The owner saves RootPageNo() and reopens the index with OpenIndex.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/storage/btree/BTree.h"
#include "engine/storage/btree/BTreeKeyRef.h"
#include "engine/storage/btree/BTreePageSource.h"

namespace fvd {

class TFVDPageManager;

class TFVDBTreePageIndex {
public:
    // Pages through the page manager, in the session each call names.
    explicit TFVDBTreePageIndex(TFVDPageManager& pageManager);
    // Pages from any other store (temporary indexes, tests); it must outlive the index.
    explicit TFVDBTreePageIndex(TFVDBTreePageSource& pages);
    virtual ~TFVDBTreePageIndex();

    // A new empty root leaf (KeyPrefixSize 4).
    void CreateIndex(int32_t sessionID);
    void OpenIndex(int32_t rootPageNo);
    // Releases every page; the index is then closed (root -1).
    void DropIndex(int32_t sessionID);
    // Releases every page but the root, which becomes an empty leaf.
    void EmptyIndex(int32_t sessionID);

    int32_t RootPageNo() const { return FRootPageNo; }
    bool IsOpened() const { return FRootPageNo >= 0; }
    // The counter of a page, -1 when the page is not in the index.
    int32_t GetCounter(int32_t sessionID, int32_t pageNo);
    // Raises "Index integrity error..." when the tree is out of shape.
    void CheckIntegrity(int32_t sessionID);

protected:
    // Whether a page whose counter is `counter` still takes `amount`.
    virtual bool Accepts(int32_t counter, int32_t amount) const = 0;

    // Inserts the page with `amount`, or adds `amount` to its counter if it accepts it.
    void AddToCounter(int32_t sessionID, int32_t pageNo, int32_t amount);
    // Sets the counter of a listed page (found at path with oldCounter); 0 removes the page.
    void SetCounter(int32_t sessionID, const TFVDKeyPath& path, int32_t pageNo, int32_t oldCounter,
                    int32_t newCounter);
    // A listed page: its path and counter; false when absent.
    bool FindPage(int32_t sessionID, int32_t pageNo, TFVDKeyPath& path, int32_t& counter);
    // The last leaf from its last entry backwards, then the first leaf from its first entry.
    int32_t FindPageWithRoom(int32_t sessionID, int32_t amount);
    // The page listed next to pageNo (above or below), -1 when none.
    int32_t NeighbourPage(int32_t sessionID, int32_t pageNo, bool above);
    int32_t EdgePage(int32_t sessionID, bool last);

    TFVDBTree Tree();

    std::unique_ptr<TFVDBTreePageSource> FOwnSource;
    TFVDBTreePageSource& LPageManager;
    TFVDPageKeyRef FKeyRef;
    int32_t FRootPageNo = -1;
};

class TFVDBTreeRecordPageIndex : public TFVDBTreePageIndex {
public:
    TFVDBTreeRecordPageIndex(TFVDPageManager& pageManager, int32_t maxRecordsOnPage);
    TFVDBTreeRecordPageIndex(TFVDBTreePageSource& pages, int32_t maxRecordsOnPage);

    // A listed page with a free slot, or -1 (the caller then adds a page).
    int32_t FindPageForNewRecord(int32_t sessionID);
    // Counts AddCount more records on the page; "Cannot add data item to page. Page is
    // full" when the page already holds FMaxRecordsOnPage.
    void AddRecord(int32_t sessionID, int32_t pageNo, int32_t addCount = 1);
    // The page now holds newItemCount records (0 removes it); "Invalid page number" when
    // the page is not listed.
    void DeleteRecord(int32_t sessionID, int32_t pageNo, int32_t newItemCount);

    int32_t GetFirstRecordPage(int32_t sessionID) { return EdgePage(sessionID, false); }
    int32_t GetLastRecordPage(int32_t sessionID) { return EdgePage(sessionID, true); }
    int32_t GetNextRecordPage(int32_t sessionID, int32_t pageNo) { return NeighbourPage(sessionID, pageNo, true); }
    int32_t GetPriorRecordPage(int32_t sessionID, int32_t pageNo) { return NeighbourPage(sessionID, pageNo, false); }

    // The page holding the recNo-th record (1-based) in physical order and the record's
    // 0-based rank among that page's records. "Cannot set RecNo greater than RecordCount"
    // past the last record.
    void GetRecordByRecNo(int32_t sessionID, int64_t recNo, int32_t& pageNo, int32_t& rankOnPage);
    // The 1-based number of the record of rank rankOnPage (0-based) on pageNo.
    int64_t GetRecNoByRecord(int32_t sessionID, int32_t pageNo, int32_t rankOnPage);
    // Checks the tree and returns the sum of the counters (the table's record count).
    int64_t Validate(int32_t sessionID);

    int32_t MaxRecordsOnPage() const { return FMaxRecordsOnPage; }

protected:
    bool Accepts(int32_t counter, int32_t amount) const override;

private:
    int32_t FMaxRecordsOnPage;
};

class TFVDBTreeBlobPageIndex : public TFVDBTreePageIndex {
public:
    explicit TFVDBTreeBlobPageIndex(TFVDPageManager& pageManager);
    explicit TFVDBTreeBlobPageIndex(TFVDBTreePageSource& pages);

    // A listed page whose counter + blobSize < page data size - 2, or -1.
    int32_t FindPageForNewBlob(int32_t sessionID, int32_t blobSize);
    // Adds blobSize bytes to the page's counter (a page not listed is inserted with it).
    void AddBlob(int32_t sessionID, int32_t blobSize, int32_t pageNo);
    // Subtracts blobSize bytes; the page leaves the index when its counter reaches 0.
    void DeleteBlob(int32_t sessionID, int32_t blobSize, int32_t pageNo);
    // The page's counter, -1 when it is not listed.
    int32_t GetBlobPageAllocatedSpace(int32_t sessionID, int32_t pageNo) { return GetCounter(sessionID, pageNo); }

protected:
    bool Accepts(int32_t counter, int32_t amount) const override;
};

}  // namespace fvd
