/*
 * Reads and edits the packed entry list of a small-value page through the pinned TFVDPage. Each
 * lookup walks the entries from data offset 2 and checks every header and stored size against
 * DataSize before stepping on, so a damaged list ends the walk before it reaches past the page.
 * AddBlob appends after the last entry and DeleteBlob shifts later entries down. Both mark the
 * page dirty through SetBlobCount.
 */
#include "engine/storage/blobs/SmallBlobPage.h"

#include <cstring>
#include <set>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"

namespace fvd {

namespace {
constexpr int kCountSize = 2;
constexpr int kHeaderSize = TFVDBlobHeader::kSize;
}  // namespace

uint16_t TFVDSmallBlobPage::BlobCount() const { return GetLE<uint16_t>(LPage->Data()); }

void TFVDSmallBlobPage::SetBlobCount(uint16_t count) {
    PutLE<uint16_t>(LPage->Data(), count);
    LPage->SetDirty();
}

// Returning DataSize for a damaged list makes AddBlob report a full page instead of writing over
// entries it cannot read.
int32_t TFVDSmallBlobPage::EndOfEntries() const {
    int32_t offset = kCountSize;
    const uint8_t* data = LPage->Data();
    for (int i = 0; i < BlobCount(); ++i) {
        if (offset + kHeaderSize > DataSize()) return DataSize();
        auto header = TFVDBlobHeader::Decode(data + offset);
        if (header.StoredSize < 0 || header.StoredSize > DataSize() - offset - kHeaderSize) return DataSize();
        offset += kHeaderSize + int32_t(header.StoredSize);
    }
    return offset;
}

// usedBytes leaves out the 2-byte count. A single 4000-byte entry gives 2 + 22 + 4000 - 2 = 4022.
// On failure usedBytes stays 0.
bool TFVDSmallBlobPage::CheckEntries(int32_t& usedBytes) const {
    int32_t offset = kCountSize;
    const uint8_t* data = LPage->Data();
    std::set<uint16_t> ids;
    usedBytes = 0;
    for (int i = 0; i < BlobCount(); ++i) {
        if (offset + kHeaderSize > DataSize()) return false;
        auto header = TFVDBlobHeader::Decode(data + offset);
        if (header.StoredSize < 0 || header.StoredSize > DataSize() - offset - kHeaderSize) return false;
        // FindEntry returns only the first match, and item 65535 marks a large value in
        // references, so a repeated ID or 65535 fails the check.
        if (uint16_t(header.ID) == kLargeBlobItemNo || !ids.insert(uint16_t(header.ID)).second) return false;
        offset += kHeaderSize + int32_t(header.StoredSize);
    }
    usedBytes = offset - kCountSize;
    return true;
}

int32_t TFVDSmallBlobPage::FindEntry(uint16_t ID, TFVDBlobHeader& header) const {
    int32_t offset = kCountSize;
    const uint8_t* data = LPage->Data();
    for (int i = 0; i < BlobCount(); ++i) {
        if (offset + kHeaderSize > DataSize()) return -1;
        header = TFVDBlobHeader::Decode(data + offset);
        if (header.StoredSize < 0 || header.StoredSize > DataSize() - offset - kHeaderSize) return -1;
        if (uint16_t(header.ID) == ID) return offset;
        offset += kHeaderSize + int32_t(header.StoredSize);
    }
    return -1;
}

void TFVDSmallBlobPage::AddBlob(const TFVDDiskBLOBCache& Cache, TFVDPageItemID& PageItemID, int32_t sizeInIndex) {
    int64_t amount = int64_t(Cache.BlobData.size()) + kHeaderSize;
    int32_t offset = EndOfEntries();
    // Example: an offset of 4024 plus a 40-byte value (amount 62) passes D = 4056, so the add
    // throws. A damaged list makes offset equal DataSize, so the add always throws.
    if (offset + amount > DataSize())
        throw EFVDException(native::BlobPageFull, BlobCount(), offset, amount, DataSize(), sizeInIndex);
    // The first ID from BlobCount on that no entry carries; 255 is skipped because a
    // reference {page, 255} may be taken for a large value when read.
    TFVDBlobHeader existing;
    uint32_t id = BlobCount();
    while (id == kAmbiguousBlobItemNo || (id < kLargeBlobItemNo && FindEntry(uint16_t(id), existing) >= 0)) ++id;
    // Reached only when every ID from BlobCount up to 65534 is taken or skipped.
    if (id >= kLargeBlobItemNo) throw EFVDException(native::InvalidBlobFieldId);

    TFVDBlobHeader header{int16_t(uint16_t(id)), Cache.NumBlocks, int64_t(Cache.BlobData.size()),
                          Cache.UncompressedSize};
    uint8_t* data = LPage->Data();
    header.Encode(data + offset);
    // Skipping the copy for an empty value keeps memcpy from receiving the null pointer that an
    // empty vector's data() may return.
    if (!Cache.BlobData.empty()) std::memcpy(data + offset + kHeaderSize, Cache.BlobData.data(), Cache.BlobData.size());
    SetBlobCount(uint16_t(BlobCount() + 1));
    PageItemID = {LPage->PageNo(), uint16_t(id)};
}

void TFVDSmallBlobPage::DeleteBlob(const TFVDPageItemID& PageItemID, int64_t& BlobSize) {
    TFVDBlobHeader header;
    int32_t offset = FindEntry(PageItemID.PageItemNo, header);
    if (offset < 0) throw EFVDException(native::CannotFindBlobField);
    int32_t length = kHeaderSize + int32_t(header.StoredSize);
    uint8_t* data = LPage->Data();
    // Moving the whole rest of the data area keeps the entries packed, so later IDs are still
    // found by walking. The freed tail is then zeroed.
    std::memmove(data + offset, data + offset + length, size_t(DataSize() - offset - length));
    std::memset(data + DataSize() - length, 0, size_t(length));
    SetBlobCount(uint16_t(BlobCount() - 1));
    // BlobSize includes the 22-byte header, which is the same S + 22 that CheckEntries sums.
    BlobSize = length;
}

void TFVDSmallBlobPage::ReadBlob(TFVDDiskBLOBCache& Cache, const TFVDPageItemID& PageItemID) {
    TFVDBlobHeader header;
    int32_t offset = FindEntry(PageItemID.PageItemNo, header);
    if (offset < 0) throw EFVDException(native::CannotReadBLOBField_20162);
    const uint8_t* bytes = LPage->Data() + offset + kHeaderSize;
    Cache.NumBlocks = header.NumBlocks;
    Cache.UncompressedSize = header.UncompressedSize;
    Cache.BlobData.assign(bytes, bytes + header.StoredSize);
    // Marked unmodified because the cache now matches the page.
    Cache.Modified = false;
}

}  // namespace fvd
