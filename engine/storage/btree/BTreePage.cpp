/*
 * Sets up fresh pages, checks page shape and shifts entries for the B-tree page layout, and makes
 * the node controller refuse a leaf page.
 */
#include "engine/storage/btree/BTreePage.h"

#include "engine/storage/base/FVDException.h"

namespace fvd {

void TFVDBTreePage::Init(bool isRoot, bool isLeaf, uint16_t keyPrefixSize) {
    // Zeroing the whole data area clears any earlier content before the header fields are set.
    std::memset(FData, 0, FDataSize);
    SetIsRoot(isRoot);
    SetIsLeaf(isLeaf);
    SetLeftPageNo(-1);
    SetRightPageNo(-1);
    FData[kHasKeys] = 1;
    FData[kHasSuffixes] = 0;
    Put<uint16_t>(kKeyPrefixSize, keyPrefixSize);
    SetEntryCount(0);
    Put<uint16_t>(kPagePrefixSize, 0);
}

bool TFVDBTreePage::IsMalformed() const {
    // Both flags must be 0 or 1, keys must be non-empty, the page prefix must fit after the
    // header, and the count must fit in Capacity.
    if (FData[kIsRoot] > 1 || FData[kIsLeaf] > 1 || KeyPrefixSize() == 0) return true;
    if (kHeaderSize + PagePrefixSize() > FDataSize) return true;
    return int(EntryCount()) > Capacity();
}

void TFVDBTreePage::InsertEntries(int pos, const uint8_t* entries, int count) {
    size_t es = EntrySize();
    uint8_t* at = Entry(pos);
    // memmove because the source and target ranges overlap; pos must lie within 0..EntryCount.
    std::memmove(at + count * es, at, (EntryCount() - pos) * es);
    std::memcpy(at, entries, count * es);
    SetEntryCount(uint16_t(EntryCount() + count));
}

void TFVDBTreePage::RemoveEntries(int pos, int count) {
    size_t es = EntrySize();
    uint8_t* at = Entry(pos);
    std::memmove(at, at + count * es, (EntryCount() - pos - count) * es);
    SetEntryCount(uint16_t(EntryCount() - count));
    // Clears the vacated tail so the bytes past the count stay zero.
    std::memset(Entry(EntryCount()), 0, count * es);
}

TFVDBTreeNodeController::TFVDBTreeNodeController(TFVDBTreePage& page) : FPage(page) {
    if (page.IsLeaf()) throw EFVDException(native::InternalIndexError);
}

}  // namespace fvd
