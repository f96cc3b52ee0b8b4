// The records of one disk table: fixed-size records on record pages (type 10, ObjectID =
// table identifier), located by {page, slot} without search, updated in place, never moved.
// The record page index lists the pages with their counts; its order is the table's
// physical order, which navigation and record numbers follow. The caller commits the
// session's pages after each row operation (or at the end of its transaction).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/records/NavigationInfo.h"
#include "engine/storage/file/PageTypes.h"
#include "engine/storage/records/RecordLayout.h"
#include "engine/storage/records/RecordPageDirectory.h"

namespace fvd {

class TFVDPageManager;
class TFVDPage;

class TFVDDiskRecordManager {
public:
    // How the record page index is made: a new empty one, or one opened at a stored root.
    struct IndexFactory {
        std::function<std::unique_ptr<RecordPageDirectory>(int32_t SessionID, int32_t maxRecordsOnPage)> Create;
        std::function<std::unique_ptr<RecordPageDirectory>(int32_t RootPageNo, int32_t maxRecordsOnPage)> Open;
    };

    TFVDDiskRecordManager(TFVDPageManager* PageManager, int32_t TableID, IndexFactory factory);
    ~TFVDDiskRecordManager();

    // Computes M from the layout's disk record size, allocates the work buffer, resets the
    // record count and table state.
    void Init(const RecordLayout& Layout);
    // A new index for a new table (then SaveMetadata stores its root).
    void CreateRecordPageIndex(int32_t SessionID);

    // False on any failure (the reason is kept in LastError); the changed pages stay in the
    // session's dirty list until it commits or cancels.
    bool AddRecord(int32_t SessionID, const uint8_t* memoryRecord, TFVDPageItemID& RecordID);
    bool UpdateRecord(int32_t SessionID, const uint8_t* memoryRecord, const TFVDPageItemID& RecordID);
    bool DeleteRecord(int32_t SessionID, const TFVDPageItemID& RecordID);
    void GetRecordBuffer(int32_t SessionID, TFVDNavigationInfo& nav);
    static int CompareRecordID(const TFVDPageItemID& a, const TFVDPageItemID& b);
    int64_t GetApproximateRecNo() const { return FRecordCount / 2; }

    // 1-based record numbers in physical order.
    TFVDPageItemID SetRecNo(int32_t SessionID, int64_t RecNo);
    int64_t GetRecNo(int32_t SessionID, const TFVDPageItemID& RecordID);

    void Empty(int32_t SessionID);
    void Delete(int32_t SessionID);

    // The record manager's 8 bytes of the table counters file: table state, then the low
    // 32 bits of the record count.
    void SaveMostUpdated(uint8_t* Buffer, int32_t Offset) const;
    void LoadMostUpdated(const uint8_t* Buffer, int32_t Offset);
    // The record page index root as int32.
    void SaveMetadata(std::vector<uint8_t>& Stream) const;
    void LoadMetadata(const uint8_t* Stream);

    // Lists every valid record page of this table again from the pages themselves.
    void RebuildRecordPageIndex(int32_t SessionID, const std::string& TableName);
    // Compares the index's total with the record count loaded from the counters file.
    void ValidateRecordPageIndex(int32_t SessionID);

    int64_t RecordCount() const { return FRecordCount; }
    int32_t TableState() const { return FTableState; }
    int32_t MaxRecordsOnPage() const { return FMaxRecordsOnPage; }
    int32_t MemoryRecordSize() const { return FRecordBufferSize; }
    int32_t TableID() const { return FTableID; }
    RecordPageDirectory* RecordPageIndex() const { return FRecordPageIndex.get(); }
    const std::string& LastError() const { return FLastError; }

private:
    // The page pinned, or nullptr when it is not a valid record page of this table.
    TFVDPage* GetValidPage(int32_t SessionID, int32_t PageNo);
    bool IsValidRecordPage(TFVDPage* Page) const;
    void Deliver(int32_t SessionID, TFVDNavigationInfo& nav, TFVDPage* Page, int32_t slot);
    void FirstOfPage(int32_t SessionID, TFVDNavigationInfo& nav, int32_t PageNo, bool lowest);
    void RequireIndex() const;

    int64_t FRecordCount = 0;
    int32_t FTableState = 0;
    int32_t FRecordBufferSize = 0;
    std::unique_ptr<RecordPageDirectory> FRecordPageIndex;
    TFVDPageManager* LPageManager;
    const RecordLayout* LFieldManager = nullptr;
    int32_t FMaxRecordsOnPage = 0;
    int32_t FDiskRecordBufferSize = 0;
    std::vector<uint8_t> FTempDiskRecordBuffer;
    int32_t FTableID;
    IndexFactory FFactory;
    std::string FLastError;
};

}  // namespace fvd
