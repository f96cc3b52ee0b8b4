/*
 * Serialises the 20-byte header of a compressed stream block and the 20-byte descriptor of a
 * partial temporary BLOB as fixed little-endian fields. It also keeps an array of block headers
 * alongside the stream position of each. Append and Resize change both lists together, so entry i
 * of one matches entry i of the other.
 */
#include "engine/storage/StreamBlockHeader.h"

namespace fvd {

void TFVDCompressedStreamBlockHeader::Encode(uint8_t* out) const {
    PutLE(out + 0, uint32_t(CompressedSize), 4);
    PutLE(out + 4, uint32_t(UncompressedSize), 4);
    PutLE(out + 8, Crc32, 4);
    PutLE(out + 12, uint64_t(OffsetToNextHeader), 8);
}

TFVDCompressedStreamBlockHeader TFVDCompressedStreamBlockHeader::Decode(const uint8_t* in) {
    TFVDCompressedStreamBlockHeader h;
    // Signed sizes pass through uint32, so a stored value above 0x7FFFFFFF decodes as negative.
    h.CompressedSize = int32_t(uint32_t(GetLE(in + 0, 4)));
    h.UncompressedSize = int32_t(uint32_t(GetLE(in + 4, 4)));
    h.Crc32 = uint32_t(GetLE(in + 8, 4));
    h.OffsetToNextHeader = int64_t(GetLE(in + 12, 8));
    return h;
}

void TFVDCompressedStreamBlockHeadersArray::Append(const TFVDCompressedStreamBlockHeader& header,
                                                   int64_t position) {
    FItems.push_back(header);
    FPositions.push_back(position);
}

void TFVDCompressedStreamBlockHeadersArray::Resize(int32_t count) {
    // Shrinks or pads both lists; added entries are default headers with position 0.
    FItems.resize(size_t(count));
    FPositions.resize(size_t(count));
}

void TFVDPartialTemporaryBLOBDescriptor::Encode(uint8_t* out) const {
    PutLE(out + 0, uint32_t(NumBlocks), 4);
    PutLE(out + 4, uint64_t(UncompressedSize), 8);
    PutLE(out + 12, uint64_t(CompressedSize), 8);
}

TFVDPartialTemporaryBLOBDescriptor TFVDPartialTemporaryBLOBDescriptor::Decode(const uint8_t* in) {
    TFVDPartialTemporaryBLOBDescriptor d;
    d.NumBlocks = int32_t(uint32_t(GetLE(in + 0, 4)));
    d.UncompressedSize = int64_t(GetLE(in + 4, 8));
    d.CompressedSize = int64_t(GetLE(in + 12, 8));
    return d;
}

}  // namespace fvd
