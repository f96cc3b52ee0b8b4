// The stored record page index (a B-tree of page numbers and record counts, kept in the
// database file through the page manager) seen as the record manager's page directory,
// and the factory a disk table hands its record manager to create or open it.
#pragma once

#include <memory>

#include "engine/storage/btree/BTreePageIndex.h"
#include "engine/storage/records/DiskRecordManager.h"
#include "engine/storage/records/RecordPageDirectory.h"

namespace fvd {

class RecordPageIndexDirectory : public RecordPageDirectory {
public:
    RecordPageIndexDirectory(TFVDPageManager& PageManager, int32_t maxRecordsOnPage)
        : FIndex(PageManager, maxRecordsOnPage) {}

    TFVDBTreeRecordPageIndex& Index() { return FIndex; }

    int32_t FindPageWithFreeSlot(int32_t SessionID) override { return FIndex.FindPageForNewRecord(SessionID); }
    void IncrementRecordCount(int32_t SessionID, int32_t PageNo) override { FIndex.AddRecord(SessionID, PageNo, 1); }
    void SetRecordCount(int32_t SessionID, int32_t PageNo, int32_t Count) override;
    bool FirstPage(int32_t SessionID, Entry& Result) override;
    bool LastPage(int32_t SessionID, Entry& Result) override;
    bool NextPage(int32_t SessionID, int32_t afterPageNo, Entry& Result) override;
    bool PriorPage(int32_t SessionID, int32_t beforePageNo, Entry& Result) override;
    void Empty(int32_t SessionID) override { FIndex.EmptyIndex(SessionID); }
    void Drop(int32_t SessionID) override { FIndex.DropIndex(SessionID); }
    int32_t RootPageNo() const override { return FIndex.RootPageNo(); }

private:
    bool Fill(int32_t SessionID, int32_t PageNo, Entry& Result);

    TFVDBTreeRecordPageIndex FIndex;
};

// Creates record page indexes in the database file of PageManager (which must outlive them).
TFVDDiskRecordManager::IndexFactory RecordPageIndexFactory(TFVDPageManager& PageManager);

}  // namespace fvd
