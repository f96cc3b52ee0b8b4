// A record page seen as M fixed slots of R bytes: a slot bitmap of ceil(M / 8) bytes at the
// start of the data area (bit k set = slot k holds a record), then the slots. Records
// never move, so a slot number is stable for the record's life. The page must be pinned;
// the view marks it dirty when it changes it.
#pragma once

#include <cstdint>

#include "engine/storage/file/Page.h"

namespace fvd {

class TFVDSmallRecordPage {
public:
    // M for a page data size D and a disk record size R: trunc((D - 1) / (R + 0.125)).
    // Raises "Cannot create table. Record is too large ..." (20174) when it is 0.
    static int32_t MaxRecordsOnPage(int32_t PageDataSize, int32_t recordSize);

    // Raises "Invalid number of records on page" (20140) when bitmap and slots exceed the page.
    TFVDSmallRecordPage(TFVDPage* Page, int32_t maxRecordsOnPage, int32_t recordBufferSize);

    // Stores a disk record in the lowest free slot and returns the slot
    // ("Cannot add record to page. Page is full", 20141, when there is none).
    int32_t AddRecord(const uint8_t* diskRecord);
    // False when the slot holds no record.
    bool UpdateRecord(int32_t slot, const uint8_t* diskRecord);
    bool DeleteRecord(int32_t slot);
    bool GetRecordBuffer(int32_t slot, uint8_t* diskRecord) const;
    bool IsSlotUsed(int32_t slot) const;

    int32_t GetRecordCount() const;
    // Slot numbers, -1 when there is none.
    int32_t GetFirstRecordID() const;
    int32_t GetLastRecordID() const;
    int32_t GetNextRecordID(int32_t slot) const;
    int32_t GetPriorRecordID(int32_t slot) const;
    // The slot of the n-th occupied slot (0-based).
    int32_t GetRecordID(int32_t n) const;
    // Number of occupied slots before slot.
    int32_t GetRecNoOnPage(int32_t slot) const;

    int32_t RecordDataOffset() const { return FRecordDataOffset; }
    TFVDPage* Page() const { return LPage; }

private:
    uint8_t* Slot(int32_t k) const { return LPage->Data() + FRecordDataOffset + k * FRecordBufferSize; }

    TFVDPage* LPage;
    int32_t FRecordBufferSize;
    int32_t FMaxRecordsOnPage;
    int32_t FRecordDataOffset;  // = bitmap size
};

}  // namespace fvd
