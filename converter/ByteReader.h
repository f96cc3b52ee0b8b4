// Bounds-checked little-endian reads over a byte span. Every read that would cross the end
// of the span throws MnyError (Corrupt) naming what was being read, so parsers built on it
// cannot read past a page or a row whatever the file holds.
#pragma once

#include "converter/MnyError.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace fvd {

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes, const char* what = "block")
        : FBytes(bytes), FWhat(what) {}

    size_t size() const { return FBytes.size(); }
    std::span<const uint8_t> bytes() const { return FBytes; }

    uint8_t u8(size_t pos) const { Need(pos, 1); return FBytes[pos]; }
    uint16_t u16(size_t pos) const {
        Need(pos, 2);
        return static_cast<uint16_t>(FBytes[pos] | (FBytes[pos + 1] << 8));
    }
    uint32_t u24(size_t pos) const {
        Need(pos, 3);
        return FBytes[pos] | (FBytes[pos + 1] << 8) | (static_cast<uint32_t>(FBytes[pos + 2]) << 16);
    }
    uint32_t u32(size_t pos) const {
        Need(pos, 4);
        return FBytes[pos] | (FBytes[pos + 1] << 8) | (static_cast<uint32_t>(FBytes[pos + 2]) << 16) |
               (static_cast<uint32_t>(FBytes[pos + 3]) << 24);
    }
    uint64_t u64(size_t pos) const { return u32(pos) | (static_cast<uint64_t>(u32(pos + 4)) << 32); }
    double f64(size_t pos) const {
        uint64_t bits = u64(pos);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::span<const uint8_t> slice(size_t pos, size_t len) const {
        Need(pos, len);
        return FBytes.subspan(pos, len);
    }

private:
    void Need(size_t pos, size_t len) const {
        if (pos > FBytes.size() || len > FBytes.size() - pos)
            ThrowCorrupt(std::string(FWhat) + " truncated (reading " + std::to_string(len) +
                         " bytes at offset " + std::to_string(pos) + " of " +
                         std::to_string(FBytes.size()) + ")");
    }

    std::span<const uint8_t> FBytes;
    const char* FWhat;
};

}  // namespace fvd
