/*
 * Writes and reads the 22-byte BLOB header and the 10-byte large-value locator field by field, at
 * fixed little-endian offsets. It also sorts a record's BLOB reference into none, large, ambiguous
 * or small by its page and item numbers.
 */
#include "engine/storage/blobs/BlobHeader.h"

#include "engine/storage/base/LittleEndian.h"

namespace fvd {

void TFVDBlobHeader::Encode(uint8_t* out) const {
    PutLE<int16_t>(out + 0, ID);
    PutLE<int32_t>(out + 2, NumBlocks);
    PutLE<int64_t>(out + 6, StoredSize);
    PutLE<int64_t>(out + 14, UncompressedSize);
}

TFVDBlobHeader TFVDBlobHeader::Decode(const uint8_t* in) {
    return {GetLE<int16_t>(in + 0), GetLE<int32_t>(in + 2), GetLE<int64_t>(in + 6), GetLE<int64_t>(in + 14)};
}

void TFVDLargeBlobLocator::Encode(uint8_t* out) const {
    PutLE<int32_t>(out + 0, FirstListPageNo);
    PutLE<uint16_t>(out + 4, ListOffset);
    PutLE<int32_t>(out + 6, DataPageCount);
}

TFVDLargeBlobLocator TFVDLargeBlobLocator::Decode(const uint8_t* in) {
    return {GetLE<int32_t>(in + 0), GetLE<uint16_t>(in + 4), GetLE<int32_t>(in + 6)};
}

TFVDBlobReferenceKind ClassifyBlobReference(const TFVDPageItemID& ref) {
    // PageNo is tested first, so a deleted reference (-1, 65535) counts as None, not Large.
    if (ref.PageNo == 0 || ref.PageNo == -1) return TFVDBlobReferenceKind::None;
    if (ref.PageItemNo == kLargeBlobItemNo) return TFVDBlobReferenceKind::Large;
    if (ref.PageItemNo == kAmbiguousBlobItemNo) return TFVDBlobReferenceKind::Ambiguous;
    return TFVDBlobReferenceKind::Small;
}

}  // namespace fvd
