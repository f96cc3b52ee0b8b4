/*
 * Reads a table definition. AssembleDefinition joins the definition's chain of pages into one
 * buffer. ReadTableDef then parses the header counts, the column descriptors and the column names
 * from that buffer, through ByteReader slices bounded by the length the definition records.
 * Columns come back sorted by number, and Find searches them by name without regard to case.
 */
#include "converter/MnyTableDef.h"

#include "converter/ByteReader.h"
#include "converter/MnyError.h"
#include "converter/MnyText.h"

#include <algorithm>
#include <set>
#include <strings.h>

namespace fvd {

namespace {

constexpr size_t kColumnSize = kMnyColumnDescriptorSize;
constexpr size_t kRealIndexCounterSize = kMnyRealIndexCounterSize;

std::vector<uint8_t> AssembleDefinition(const MnyFile& file, uint32_t tdefPage) {
    std::vector<uint8_t> def;
    // This set holds the page numbers already visited; meeting one again means the chain loops.
    std::set<uint32_t> seen;
    uint32_t pageNo = tdefPage;
    bool first = true;
    while (pageNo != 0) {
        if (!seen.insert(pageNo).second)
            ThrowCorrupt("table definition " + std::to_string(tdefPage) + " loops on page " +
                         std::to_string(pageNo));
        auto page = file.page(pageNo);
        // Every page in the chain must carry bytes 02 01 at its start.
        if (page[0] != 0x02 || page[1] != 0x01)
            ThrowCorrupt("page " + std::to_string(pageNo) + " is not a table definition (type " +
                         std::to_string(page[0]) + ")");
        // The first page is kept whole so header offsets stay relative to it, while continuation
        // pages drop their first 8 bytes. For example, with 4096-byte pages, two pages give 4096 +
        // 4088 = 8184 bytes.
        def.insert(def.end(), page.begin() + (first ? 0 : 8), page.end());
        if (!first) ++file.stats().tdefContinuationPages;
        first = false;
        // Bytes 4..7 of each page name the next page; 0 ends the chain.
        pageNo = ByteReader(page).u32(4);
    }
    return def;
}

}  // namespace

const MnyColumn* MnyTableDef::Find(const std::string& name) const {
    for (const auto& c : columns)
        if (strcasecmp(c.name.c_str(), name.c_str()) == 0) return &c;
    return nullptr;
}

MnyTableDef ReadTableDef(const MnyFile& file, uint32_t tdefPage) {
    std::vector<uint8_t> buffer = AssembleDefinition(file, tdefPage);
    ByteReader whole(buffer, "table definition");
    // Bytes 8..11 give the definition's length, and r covers only that many bytes of the buffer.
    uint32_t length = whole.u32(8);
    if (length > buffer.size())
        ThrowCorrupt("table definition " + std::to_string(tdefPage) + " claims " +
                     std::to_string(length) + " bytes, has " + std::to_string(buffer.size()));
    ByteReader r(whole.slice(0, length), "table definition");

    MnyTableDef def;
    def.tdefPage = tdefPage;
    def.rowCount = r.u32(16);
    def.tableType = r.u8(40);
    def.varColumnCount = r.u16(43);
    uint16_t columnCount = r.u16(45);
    uint32_t indexCount = r.u32(47);
    uint32_t realIndexCount = r.u32(51);
    def.ownedPagesMap = r.u32(55);
    // Both counts are checked against the length, so a huge count is refused before it is
    // multiplied into an offset.
    if (realIndexCount > length || indexCount > length)
        ThrowCorrupt("table definition " + std::to_string(tdefPage) + " has impossible index counts");

    // Descriptors start after a 63-byte header plus one counter per real index. For example, 2
    // real indexes put them at 63 + 2 * kRealIndexCounterSize.
    size_t pos = 63 + kRealIndexCounterSize * static_cast<size_t>(realIndexCount);
    def.columns.resize(columnCount);
    for (auto& c : def.columns) {
        auto d = r.slice(pos, kColumnSize);
        ByteReader cr(d, "column descriptor");
        c.type = cr.u8(0);
        c.number = cr.u16(5);
        c.varIndex = cr.u16(7);
        c.precision = cr.u8(11);
        c.scale = cr.u8(12);
        c.fixed = (cr.u8(15) & 0x01) != 0;
        c.fixedOffset = cr.u16(21);
        c.length = cr.u16(23);
        pos += kColumnSize;
    }
    // The names follow all the descriptors, in the same order. Each name is a 16-bit byte count
    // followed by that many bytes of Money text.
    for (auto& c : def.columns) {
        uint16_t bytes = r.u16(pos);
        c.name = DecodeMnyText(r.slice(pos + 2, bytes));
        pos += 2 + bytes;
    }
    // stable_sort keeps columns with equal numbers in their stored order.
    std::stable_sort(def.columns.begin(), def.columns.end(),
                     [](const MnyColumn& a, const MnyColumn& b) { return a.number < b.number; });
    return def;
}

}  // namespace fvd
