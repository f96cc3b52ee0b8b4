#include "engine/storage/base/Crc32.h"

#include <zlib.h>

#include <limits>

namespace fvd {

// zlib's crc32 is the same reflected polynomial with the start and end inverted; inverting
// around it gives the raw table-driven variant exactly, at zlib's speed (several bytes a step
// instead of one).
uint32_t BlockCrc32(const void* data, size_t size, uint32_t crc) {
    auto p = static_cast<const Bytef*>(data);
    uLong c = ~crc & 0xFFFFFFFFu;
    while (size > 0) {
        const auto n = static_cast<uInt>(size < std::numeric_limits<uInt>::max() ? size : std::numeric_limits<uInt>::max());
        c = crc32(c, p, n);
        p += n;
        size -= n;
    }
    return ~static_cast<uint32_t>(c);
}

}  // namespace fvd
