/*
 * Keeps the whole file as one byte vector of fixed-size pages and edits pages in place through
 * little-endian 16-bit words. A data page keeps a slot count, a free-space word and a slot table
 * that grows upward from kMnySlotTableAt, while row bytes are packed downward from the end of the
 * page. Each slot holds its row's start offset, with flag bits outside kMnySlotOffsetMask. A row
 * ends where the previous slot's row starts, so rows are only ever appended, and Fits must be
 * checked before AddRow.
 */
#include "converter/mnygen/MnyPageImage.h"

#include <cstring>
#include <stdexcept>

namespace fvd::mnygen {

uint32_t MnyPageImage::NewPage(uint8_t type) {
    uint32_t pageNo = pageCount();
    // Page numbers must fit in 24 bits, so creating page 0x01000000 throws.
    if (pageNo > 0x00FFFFFF) throw std::runtime_error("Money file too large (24-bit page numbers)");
    FBytes.resize(FBytes.size() + kMnyPageSize, 0);
    auto p = page(pageNo);
    p[0] = type;
    if (type != kMnyPageHeader) p[1] = 0x01;
    return pageNo;
}

uint16_t MnyPageImage::Get16(uint32_t pageNo, size_t at) {
    auto p = page(pageNo);
    return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}

void MnyPageImage::Set16(uint32_t pageNo, size_t at, uint16_t v) {
    auto p = page(pageNo);
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

uint32_t MnyPageImage::NewDataPage(uint32_t owner) {
    uint32_t pageNo = NewPage(kMnyPageData);
    // The 32-bit owner is split into two 16-bit halves, low half first.
    Set16(pageNo, kMnyOwnerAt, owner & 0xFFFF);
    Set16(pageNo, kMnyOwnerAt + 2, owner >> 16);
    // A fresh page has all the bytes from the start of the slot table to the page end free.
    Set16(pageNo, kMnyFreeSpaceAt, kMnyPageSize - kMnySlotTableAt);
    return pageNo;
}

uint32_t MnyPageImage::NewLongValuePage() {
    uint32_t pageNo = NewDataPage(0);
    // The tag overwrites the four owner bytes, replacing the zero owner.
    std::memcpy(page(pageNo).data() + kMnyOwnerAt, "LVAL", 4);
    return pageNo;
}

bool MnyPageImage::Fits(uint32_t pageNo, size_t length) {
    // A row needs its own bytes plus a 2-byte slot entry, and the page must still have a slot
    // number left.
    return Get16(pageNo, kMnySlotCountAt) < kMnyMaxSlotsPerPage && length + 2 <= Get16(pageNo, kMnyFreeSpaceAt);
}

uint8_t MnyPageImage::AddRow(uint32_t pageNo, std::span<const uint8_t> row, uint16_t flags) {
    uint16_t slots = Get16(pageNo, kMnySlotCountAt);
    // The first row ends at the page end, and each later row ends at the start offset of the row
    // before it.
    size_t end = slots == 0 ? kMnyPageSize : (Get16(pageNo, kMnySlotTableAt + 2 * (slots - 1)) & kMnySlotOffsetMask);
    size_t start = end - row.size();
    std::memcpy(page(pageNo).data() + start, row.data(), row.size());
    Set16(pageNo, kMnySlotTableAt + 2 * slots, static_cast<uint16_t>(start | flags));
    Set16(pageNo, kMnySlotCountAt, slots + 1);
    // Free space is the gap between the row just placed and the end of the slot table, now one
    // entry longer.
    Set16(pageNo, kMnyFreeSpaceAt, static_cast<uint16_t>(start - (kMnySlotTableAt + 2 * (slots + 1))));
    return static_cast<uint8_t>(slots);
}

std::span<uint8_t> MnyPageImage::Row(uint32_t pageNo, uint8_t slot) {
    size_t start = Get16(pageNo, kMnySlotTableAt + 2 * slot) & kMnySlotOffsetMask;
    // Uses the same end rule as AddRow, so the span covers exactly the bytes that were copied in.
    size_t end = slot == 0 ? kMnyPageSize : (Get16(pageNo, kMnySlotTableAt + 2 * (slot - 1)) & kMnySlotOffsetMask);
    return page(pageNo).subspan(start, end - start);
}

void MnyPageImage::SetSlotFlags(uint32_t pageNo, uint8_t slot, uint16_t flags) {
    size_t at = kMnySlotTableAt + 2 * slot;
    // Keeps the offset bits and replaces only the flag bits.
    Set16(pageNo, at, static_cast<uint16_t>((Get16(pageNo, at) & kMnySlotOffsetMask) | flags));
}

}  // namespace fvd::mnygen
