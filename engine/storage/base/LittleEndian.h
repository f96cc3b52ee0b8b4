// Little-endian reads and writes of fixed-width integers and doubles at any byte address.
// Every on-disk integer of a dossier file is little-endian; these helpers never assume
// alignment, so they are safe on packed page buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace fvd {

template <typename T>
inline T GetLE(const uint8_t* p) {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    std::memcpy(&v, p, sizeof v);  // host is little-endian (x86-64, ARM64)
    return v;
}

template <typename T>
inline void PutLE(uint8_t* p, T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace fvd
