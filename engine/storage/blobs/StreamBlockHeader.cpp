/*
 * Serialises the compressed block header and the partial temporary descriptor to fixed
 * little-endian layouts through PutLE and GetLE. A value's block headers are kept in two parallel
 * vectors: one holds the headers and the other their stream positions.
 */
#include "engine/storage/blobs/StreamBlockHeader.h"

namespace fvd {

void TFVDCompressedStreamBlockHeader::Encode(uint8_t* out) const {
    PutLE<int32_t>(out + 0, CompressedSize);
    PutLE<int32_t>(out + 4, UncompressedSize);
    PutLE<uint32_t>(out + 8, Crc32);
    // Offsets 0, 4 and 8 plus an 8-byte last field make up the 20 bytes of kSize.
    PutLE<int64_t>(out + 12, OffsetToNextHeader);
}

TFVDCompressedStreamBlockHeader TFVDCompressedStreamBlockHeader::Decode(const uint8_t* in) {
    TFVDCompressedStreamBlockHeader h;
    h.CompressedSize = GetLE<int32_t>(in + 0);
    h.UncompressedSize = GetLE<int32_t>(in + 4);
    h.Crc32 = GetLE<uint32_t>(in + 8);
    h.OffsetToNextHeader = GetLE<int64_t>(in + 12);
    return h;
}

void TFVDCompressedStreamBlockHeadersArray::Append(const TFVDCompressedStreamBlockHeader& header,
                                                   int64_t position) {
    // Both vectors grow together, so index i pairs a header with its position.
    FItems.push_back(header);
    FPositions.push_back(position);
}

// Resizing both vectors together keeps each header paired with its position. Growing adds zeroed
// headers at position 0.
void TFVDCompressedStreamBlockHeadersArray::Resize(int32_t count) {
    FItems.resize(size_t(count));
    FPositions.resize(size_t(count));
}

void TFVDPartialTemporaryBLOBDescriptor::Encode(uint8_t* out) const {
    PutLE<int32_t>(out + 0, NumBlocks);
    PutLE<int64_t>(out + 4, UncompressedSize);
    // 4 + 8 + 8 bytes, so the descriptor also fills kSize = 20.
    PutLE<int64_t>(out + 12, CompressedSize);
}

TFVDPartialTemporaryBLOBDescriptor TFVDPartialTemporaryBLOBDescriptor::Decode(const uint8_t* in) {
    TFVDPartialTemporaryBLOBDescriptor d;
    d.NumBlocks = GetLE<int32_t>(in + 0);
    d.UncompressedSize = GetLE<int64_t>(in + 4);
    d.CompressedSize = GetLE<int64_t>(in + 12);
    return d;
}

}  // namespace fvd
