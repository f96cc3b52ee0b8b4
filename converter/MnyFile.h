// A Money file opened for reading, its enciphered pages already deciphered. Opening checks
// that it is an MSISAM database and that the password opens it; afterwards page(n) gives any
// page or throws MnyError(Corrupt) past the end of the file. A file opened from disk is
// mapped, not read whole, and only the pages in use stay resident.
#pragma once

#include "converter/MnyHeader.h"
#include "converter/MnyMappedFile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fvd {

// What reading met so far: the structures only large, much-edited files have.
struct MnyReadStats {
    size_t inlineUsageMaps = 0;
    size_t referenceUsageMaps = 0;
    size_t usageMapPages = 0;
    size_t deletedRows = 0;       // deleted slots skipped by table scans
    size_t overflowRows = 0;      // overflow pointers followed
    size_t inlineLongValues = 0;
    size_t oneRowLongValues = 0;
    size_t chainedLongValues = 0;
    size_t chainPieces = 0;
    size_t tdefContinuationPages = 0;
    size_t textModeSwitches = 0;  // in compressed Text and Memo values
};

class MnyFile {
public:
    // Reads `path`; `password` is UTF-8, empty for none. Throws MnyError.
    static MnyFile Open(const std::string& path, const std::string& password);
    // Same from bytes already in memory (tests, fuzzing).
    static MnyFile FromBytes(std::vector<uint8_t> bytes, const std::string& password);

    uint32_t pageCount() const { return FPageCount; }
    std::span<const uint8_t> page(uint32_t pageNo) const;
    const MnyHeader& header() const { return FHeader; }
    // Counters kept by the readers of this file; reading never depends on them.
    MnyReadStats& stats() const { return FStats; }

private:
    void Open(const std::string& password);

    std::shared_ptr<const MnyMappedFile> FMapped;  // the file on disk, or null
    std::shared_ptr<const std::vector<uint8_t>> FBytes;  // the file in memory when not mapped
    std::span<const uint8_t> FAll;                  // the whole file, from either
    std::vector<uint8_t> FDeciphered;               // pages 1..14, deciphered
    uint32_t FPageCount = 0;
    MnyHeader FHeader;
    mutable MnyReadStats FStats;
    mutable uint32_t FPagesSinceRelease = 0;
};

}  // namespace fvd
