// A page in memory: its number, its buffer and its pin state. The 40-byte disk page header
// (signature "FVDP", State, PageType, NextPageNo, CRC bytes, ObjectID, RecordID) is read and
// written through the accessors below; they are meaningful only under a page manager whose
// header size is 40. A page must be pinned (use count > 0) while its buffer is changed.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/file/PageTypes.h"

namespace fvd {

class TFVDPageManager;
class TFVDSortedPageList;

struct TFVDPageTableStateInfo {
    int32_t TableState = 0;
    bool IsTableStateValueAssigned = false;
};

// Offsets inside the 40-byte disk page header.
struct TFVDDiskPageHeader {
    static constexpr int kSignature = 0;
    static constexpr int kState = 4;
    static constexpr int kPageType = 8;
    static constexpr int kNextPageNo = 10;
    static constexpr int kCRC32 = 14;
    static constexpr int kCRCType = 18;
    static constexpr int kHashType = 19;
    static constexpr int kCipherype = 20;
    static constexpr int kMACType = 21;
    static constexpr int kObjectID = 22;
    static constexpr int kRecordID = 26;
    static constexpr int kReserved = 32;

    // Zero the header and write the values of a fresh page: "FVDP", State 0, PageType 0,
    // NextPageNo -1, ObjectID -1, RecordID {-1, 0}.
    static void Init(uint8_t* header);
};

class TFVDPage {
public:
    TFVDPage(TFVDPageManager* PageManager, uint16_t PageSize, uint16_t HeaderSize);

    int32_t PageNo() const { return FPageNo; }
    uint8_t* Buffer() { return FPageBuffer.data(); }
    const uint8_t* Buffer() const { return FPageBuffer.data(); }
    uint8_t* Data() { return FPageBuffer.data() + FHeaderSize; }
    const uint8_t* Data() const { return FPageBuffer.data() + FHeaderSize; }
    uint16_t DataSize() const { return uint16_t(FPageBuffer.size() - FHeaderSize); }
    uint16_t HeaderSize() const { return FHeaderSize; }
    size_t BufferSize() const { return FPageBuffer.size(); }
    bool IsDirty() const { return FIsDirty; }
    void SetDirty(bool dirty = true) { FIsDirty = dirty; }
    int32_t UseCount() const { return FUseCount; }
    int32_t SessionID() const { return FSessionID; }
    TFVDPageManager* PageManager() const { return LPageManager; }

    // Disk page header fields.
    int32_t State() const { return GetLE<int32_t>(Buffer() + TFVDDiskPageHeader::kState); }
    void SetState(int32_t v) { PutLE<int32_t>(Buffer() + TFVDDiskPageHeader::kState, v); }
    uint16_t PageType() const { return GetLE<uint16_t>(Buffer() + TFVDDiskPageHeader::kPageType); }
    void SetPageType(uint16_t v) { PutLE<uint16_t>(Buffer() + TFVDDiskPageHeader::kPageType, v); }
    int32_t NextPageNo() const { return GetLE<int32_t>(Buffer() + TFVDDiskPageHeader::kNextPageNo); }
    void SetNextPageNo(int32_t v) { PutLE<int32_t>(Buffer() + TFVDDiskPageHeader::kNextPageNo, v); }
    int32_t ObjectID() const { return GetLE<int32_t>(Buffer() + TFVDDiskPageHeader::kObjectID); }
    void SetObjectID(int32_t v) { PutLE<int32_t>(Buffer() + TFVDDiskPageHeader::kObjectID, v); }
    TFVDPageItemID RecordID() const { return TFVDPageItemID::Load(Buffer() + TFVDDiskPageHeader::kRecordID); }
    void SetRecordID(const TFVDPageItemID& id) { id.Store(Buffer() + TFVDDiskPageHeader::kRecordID); }

    // Grows the buffer (zero-filled), keeping its content; used by page views that need
    // room beyond one page while they rearrange entries.
    void EnlargePageBuffer(size_t NewSize);

    // Bookkeeping owned by the page manager.
    TFVDPageManager* LPageManager;
    int32_t FPageNo = -1;
    std::vector<uint8_t> FPageBuffer;
    bool FOwnBuffer = true;
    bool FIsDirty = false;
    int32_t FUseCount = 0;
    TFVDSortedPageList* FParentList = nullptr;
    int32_t FSessionID = -1;
    bool FReloaded = false;
    bool FEncryptionEnabled = true;
    std::vector<TFVDPageTableStateInfo> FTableStates;

private:
    uint16_t FHeaderSize;
};

// Base of page views (B-tree pages): a pinned page seen through its manager.
class TFVDPageController {
public:
    explicit TFVDPageController(TFVDPage* Page) : LPage(Page) {}
    virtual ~TFVDPageController() = default;

    TFVDPage* Page() const { return LPage; }
    int32_t PageNo() const { return LPage->PageNo(); }
    uint8_t* PageBuffer() const { return LPage->Buffer(); }
    bool OwnBuffer() const { return LPage->FOwnBuffer; }
    bool IsDirty() const { return LPage->IsDirty(); }
    void SetDirty(bool dirty = true) { LPage->SetDirty(dirty); }
    int32_t UseCount() const { return LPage->UseCount(); }
    TFVDPageManager* PageManager() const { return LPage->PageManager(); }
    uint8_t* PageData() const { return LPage->Data(); }
    uint16_t PageDataSize() const { return LPage->DataSize(); }
    void EnlargePageBuffer(size_t NewSize) { LPage->EnlargePageBuffer(NewSize); }

protected:
    TFVDPage* LPage;
};

}  // namespace fvd
