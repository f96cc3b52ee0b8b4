#include "converter/MnyTableScan.h"

#include "converter/ByteReader.h"
#include "converter/MnyError.h"
#include "converter/MnyPage.h"
#include "converter/MnyRow.h"
#include "converter/MnyUsageMap.h"

namespace fvd {

namespace {

// An overflow row points to another row, which may itself have moved again.
constexpr int kMaxOverflowHops = 16;

std::span<const uint8_t> FollowOverflow(const MnyFile& file, std::span<const uint8_t> pointerRow) {
    for (int hop = 0; hop < kMaxOverflowHops; ++hop) {
        MnyRowAddress at = MnyRowAddress::FromWord(ByteReader(pointerRow, "overflow row").u32(0));
        MnyDataPage page(file, at.page);
        pointerRow = page.row(at.row);
        // The target slot is flagged deleted so a page scan skips it; only a further
        // overflow flag means "moved again".
        if (!page.isOverflow(at.row) || page.isDeleted(at.row)) return pointerRow;
    }
    ThrowCorrupt("overflow rows chain too long (or loop)");
}

}  // namespace

size_t ScanMnyTable(const MnyFile& file, const MnyTableDef& def, const MnyRowCallback& onRow) {
    size_t count = 0;
    for (uint32_t pageNo : ReadUsageMap(file, MnyRowAddress::FromWord(def.ownedPagesMap))) {
        auto raw = file.page(pageNo);
        if (raw[0] != 0x01 || ByteReader(raw).u32(4) != def.tdefPage) continue;
        MnyDataPage page(file, pageNo);
        for (uint16_t slot = 0; slot < page.slotCount(); ++slot) {
            if (page.isDeleted(slot)) {
                ++file.stats().deletedRows;
                continue;
            }
            std::span<const uint8_t> row = page.row(slot);
            if (page.isOverflow(slot)) {
                row = FollowOverflow(file, row);
                ++file.stats().overflowRows;
            }
            onRow(DecodeMnyRow(file, def, row));
            ++count;
        }
    }
    return count;
}

}  // namespace fvd
