// Rows of a data page (also long-value pages): the row-offset table with its deleted and
// overflow flags, and the bytes of one row. Row bounds are checked against the page and
// the offset table, so a damaged page throws MnyError(Corrupt) instead of reading astray.
#pragma once

#include "converter/MnyFile.h"

#include <cstdint>
#include <span>

namespace fvd {

struct MnyRowAddress {
    uint32_t page = 0;
    uint8_t row = 0;
    bool isNull() const { return page == 0 && row == 0; }
    // Row number byte, then a 24-bit page number.
    static MnyRowAddress FromWord(uint32_t word) {
        return {word >> 8, static_cast<uint8_t>(word & 0xFF)};
    }
};

class MnyDataPage {
public:
    MnyDataPage(const MnyFile& file, uint32_t pageNo);

    uint32_t pageNo() const { return FPageNo; }
    uint32_t owner() const;        // bytes 4..7: the owning TDEF page
    bool isLongValuePage() const;  // bytes 4..7 hold "LVAL"
    uint16_t slotCount() const { return FSlots; }
    bool isDeleted(uint16_t slot) const { return SlotWord(slot) & kMnySlotDeleted; }
    bool isOverflow(uint16_t slot) const { return SlotWord(slot) & kMnySlotOverflow; }
    // The row's bytes, whatever its flags.
    std::span<const uint8_t> row(uint16_t slot) const;

private:
    uint16_t SlotWord(uint16_t slot) const;

    std::span<const uint8_t> FPage;
    uint32_t FPageNo;
    uint16_t FSlots;
};

// The bytes of the row at `address`, on a data page of any owner.
std::span<const uint8_t> ReadRowAt(const MnyFile& file, MnyRowAddress address);

}  // namespace fvd
