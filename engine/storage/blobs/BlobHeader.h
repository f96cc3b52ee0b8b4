// Stored layouts of BLOB values and the rules that read a record's 6-byte reference. A value
// is "small" (an entry on a shared page of type 11) when its S stored bytes satisfy
// S + 24 < D, D being the page data size; else "large" (pages of its own found through a
// page list). Encoders and decoders are byte-exact, little-endian, unaligned.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/file/PageTypes.h"

namespace fvd {

// Settings a BLOB field carries in the table metadata.
struct TFVDBlobFieldSettings {
    uint8_t CompressionAlgorithm = 0;  // TFVDCompressionAlgorithm
    uint8_t CompressionMode = 0;       // 1..9 unless acaNone
    int32_t BlockSize = 102400;
};

// Header of a stored value (22 bytes): entry ID (int16, 0 in a large value), NumBlocks
// (int32), stored size S (int64), uncompressed size U (int64).
struct TFVDBlobHeader {
    static constexpr int kSize = 22;

    int16_t ID = 0;
    int32_t NumBlocks = 0;
    int64_t StoredSize = 0;
    int64_t UncompressedSize = 0;

    void Encode(uint8_t* out) const;
    static TFVDBlobHeader Decode(const uint8_t* in);
};

// Where a large value's page list is (10 bytes): first list page, offset of the list in that
// page's data area, number of data pages.
struct TFVDLargeBlobLocator {
    static constexpr int kSize = 10;

    int32_t FirstListPageNo = -1;
    uint16_t ListOffset = 0;
    int32_t DataPageCount = 0;

    void Encode(uint8_t* out) const;
    static TFVDLargeBlobLocator Decode(const uint8_t* in);
};

// A loaded value: its stored bytes (S = BlobData.size()) with its block count and size.
struct TFVDDiskBLOBCache {
    int32_t NumBlocks = 0;
    int64_t UncompressedSize = 0;
    bool Modified = false;
    std::vector<uint8_t> BlobData;
};

constexpr uint16_t kLargeBlobItemNo = 65535;   // PageNo is a large value's first page
constexpr uint16_t kAmbiguousBlobItemNo = 255; // small entry 255 or large value: decided on reading
constexpr int kLargeBlobDataOffset = TFVDBlobHeader::kSize + TFVDLargeBlobLocator::kSize;  // 32

enum class TFVDBlobReferenceKind { None, Small, Large, Ambiguous };

// What a record's reference points at; PageNo 0 or -1 means no stored bytes.
TFVDBlobReferenceKind ClassifyBlobReference(const TFVDPageItemID& ref);

// The reference of a deleted value.
inline TFVDPageItemID DeletedBlobReference() { return {-1, kLargeBlobItemNo}; }

inline bool IsSmallBlob(int64_t storedSize, int32_t pageDataSize) { return storedSize + 24 < pageDataSize; }

}  // namespace fvd
