/*
 * Makes random version-4 GUID text.
 */
#include "engine/access/sql/SqlGuid.h"

#include <cstdio>
#include <random>

namespace fvd {

std::string NewGuidText() {
    // Each thread seeds its own generator once from random_device.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    uint64_t hi = generator(), lo = generator();
    // The version nibble and the two variant bits are forced; all other bits stay random.
    hi = (hi & ~0xF000ull) | 0x4000ull;                            // version 4
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // variant 1
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", unsigned(hi >> 32), unsigned((hi >> 16) & 0xFFFF),
                  unsigned(hi & 0xFFFF), unsigned(lo >> 48), (unsigned long long)(lo & 0xFFFFFFFFFFFFull));
    return text;
}

}  // namespace fvd
