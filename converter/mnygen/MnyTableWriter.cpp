/*
 * Lays out one table in a page image. MnyTableWriter encodes each row through its MnyRowEncoder
 * and puts it on the current data page, opening a new data page tied to the table's definition
 * page whenever the row does not fit; when edits are on, fixed strides add deleted copies and
 * overflow stubs. Finish must come after the last AddRow: it places the moved rows, builds the
 * owned-pages usage map and gives it to a MnyMapRowPlacer, then writes the definition, which holds
 * that map's row word, over as many definition pages as needed. MnyMapRowPlacer packs such small
 * rows on data pages that have no owning table. Each structure written is counted in the shared
 * MnyWriteStats.
 */
#include "converter/mnygen/MnyTableWriter.h"

#include "converter/mnygen/MnyTextEncoder.h"

#include <algorithm>
#include <stdexcept>

namespace fvd::mnygen {

namespace {

// Which rows an edit touched: fixed strides keep the file reproducible from the seed.
constexpr uint32_t kDeletedEvery = 37, kDeletedAt = 11;
// Row numbers count from 0, so rows 11, 48, 85… get a deleted copy and rows 29, 82, 135… are
// moved; a row matching both strides gets its deleted copy and is then moved.
constexpr uint32_t kMovedEvery = 53, kMovedAt = 29;
// PlaceMovedRows later overwrites only the first four of these zero bytes with the row word.
constexpr size_t kOverflowStub = 8;  // the pointer, then what is left of the old row
constexpr uint16_t kSortOrderGeneral = 0x0409;

}  // namespace

// Rows only go forward: once a page is full it is never reused. New pages get owner 0 rather than
// a definition page.
uint32_t MnyMapRowPlacer::Place(const Bytes& row) {
    if (FCurrent == 0 || !FImage.Fits(FCurrent, row.size())) FCurrent = FImage.NewDataPage(0);
    return RowWord(FCurrent, FImage.AddRow(FCurrent, row));
}

MnyTableWriter::MnyTableWriter(MnyPageImage& image, MnyLongValueWriter& longValues, MnyWriteStats& stats,
                               std::vector<MnyWriteColumn> columns, MnyTableOptions options)
    : FImage(image), FStats(stats), FColumns(std::move(columns)), FOptions(std::move(options)),
      FEncoder(FColumns, longValues, stats) {
    // A nonzero reserved page is used as is; 0 allocates one here, before any data page.
    FTdefPage = FOptions.tdefPage ? FOptions.tdefPage : FImage.NewPage(kMnyPageTdef);
    // The catalogue page counts as owned from the start, even if no row lands on it, so the usage
    // map always covers it.
    if (FOptions.dataPage) {
        FCurrent = FOptions.dataPage;
        FOwned.push_back(FCurrent);
    }
}

std::pair<uint32_t, uint8_t> MnyTableWriter::Place(const Bytes& row, uint16_t flags) {
    // A row takes its bytes plus a 2-byte slot entry; one that could not fit even on an empty page
    // is refused before any page is opened.
    if (row.size() + 2 > kMnyPageSize - kMnySlotTableAt) throw std::runtime_error("row too large for a page");
    if (FCurrent == 0 || !FImage.Fits(FCurrent, row.size())) {
        if (FOptions.dataPage) throw std::runtime_error("the catalogue outgrows its page");
        // UsageMapRow treats FOwned as ascending: it uses front and back as lowest and highest and
        // binary-searches it.
        FCurrent = FImage.NewDataPage(FTdefPage);
        FOwned.push_back(FCurrent);
    }
    return {FCurrent, FImage.AddRow(FCurrent, row, flags)};
}

void MnyTableWriter::AddRow(const std::vector<MnyValue>& values) {
    Bytes row = FEncoder.Encode(values);
    // FRows counts each AddRow call once, so deleted copies are not counted and a moved row counts
    // once; the definition records this as the row count.
    uint32_t n = FRows++;
    if (FOptions.edits && n % kDeletedEvery == kDeletedAt) {
        // The row as it was before the user deleted it and entered it again.
        Place(row, kMnySlotDeleted);
        ++FStats.deletedRows;
    }
    // The 8-byte stub takes the slot now; the real row waits in FMoved until Finish. It is then
    // placed after every regular row, and the return keeps it from being placed here too.
    if (FOptions.edits && n % kMovedEvery == kMovedAt) {
        // The row grew past its room: its slot keeps only a pointer to where it now lives.
        auto [page, slot] = Place(Bytes(kOverflowStub, 0), kMnySlotOverflow);
        FMoved.push_back({page, slot, std::move(row)});
        ++FStats.overflowRows;
        return;
    }
    Place(row, 0);
}

Bytes MnyTableWriter::UsageMapRow() {
    Bytes map;
    // With no owned page, the map is the inline kind byte followed by a zero page number and no
    // bitmap: 5 bytes.
    if (FOwned.empty()) {
        map = {kMnyMapInline, 0, 0, 0, 0};
        ++FStats.inlineUsageMaps;
        return map;
    }
    uint32_t first = FOwned.front(), last = FOwned.back();
    // The choice depends on how many pages are owned, not on how far apart they are.
    if (FOwned.size() <= FOptions.inlineMapMaxPages) {
        map.push_back(kMnyMapInline);
        Append32(map, first);
        // Example: owned pages 10, 11, 20 give (20−10)/8+1 = 2 bitmap bytes, 7 bytes in all; pages
        // 10 and 11 set bits 0 and 1 of byte 5, and page 20 sets bit 2 of byte 6.
        map.resize(5 + (last - first) / 8 + 1, 0);
        for (uint32_t p : FOwned) map[5 + (p - first) / 8] |= static_cast<uint8_t>(1u << ((p - first) % 8));
        ++FStats.inlineUsageMaps;
        return map;
    }
    map.push_back(kMnyMapReference);
    // One 4-byte entry for each block of kMnyPagesPerMapPage page numbers, from 0 through the
    // block holding the last owned page. Example: with last page 2·P+5 (P the block size) there
    // are 3 entries and the map is 13 bytes.
    uint32_t ranges = last / kMnyPagesPerMapPage + 1;
    for (uint32_t j = 0; j < ranges; ++j) {
        uint32_t from = j * kMnyPagesPerMapPage, to = from + kMnyPagesPerMapPage;
        auto lo = std::lower_bound(FOwned.begin(), FOwned.end(), from);
        if (lo == FOwned.end() || *lo >= to) {
            Append32(map, 0);  // no page of the table in this range
            continue;
        }
        // Map pages are allocated as blocks are met and are never added to FOwned, so they are not
        // marked in any map.
        uint32_t mapPage = FImage.NewPage(kMnyPageUsageMap);
        auto page = FImage.page(mapPage);
        for (auto it = lo; it != FOwned.end() && *it < to; ++it) {
            uint32_t bit = *it - from;
            page[kMnyMapPageBitmapAt + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        }
        Append32(map, mapPage);
        ++FStats.usageMapPages;
    }
    ++FStats.referenceUsageMaps;
    return map;
}

// Builds the whole definition: a header sized to hold one counter per real index, then the column
// descriptors, column names, real indexes, logical indexes, index names, one record per memo or
// OLE column, and a 0xFFFF terminator.
Bytes MnyTableWriter::Definition(uint32_t mapRow) {
    size_t realIndexes = FOptions.indexColumns.size();
    Bytes d(kMnyTdefIndexCountersAt + kMnyRealIndexCounterSize * realIndexes, 0);
    d[0] = kMnyPageTdef;
    d[1] = 0x01;
    // storedColumns is the highest column number plus one, not the column count. Columns numbered
    // 0, 1, 4 give 5 here but 3 at kMnyTdefColumnsAt.
    uint16_t vars = 0, storedColumns = 0;
    for (const auto& w : FColumns) {
        vars += w.column.fixed ? 0 : 1;
        storedColumns = std::max<uint16_t>(storedColumns, static_cast<uint16_t>(w.column.number + 1));
    }
    Put32(d, kMnyTdefRowCountAt, FRows);
    d[kMnyTdefTableTypeAt] = FOptions.tableType;
    Put16(d, kMnyTdefMaxColumnsAt, storedColumns);
    Put16(d, kMnyTdefVarColumnsAt, vars);
    Put16(d, kMnyTdefColumnsAt, static_cast<uint32_t>(FColumns.size()));
    // Each entry of indexColumns yields one real index and one logical index, so the two counts
    // are always equal.
    Put32(d, kMnyTdefIndexesAt, static_cast<uint32_t>(realIndexes));
    Put32(d, kMnyTdefRealIndexesAt, static_cast<uint32_t>(realIndexes));
    Put32(d, kMnyTdefOwnedMapAt, mapRow);
    // The same row word serves as both the owned map and the free map.
    Put32(d, kMnyTdefFreeMapAt, mapRow);
    for (const auto& w : FColumns) {
        const MnyColumn& c = w.column;
        Bytes desc(kMnyColumnDescriptorSize, 0);
        desc[0] = c.type;
        Put32(desc, 1, FTdefPage);
        Put16(desc, 5, c.number);
        // Only variable columns carry a var index; offsets 5 and 9 both hold the column number.
        Put16(desc, 7, c.fixed ? 0 : c.varIndex);
        Put16(desc, 9, c.number);
        if (c.type == kMnyText || c.type == kMnyMemo) Put16(desc, 11, kSortOrderGeneral);
        desc[15] = static_cast<uint8_t>((c.fixed ? kMnyColumnFixed : 0) | (w.required ? 0 : kMnyColumnNullable));
        Put16(desc, 21, c.fixedOffset);
        Put16(desc, 23, c.length);
        Append(d, desc);
    }
    // Each name is plain UTF-16LE preceded by its byte length; "amt" gives 6, then 6 bytes.
    for (const auto& w : FColumns) {
        Bytes name = EncodePlainText(w.column.name);
        Append16(d, static_cast<uint32_t>(name.size()));
        Append(d, name);
    }
    for (size_t i = 0; i < realIndexes; ++i) {
        Bytes real(kMnyRealIndexSize, 0);
        Put16(real, 4, FOptions.indexColumns[i]);
        real[6] = 0x01;  // ascending
        // The first column slot is at 4, with its order byte at 6; the other nine slots, at 7, 10
        // … 31, are marked unused with 0xFFFF.
        for (size_t k = 1; k < 10; ++k) Put16(real, 4 + 3 * k, 0xFFFF);
        Append(d, real);
    }
    for (size_t i = 0; i < realIndexes; ++i) {
        Bytes logical(kMnyLogicalIndexSize, 0);
        // Logical index i points at real index i.
        Put32(logical, 4, static_cast<uint32_t>(i));
        Put32(logical, 8, static_cast<uint32_t>(i));
        logical[23] = i == 0 ? 0x01 : 0x00;  // the first is the primary key
        Append(d, logical);
    }
    for (size_t i = 0; i < realIndexes; ++i) {
        // The name is "ix" plus the name of each column whose number matches; "ix" alone if none
        // match.
        std::string indexName = "ix";
        for (const auto& w : FColumns)
            if (w.column.number == FOptions.indexColumns[i]) indexName += w.column.name;
        Bytes name = EncodePlainText(indexName);
        Append16(d, static_cast<uint32_t>(name.size()));
        Append(d, name);
    }
    for (const auto& w : FColumns) {
        if (w.column.type != kMnyMemo && w.column.type != kMnyOle) continue;
        Append16(d, w.column.number);
        Append32(d, 0);
        Append32(d, 0);
    }
    Append16(d, 0xFFFF);
    // The length is patched last so that it covers every byte, the terminator included.
    Put32(d, kMnyTdefLengthAt, static_cast<uint32_t>(d.size()));
    return d;
}

// The first page takes def from byte 0, so def's own first bytes form that page's header. Each
// continuation page takes at most kMnyPageSize − kMnyTdefContinuationHeader bytes after its
// header. Example: def one page plus 10 bytes long needs one continuation page holding 10 bytes,
// and pages is 2.
void MnyTableWriter::WriteDefinition(const Bytes& def) {
    const size_t more = kMnyPageSize - kMnyTdefContinuationHeader;
    uint32_t pageNo = FTdefPage;
    size_t pos = std::min(def.size(), kMnyPageSize);
    std::copy(def.begin(), def.begin() + static_cast<long>(pos), FImage.page(pageNo).begin());
    size_t pages = 1;
    while (pos < def.size()) {
        uint32_t next = FImage.NewPage(kMnyPageTdef);
        auto prev = FImage.page(pageNo);
        // The link goes in after the copy into the previous page, so that copy cannot overwrite
        // it.
        for (int k = 0; k < 4; ++k) prev[kMnyTdefNextPageAt + k] = static_cast<uint8_t>(next >> (8 * k));
        size_t take = std::min(more, def.size() - pos);
        auto page = FImage.page(next);
        std::copy(def.begin() + static_cast<long>(pos), def.begin() + static_cast<long>(pos + take),
                  page.begin() + kMnyTdefContinuationHeader);
        pos += take;
        pageNo = next;
        ++pages;
    }
    FStats.tdefPages += pages;
    FStats.longestDefinitionPages = std::max(FStats.longestDefinitionPages, pages);
    // Only data pages are counted here; definition and map pages are not.
    FStats.largestTablePages = std::max(FStats.largestTablePages, FOwned.size());
}

// Each moved row is placed now with the deleted flag, and its row word goes little-endian into the
// first four bytes of its stub. This can open new owned pages. Clearing FMoved makes a second call
// do nothing.
void MnyTableWriter::PlaceMovedRows() {
    for (auto& m : FMoved) {
        auto [page, slot] = Place(m.row, kMnySlotDeleted);
        auto stub = FImage.Row(m.page, m.slot);
        uint32_t word = RowWord(page, slot);
        for (int k = 0; k < 4; ++k) stub[k] = static_cast<uint8_t>(word >> (8 * k));
    }
    FMoved.clear();
}

void MnyTableWriter::Finish(MnyMapRowPlacer& maps) {
    // The moved rows go first so the usage map counts their pages.
    PlaceMovedRows();
    // The map row must exist before the definition, which writes its row word into both map
    // fields.
    uint32_t mapRow = maps.Place(UsageMapRow());
    WriteDefinition(Definition(mapRow));
}

}  // namespace fvd::mnygen
