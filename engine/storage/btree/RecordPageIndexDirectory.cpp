/*
 * Maps each page directory call onto one call of the record page index. The First, Last, Next and
 * Prior lookups share Fill, which turns a page number into an entry holding its counter. The
 * factory builds directories that either create a new index or open one from its root page.
 */
#include "engine/storage/btree/RecordPageIndexDirectory.h"

namespace fvd {

void RecordPageIndexDirectory::SetRecordCount(int32_t SessionID, int32_t PageNo, int32_t Count) {
    // An indexed page gets its count set through DeleteRecord, and the tests show a count of 0
    // drops the page. An unknown page is added only when the count is positive.
    if (FIndex.GetCounter(SessionID, PageNo) >= 0) FIndex.DeleteRecord(SessionID, PageNo, Count);
    else if (Count > 0) FIndex.AddRecord(SessionID, PageNo, Count);
}

bool RecordPageIndexDirectory::Fill(int32_t SessionID, int32_t PageNo, Entry& Result) {
    // The index answers -1 when there is no such page.
    if (PageNo < 0) return false;
    Result = {PageNo, FIndex.GetCounter(SessionID, PageNo)};
    return true;
}

bool RecordPageIndexDirectory::FirstPage(int32_t SessionID, Entry& Result) {
    return Fill(SessionID, FIndex.GetFirstRecordPage(SessionID), Result);
}

bool RecordPageIndexDirectory::LastPage(int32_t SessionID, Entry& Result) {
    return Fill(SessionID, FIndex.GetLastRecordPage(SessionID), Result);
}

bool RecordPageIndexDirectory::NextPage(int32_t SessionID, int32_t afterPageNo, Entry& Result) {
    return Fill(SessionID, FIndex.GetNextRecordPage(SessionID, afterPageNo), Result);
}

bool RecordPageIndexDirectory::PriorPage(int32_t SessionID, int32_t beforePageNo, Entry& Result) {
    return Fill(SessionID, FIndex.GetPriorRecordPage(SessionID, beforePageNo), Result);
}

TFVDDiskRecordManager::IndexFactory RecordPageIndexFactory(TFVDPageManager& PageManager) {
    TFVDDiskRecordManager::IndexFactory f;
    // Both lambdas hold PageManager by reference, so it must outlive the factory and every
    // directory it builds.
    f.Create = [&PageManager](int32_t SessionID, int32_t maxRecordsOnPage) {
        auto d = std::make_unique<RecordPageIndexDirectory>(PageManager, maxRecordsOnPage);
        d->Index().CreateIndex(SessionID);
        return std::unique_ptr<RecordPageDirectory>(std::move(d));
    };
    f.Open = [&PageManager](int32_t RootPageNo, int32_t maxRecordsOnPage) {
        auto d = std::make_unique<RecordPageIndexDirectory>(PageManager, maxRecordsOnPage);
        d->Index().OpenIndex(RootPageNo);
        return std::unique_ptr<RecordPageDirectory>(std::move(d));
    };
    return f;
}

}  // namespace fvd
