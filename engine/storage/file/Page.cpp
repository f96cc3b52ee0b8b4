/*
 * Fills a fresh page's 40-byte disk header and sizes the page buffer, which grows zero-filled and
 * never shrinks.
 */
#include "engine/storage/file/Page.h"

#include <cstring>

namespace fvd {

void TFVDDiskPageHeader::Init(uint8_t* header) {
    std::memset(header, 0, 40);
    std::memcpy(header + kSignature, "FVDP", 4);
    PutLE<int32_t>(header + kNextPageNo, -1);
    PutLE<int32_t>(header + kObjectID, -1);
    TFVDPageItemID{-1, 0}.Store(header + kRecordID);
}

TFVDPage::TFVDPage(TFVDPageManager* PageManager, uint16_t PageSize, uint16_t HeaderSize)
    : LPageManager(PageManager), FPageBuffer(PageSize, 0), FHeaderSize(HeaderSize) {
    // Only a 40-byte disk header gets the fresh values; any other header size leaves an all-zero
    // buffer.
    if (HeaderSize == kDiskPageHeaderSize) TFVDDiskPageHeader::Init(FPageBuffer.data());
}

void TFVDPage::EnlargePageBuffer(size_t NewSize) {
    if (NewSize > FPageBuffer.size()) FPageBuffer.resize(NewSize, 0);
}

}  // namespace fvd
