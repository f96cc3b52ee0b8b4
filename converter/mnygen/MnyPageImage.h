// A Money file being written, held as whole pages in memory: pages are handed out in
// order, and data pages (table rows or long values) take rows from the end downwards with
// the row-offset table growing from the front, as Money lays them out.
#pragma once

#include "converter/MnyFormat.h"
#include "converter/mnygen/MnyBytes.h"

#include <cstdint>
#include <span>

namespace fvd::mnygen {

class MnyPageImage {
public:
    uint32_t pageCount() const { return static_cast<uint32_t>(FBytes.size() / kMnyPageSize); }
    // A new zeroed page of type `type`, byte 1 set to 0x01 as every non-header page has it.
    uint32_t NewPage(uint8_t type);
    std::span<uint8_t> page(uint32_t pageNo) {
        return {FBytes.data() + static_cast<size_t>(pageNo) * kMnyPageSize, kMnyPageSize};
    }
    Bytes& bytes() { return FBytes; }

    // A new data page owned by table `owner` (its TDEF page), or a long-value page.
    uint32_t NewDataPage(uint32_t owner);
    uint32_t NewLongValuePage();
    // Whether a row of `length` bytes still fits on data page `pageNo`.
    bool Fits(uint32_t pageNo, size_t length);
    // Adds a row with slot flags; returns its row number. The caller checked Fits().
    uint8_t AddRow(uint32_t pageNo, std::span<const uint8_t> row, uint16_t flags = 0);
    // The stored bytes of a row already added (to patch an overflow pointer).
    std::span<uint8_t> Row(uint32_t pageNo, uint8_t slot);
    void SetSlotFlags(uint32_t pageNo, uint8_t slot, uint16_t flags);

private:
    uint16_t Get16(uint32_t pageNo, size_t at);
    void Set16(uint32_t pageNo, size_t at, uint16_t v);

    Bytes FBytes;
};

}  // namespace fvd::mnygen
