// What the writer put into a generated Money file, counted as it writes, so tests can
// check that every structure of a large file is there and that the reader met each one.
#pragma once

#include <cstddef>

namespace fvd::mnygen {

struct MnyWriteStats {
    size_t pages = 0;
    size_t inlineUsageMaps = 0;
    size_t referenceUsageMaps = 0;
    size_t usageMapPages = 0;        // type 0x05
    size_t inlineLongValues = 0;
    size_t oneRowLongValues = 0;
    size_t chainedLongValues = 0;
    size_t chainPieces = 0;
    size_t compressedTexts = 0;
    size_t textModeSwitches = 0;
    size_t deletedRows = 0;
    size_t overflowRows = 0;
    size_t tdefPages = 0;            // all pages of all definitions, continuations included
    size_t longestDefinitionPages = 0;
    size_t largestTablePages = 0;
};

}  // namespace fvd::mnygen
