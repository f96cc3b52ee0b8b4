// Memo and OLE values as Money stores them: short ones inline in the row, mid-sized ones on
// one long-value row, long ones chained over rows on several long-value pages. Long-value
// pages are taken from the shared page image as they fill, so they fall between the pages
// of the tables being written.
#pragma once

#include "converter/mnygen/MnyBytes.h"
#include "converter/mnygen/MnyPageImage.h"
#include "converter/mnygen/MnyWriteStats.h"

namespace fvd::mnygen {

class MnyLongValueWriter {
public:
    MnyLongValueWriter(MnyPageImage& image, MnyWriteStats& stats) : FImage(image), FStats(stats) {}

    // The field bytes (12-byte header, data when inline) for the value `data`.
    Bytes Field(const Bytes& data);

    static constexpr size_t kInlineMax = 64;
    static constexpr size_t kOneRowMax = 2000;
    static constexpr size_t kPieceSize = 3000;  // one piece per page, so chains span pages

private:
    uint32_t PlaceRow(const Bytes& row);  // returns the row word

    MnyPageImage& FImage;
    MnyWriteStats& FStats;
    uint32_t FCurrent = 0;
};

}  // namespace fvd::mnygen
