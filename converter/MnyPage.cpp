/*
 * Reads rows of a data page through its slot table. Rows are packed from the page end downward:
 * slot 0 ends at the page end, and each later slot ends where the one before it starts.
 */
#include "converter/MnyPage.h"

#include "converter/ByteReader.h"
#include "converter/MnyError.h"

#include <cstring>

namespace fvd {

namespace {
constexpr size_t kSlotTable = kMnySlotTableAt;
constexpr uint16_t kOffsetMask = kMnySlotOffsetMask;
}  // namespace

MnyDataPage::MnyDataPage(const MnyFile& file, uint32_t pageNo) : FPage(file.page(pageNo)), FPageNo(pageNo) {
    if (FPage[0] != 0x01)
        ThrowCorrupt("page " + std::to_string(pageNo) + " is not a data page (type " +
                     std::to_string(FPage[0]) + ")");
    FSlots = ByteReader(FPage).u16(0x0C);
    // The slot table starts at 0x0E with two bytes per slot: 2041 slots end exactly at 4096, and
    // 2042 throws.
    if (kSlotTable + 2 * static_cast<size_t>(FSlots) > FPage.size())
        ThrowCorrupt("page " + std::to_string(pageNo) + " claims " + std::to_string(FSlots) + " rows");
}

uint32_t MnyDataPage::owner() const { return ByteReader(FPage).u32(4); }

bool MnyDataPage::isLongValuePage() const { return std::memcmp(FPage.data() + 4, "LVAL", 4) == 0; }

uint16_t MnyDataPage::SlotWord(uint16_t slot) const {
    if (slot >= FSlots)
        ThrowCorrupt("row " + std::to_string(slot) + " does not exist on page " + std::to_string(FPageNo));
    return ByteReader(FPage).u16(kSlotTable + 2 * static_cast<size_t>(slot));
}

std::span<const uint8_t> MnyDataPage::row(uint16_t slot) const {
    // The mask strips the deleted and overflow flags, leaving the offset. Example: slot 0 at 3900
    // spans 3900..4096, and slot 1 at 3800 spans 3800..3900.
    size_t start = SlotWord(slot) & kOffsetMask;
    size_t end = slot == 0 ? FPage.size() : (SlotWord(slot - 1) & kOffsetMask);
    size_t tableEnd = kSlotTable + 2 * static_cast<size_t>(FSlots);
    // A row may not start inside the slot table or after its own end; a zero-length row passes.
    if (start < tableEnd || start > end || end > FPage.size())
        ThrowCorrupt("row " + std::to_string(slot) + " of page " + std::to_string(FPageNo) +
                     " has impossible bounds " + std::to_string(start) + ".." + std::to_string(end));
    return FPage.subspan(start, end - start);
}

// A page is built and checked as a data page on every call, and its owner is not checked.
std::span<const uint8_t> ReadRowAt(const MnyFile& file, MnyRowAddress address) {
    return MnyDataPage(file, address.page).row(address.row);
}

}  // namespace fvd
