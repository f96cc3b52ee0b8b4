// Checksum of a BLOB block: CRC-32 over the reflected polynomial 0xEDB88320, table-driven,
// started from 0 and never inverted. It is NOT the common CRC-32 (which starts from
// 0xFFFFFFFF and inverts): "abc" gives 0xCA6598D0 here. Stored files depend on this exact
// variant: zlib's crc32 serves only with the inversions around it (Crc32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fvd {

// Continue a checksum over more bytes; start with crc = 0.
uint32_t BlockCrc32(const void* data, size_t size, uint32_t crc = 0);

}  // namespace fvd
