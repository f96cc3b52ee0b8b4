/*
 * Views a pinned page's data area as a slot bitmap followed by fixed-size record slots.
 * MaxRecordsOnPage chooses the slot count M, and the constructor checks that the bitmap and M
 * slots fit in the page. Adding, updating and deleting change the bitmap bit and the slot bytes,
 * then mark the page dirty. Navigation and counting only scan the bitmap. The view keeps just the
 * page pointer and three sizes, so the bitmap in the page is what records which slots are in use.
 */
#include "engine/storage/records/SmallRecordPage.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/storage/base/FVDException.h"

namespace fvd {

int32_t TFVDSmallRecordPage::MaxRecordsOnPage(int32_t PageDataSize, int32_t recordSize) {
    // Each record costs R bytes plus one bitmap bit (0.125 byte). Subtracting 1 leaves room for
    // rounding the bitmap up to whole bytes. For D = 4056 and R = 100: 4055 / 100.125 = 40.49, so
    // M = 40, and 5 + 4000 = 4005 bytes fit. A record size of 0 or less also gives 0 and raises
    // the error.
    int32_t m = recordSize <= 0 ? 0 : int32_t(std::trunc(double(PageDataSize - 1) / (double(recordSize) + 0.125)));
    if (m <= 0) throw EFVDException(native::RecordTooLargeForPage);
    return m;
}

TFVDSmallRecordPage::TFVDSmallRecordPage(TFVDPage* Page, int32_t maxRecordsOnPage, int32_t recordBufferSize)
    : LPage(Page),
      FRecordBufferSize(recordBufferSize),
      FMaxRecordsOnPage(maxRecordsOnPage),
      FRecordDataOffset((maxRecordsOnPage + 7) / 8) {
    // The sizes are summed in 64 bits so that a large slot count cannot overflow. For example, 41
    // slots of 100 bytes need 6 + 4100 bytes, which is more than 4056.
    if (maxRecordsOnPage <= 0 || recordBufferSize <= 0 ||
        int64_t(FRecordDataOffset) + int64_t(maxRecordsOnPage) * recordBufferSize > Page->DataSize())
        throw EFVDException(native::InvalidRecordCountOnPage);
}

bool TFVDSmallRecordPage::IsSlotUsed(int32_t k) const {
    // Bits are numbered from the least significant bit of each byte. Slots outside 0..M-1 count as
    // unused, so update, delete and read simply return false for them.
    return k >= 0 && k < FMaxRecordsOnPage && ((LPage->Data()[k / 8] >> (k % 8)) & 1);
}

int32_t TFVDSmallRecordPage::AddRecord(const uint8_t* diskRecord) {
    const uint8_t* bitmap = LPage->Data();
    for (int32_t i = 0; i < FRecordDataOffset; ++i) {
        if (bitmap[i] == 0xFF) continue;
        // countr_one counts the trailing set bits, which gives the lowest clear bit. For byte
        // 0b00010111 that is 3, so k = i*8 + 3.
        int32_t k = i * 8 + std::countr_one(bitmap[i]);
        // Earlier bytes are all full, so a first free bit at or past M is only padding in the last
        // byte. In that case no slot is free.
        if (k >= FMaxRecordsOnPage) break;
        LPage->Data()[i] = uint8_t(bitmap[i] | (1u << (k % 8)));
        std::memcpy(Slot(k), diskRecord, size_t(FRecordBufferSize));
        LPage->SetDirty();
        return k;
    }
    throw EFVDException(native::RecordPageFull);
}

bool TFVDSmallRecordPage::UpdateRecord(int32_t k, const uint8_t* diskRecord) {
    if (!IsSlotUsed(k)) return false;
    std::memcpy(Slot(k), diskRecord, size_t(FRecordBufferSize));
    LPage->SetDirty();
    return true;
}

bool TFVDSmallRecordPage::DeleteRecord(int32_t k) {
    if (!IsSlotUsed(k)) return false;
    // Only the bit is cleared. The slot bytes stay where they are and no other record moves, so
    // slot numbers stay valid.
    LPage->Data()[k / 8] = uint8_t(LPage->Data()[k / 8] & ~(1u << (k % 8)));
    LPage->SetDirty();
    return true;
}

bool TFVDSmallRecordPage::GetRecordBuffer(int32_t k, uint8_t* diskRecord) const {
    if (!IsSlotUsed(k)) return false;
    std::memcpy(diskRecord, Slot(k), size_t(FRecordBufferSize));
    return true;
}

int32_t TFVDSmallRecordPage::GetRecordCount() const {
    int32_t n = 0;
    // This also counts padding bits, but AddRecord never sets a bit at or past M.
    for (int32_t i = 0; i < FRecordDataOffset; ++i) n += std::popcount(LPage->Data()[i]);
    return n;
}

int32_t TFVDSmallRecordPage::GetNextRecordID(int32_t k) const {
    // A negative k starts the search at slot 0, which is how GetFirstRecordID calls it with -1.
    for (int32_t s = k < 0 ? 0 : k + 1; s < FMaxRecordsOnPage; ++s)
        if (IsSlotUsed(s)) return s;
    return -1;
}

int32_t TFVDSmallRecordPage::GetPriorRecordID(int32_t k) const {
    // A k at or past M is clamped, so the search starts at M-1.
    for (int32_t s = (k >= FMaxRecordsOnPage ? FMaxRecordsOnPage : k) - 1; s >= 0; --s)
        if (IsSlotUsed(s)) return s;
    return -1;
}

int32_t TFVDSmallRecordPage::GetFirstRecordID() const { return GetNextRecordID(-1); }
int32_t TFVDSmallRecordPage::GetLastRecordID() const { return GetPriorRecordID(FMaxRecordsOnPage); }

int32_t TFVDSmallRecordPage::GetRecordID(int32_t n) const {
    for (int32_t s = 0; s < FMaxRecordsOnPage; ++s)
        if (IsSlotUsed(s) && n-- == 0) return s;
    return -1;
}

int32_t TFVDSmallRecordPage::GetRecNoOnPage(int32_t k) const {
    int32_t n = 0;
    // Slot k itself does not need to be in use. The limit is clamped to M.
    for (int32_t s = 0; s < k && s < FMaxRecordsOnPage; ++s) n += IsSlotUsed(s);
    return n;
}

}  // namespace fvd
