// Little-endian writes into growable byte buffers, as the Money page format stores every
// integer. Writing past the end grows the buffer with zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fvd::mnygen {

using Bytes = std::vector<uint8_t>;

inline void Put8(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 1) b.resize(at + 1);
    b[at] = static_cast<uint8_t>(v);
}
inline void Put16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
inline void Put64(Bytes& b, size_t at, uint64_t v) {
    Put32(b, at, static_cast<uint32_t>(v));
    Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}
inline void PutDouble(Bytes& b, size_t at, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    Put64(b, at, bits);
}
inline void Append16(Bytes& b, uint32_t v) { Put16(b, b.size(), v); }
inline void Append32(Bytes& b, uint32_t v) { Put32(b, b.size(), v); }
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A row address as pages store it: the row number byte, then the 24-bit page number.
inline uint32_t RowWord(uint32_t page, uint8_t row) { return (page << 8) | row; }

}  // namespace fvd::mnygen
