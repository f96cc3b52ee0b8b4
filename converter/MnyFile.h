// A Money file held in memory with its enciphered pages already deciphered. Opening reads
// the whole file, checks that it is an MSISAM database and that the password opens it;
// afterwards page(n) gives any page or throws MnyError(Corrupt) past the end of the file.
#pragma once

#include "converter/MnyHeader.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fvd {

class MnyFile {
public:
    // Reads `path`; `password` is UTF-8, empty for none. Throws MnyError.
    static MnyFile Open(const std::string& path, const std::string& password);
    // Same from bytes already in memory (tests, fuzzing).
    static MnyFile FromBytes(std::vector<uint8_t> bytes, const std::string& password);

    uint32_t pageCount() const { return FPageCount; }
    std::span<const uint8_t> page(uint32_t pageNo) const;
    const MnyHeader& header() const { return FHeader; }

private:
    std::vector<uint8_t> FBytes;
    uint32_t FPageCount = 0;
    MnyHeader FHeader;
};

}  // namespace fvd
