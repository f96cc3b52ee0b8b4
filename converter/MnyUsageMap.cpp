/*
 * Lists the pages a table owns from its usage-map row. ReadRowAt fetches the row, and the row's
 * first byte selects either an inline bitmap or a list of bitmap pages. AddBitmap turns each set
 * bit into a page number. The list is sorted and cleared of duplicates before it is returned.
 */
#include "converter/MnyUsageMap.h"

#include "converter/ByteReader.h"
#include "converter/MnyError.h"

#include <algorithm>

namespace fvd {

namespace {

constexpr uint32_t kPagesPerMapPage = kMnyPagesPerMapPage;

// Bit b of byte k stands for page firstPage + 8k + b. For example, bit 3 of byte 2 with a first
// page of 100 names page 119.
void AddBitmap(const MnyFile& file, std::span<const uint8_t> bitmap, uint64_t firstPage,
               std::vector<uint32_t>& pages) {
    for (size_t k = 0; k < bitmap.size(); ++k) {
        if (!bitmap[k]) continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(bitmap[k] & (1u << bit))) continue;
            // The page number is computed in 64 bits, so a large start cannot wrap around before
            // the end-of-file check.
            uint64_t pageNo = firstPage + 8 * k + bit;
            if (pageNo >= file.pageCount())
                ThrowCorrupt("usage map names page " + std::to_string(pageNo) + " beyond the end of the file");
            pages.push_back(static_cast<uint32_t>(pageNo));
        }
    }
}

}  // namespace

std::vector<uint32_t> ReadUsageMap(const MnyFile& file, MnyRowAddress mapRow) {
    ByteReader r(ReadRowAt(file, mapRow), "usage map");
    std::vector<uint32_t> pages;
    switch (r.u8(0)) {
    case 0x00:
        // In an inline map, bytes 1..4 hold the first page the bitmap covers, and the bitmap runs
        // from byte 5 to the end of the row.
        AddBitmap(file, r.bytes().subspan(5), r.u32(1), pages);
        ++file.stats().inlineUsageMaps;
        break;
    case 0x01:
        // Each 4-byte entry j names a bitmap page covering pages from j * kPagesPerMapPage onward.
        // An entry of 0 is skipped, but it still counts toward j.
        for (size_t pos = 1, j = 0; pos + 4 <= r.size(); pos += 4, ++j) {
            uint32_t mapPage = r.u32(pos);
            if (mapPage == 0) continue;
            auto page = file.page(mapPage);
            if (page[0] != kMnyPageUsageMap)
                ThrowCorrupt("page " + std::to_string(mapPage) + " is not a usage-map page");
            AddBitmap(file, page.subspan(kMnyMapPageBitmapAt), static_cast<uint64_t>(j) * kPagesPerMapPage, pages);
            ++file.stats().usageMapPages;
        }
        ++file.stats().referenceUsageMaps;
        break;
    default:
        ThrowCorrupt("unknown usage map type " + std::to_string(r.u8(0)));
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

}  // namespace fvd
