// Stored framing of a block-compressed value and the descriptors that tell a stream about
// one. A block header is 20 little-endian bytes: CompressedSize int32, UncompressedSize
// int32, Crc32 uint32 (BlockCrc32 of the uncompressed bytes), OffsetToNextHeader int64
// (written as CompressedSize + 20). Encoding and decoding are byte-exact and host-independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/base/LittleEndian.h"

namespace fvd {

struct TFVDCompressedStreamBlockHeader {
    static constexpr int kSize = 20;

    int32_t CompressedSize = 0;
    int32_t UncompressedSize = 0;
    uint32_t Crc32 = 0;
    int64_t OffsetToNextHeader = 0;

    void Encode(uint8_t* out) const;
    static TFVDCompressedStreamBlockHeader Decode(const uint8_t* in);
};

// The headers of a value's blocks with the stream position of each header.
class TFVDCompressedStreamBlockHeadersArray {
public:
    int32_t ItemCount() const { return int32_t(FItems.size()); }
    TFVDCompressedStreamBlockHeader& Item(int32_t i) { return FItems[size_t(i)]; }
    int64_t Position(int32_t i) const { return FPositions[size_t(i)]; }
    void Append(const TFVDCompressedStreamBlockHeader& header, int64_t position);
    void Resize(int32_t count);
    // Block holding uncompressed position p when every block but the last holds blockSize bytes.
    static int64_t BlockOf(int64_t p, int32_t blockSize) { return p / blockSize; }

private:
    std::vector<TFVDCompressedStreamBlockHeader> FItems;
    std::vector<int64_t> FPositions;
};

// What a stream is told about a stored value.
struct TFVDBLOBDescriptor {
    int32_t BlockSize = 0;
    int64_t NumBlocks = 0;
    int64_t UncompressedSize = 0;
    int64_t StartPosition = 0;  // where the stored bytes begin in the underlying stream
    uint8_t CompressionAlgorithm = 0;
    uint8_t CompressionMode = 0;
    uint8_t Reserved[2] = {0, 0};
};

// Hands a value's stored bytes to another table without recompressing them; temporary
// tables write it (20 bytes) ahead of each value in their BLOB file.
struct TFVDPartialTemporaryBLOBDescriptor {
    static constexpr int kSize = 20;

    int32_t NumBlocks = 0;
    int64_t UncompressedSize = 0;
    int64_t CompressedSize = 0;

    void Encode(uint8_t* out) const;
    static TFVDPartialTemporaryBLOBDescriptor Decode(const uint8_t* in);
};

}  // namespace fvd
