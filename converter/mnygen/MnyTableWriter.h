// Writes one table the way Money leaves it after years of use: rows on data pages in the
// order given, some rows preceded by a deleted earlier copy, some grown rows moved away and
// reached through an overflow pointer, then the owned-pages usage map (inline, or by
// reference to usage-map pages for a large table) and the definition, continued over as
// many TDEF pages as it needs, recording the number of live rows.
#pragma once

#include "converter/mnygen/MnyPageImage.h"
#include "converter/mnygen/MnyRowEncoder.h"

#include <string>
#include <vector>

namespace fvd::mnygen {

// Places small rows (usage maps) on shared data pages that belong to no table.
class MnyMapRowPlacer {
public:
    // `startPage`: a data page already made to take the first rows, or 0.
    explicit MnyMapRowPlacer(MnyPageImage& image, uint32_t startPage = 0) : FImage(image), FCurrent(startPage) {}
    uint32_t Place(const Bytes& row);  // returns the row word

private:
    MnyPageImage& FImage;
    uint32_t FCurrent;
};

struct MnyTableOptions {
    uint8_t tableType = kMnyUserTable;
    bool edits = true;               // leave deleted and overflow rows
    size_t inlineMapMaxPages = 64;   // more owned pages than this: a reference usage map
    std::vector<uint16_t> indexColumns;  // column numbers indexed (one index each)
    uint32_t tdefPage = 0;  // a page already reserved for the definition, or 0 for a new one
    uint32_t dataPage = 0;  // the one data page all rows must fit on (the catalogue), or 0
};

class MnyTableWriter {
public:
    // Takes the table's TDEF page now, so its data pages follow it.
    MnyTableWriter(MnyPageImage& image, MnyLongValueWriter& longValues, MnyWriteStats& stats,
                   std::vector<MnyWriteColumn> columns, MnyTableOptions options);

    uint32_t tdefPage() const { return FTdefPage; }
    void AddRow(const std::vector<MnyValue>& values);
    // Writes the moved rows, the usage map and the definition. Call once, after the last row.
    void Finish(MnyMapRowPlacer& maps);
    const std::vector<uint32_t>& ownedPages() const { return FOwned; }

private:
    void PlaceMovedRows();
    std::pair<uint32_t, uint8_t> Place(const Bytes& row, uint16_t flags);
    Bytes UsageMapRow();
    Bytes Definition(uint32_t mapRow);
    void WriteDefinition(const Bytes& def);

    struct Moved {
        uint32_t page;
        uint8_t slot;
        Bytes row;
    };

    MnyPageImage& FImage;
    MnyWriteStats& FStats;
    std::vector<MnyWriteColumn> FColumns;
    MnyTableOptions FOptions;
    MnyRowEncoder FEncoder;
    uint32_t FTdefPage = 0;
    uint32_t FCurrent = 0;
    std::vector<uint32_t> FOwned;
    std::vector<Moved> FMoved;
    uint32_t FRows = 0;
};

}  // namespace fvd::mnygen
