// What the record manager needs from a table's record page index: its record pages in
// ascending page number, each with the number of records it holds. The B-tree record page
// index is the stored implementation; the record manager never depends on how it is kept.
// Every operation runs in the caller's session and changes pages only through it.
#pragma once

#include <cstdint>

namespace fvd {

class RecordPageDirectory {
public:
    struct Entry {
        int32_t PageNo = -1;
        int32_t RecordCount = 0;
    };

    virtual ~RecordPageDirectory() = default;

    // A listed page whose count is below MaxRecordsOnPage, or -1. Looks only at the last
    // and the first leaf of the index, so inserting stays cheap for large tables.
    virtual int32_t FindPageWithFreeSlot(int32_t SessionID) = 0;
    // Adds one record to the page's count, listing the page with 1 when it is not listed;
    // raises "Cannot add data item to page. Page is full" (20106) at MaxRecordsOnPage.
    virtual void IncrementRecordCount(int32_t SessionID, int32_t PageNo) = 0;
    // Sets the page's count, listing it when needed; 0 removes the page from the index.
    virtual void SetRecordCount(int32_t SessionID, int32_t PageNo, int32_t Count) = 0;

    // Navigation in page order; false when there is no such page.
    virtual bool FirstPage(int32_t SessionID, Entry& Result) = 0;
    virtual bool LastPage(int32_t SessionID, Entry& Result) = 0;
    virtual bool NextPage(int32_t SessionID, int32_t afterPageNo, Entry& Result) = 0;
    virtual bool PriorPage(int32_t SessionID, int32_t beforePageNo, Entry& Result) = 0;

    // Removes every entry (keeping the index itself) / removes the index's pages.
    virtual void Empty(int32_t SessionID) = 0;
    virtual void Drop(int32_t SessionID) = 0;
    // The root page number saved in the table metadata.
    virtual int32_t RootPageNo() const = 0;
};

}  // namespace fvd
