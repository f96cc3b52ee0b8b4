// The data area of a B-tree page (page type 12): an 18-byte header then packed entries of
// key + reference (leaf: the key reference's reference bytes, node: a child page number).
// TFVDBTreePage reads and writes that layout on a pinned page's data area and never
// looks outside it; TFVDBTreeLeafController and TFVDBTreeNodeController add what is
// particular to leaves and nodes. Callers keep the entry count within Capacity().
#pragma once

#include <cstdint>
#include <cstring>

namespace fvd {

class TFVDBTreePage {
public:
    // Offsets inside the data area.
    static constexpr int kIsRoot = 0, kIsLeaf = 1, kLeftPageNo = 2, kRightPageNo = 6, kHasKeys = 10,
                         kHasSuffixes = 11, kKeyPrefixSize = 12, kEntryCount = 14, kPagePrefixSize = 16,
                         kHeaderSize = 18;
    static constexpr int kSuffixSize = 6, kChildRefSize = 4;

    // data: the page's data area of dataSize bytes; leafReferenceSize: bytes of reference
    // per leaf entry (the key reference's FReferenceSize).
    TFVDBTreePage(uint8_t* data, uint16_t dataSize, uint16_t leafReferenceSize)
        : FData(data), FDataSize(dataSize), FLeafReferenceSize(leafReferenceSize) {}

    // A fresh empty page: no siblings, HasKeys 1, no suffixes, no page prefix.
    void Init(bool isRoot, bool isLeaf, uint16_t keyPrefixSize);

    bool IsRoot() const { return FData[kIsRoot] != 0; }
    bool IsLeaf() const { return FData[kIsLeaf] != 0; }
    int32_t LeftPageNo() const { return Get<int32_t>(kLeftPageNo); }
    int32_t RightPageNo() const { return Get<int32_t>(kRightPageNo); }
    bool HasKeys() const { return FData[kHasKeys] != 0; }
    bool HasSuffixes() const { return FData[kHasSuffixes] != 0; }
    uint16_t KeyPrefixSize() const { return Get<uint16_t>(kKeyPrefixSize); }
    uint16_t EntryCount() const { return Get<uint16_t>(kEntryCount); }
    uint16_t PagePrefixSize() const { return Get<uint16_t>(kPagePrefixSize); }

    void SetIsRoot(bool v) { FData[kIsRoot] = v ? 1 : 0; }
    void SetIsLeaf(bool v) { FData[kIsLeaf] = v ? 1 : 0; }
    void SetLeftPageNo(int32_t v) { Put(kLeftPageNo, v); }
    void SetRightPageNo(int32_t v) { Put(kRightPageNo, v); }
    void SetEntryCount(uint16_t v) { Put(kEntryCount, v); }

    uint16_t ReferenceSize() const { return IsLeaf() ? FLeafReferenceSize : uint16_t(kChildRefSize); }
    uint16_t EntrySize() const {
        return uint16_t(KeyPrefixSize() + ReferenceSize() + (HasSuffixes() ? kSuffixSize : 0));
    }
    // Entries that fit: floor((D - 18 - PagePrefixSize) / entry size).
    int Capacity() const { return CapacityFor(FDataSize, PagePrefixSize(), EntrySize()); }
    static int CapacityFor(uint16_t dataSize, uint16_t pagePrefixSize, uint16_t entrySize) {
        return (int(dataSize) - kHeaderSize - pagePrefixSize) / entrySize;
    }
    // Below half full: entry count × entry size < (D - 18 - PagePrefixSize) div 2.
    bool IsUnderfilled() const {
        return int(EntryCount()) * EntrySize() < (int(FDataSize) - kHeaderSize - PagePrefixSize()) / 2;
    }
    // The header and the page prefix are not of this layout, or the entries overrun the page.
    bool IsMalformed() const;

    uint8_t* Entries() { return FData + kHeaderSize + PagePrefixSize(); }
    const uint8_t* Entries() const { return FData + kHeaderSize + PagePrefixSize(); }
    uint8_t* Entry(int i) { return Entries() + size_t(i) * EntrySize(); }
    const uint8_t* Entry(int i) const { return Entries() + size_t(i) * EntrySize(); }
    const uint8_t* Key(int i) const { return Entry(i); }
    uint8_t* Reference(int i) { return Entry(i) + KeyPrefixSize(); }
    const uint8_t* Reference(int i) const { return Entry(i) + KeyPrefixSize(); }

    // Opens a gap of `count` entries at `pos` (later entries move up) or closes one.
    void InsertEntries(int pos, const uint8_t* entries, int count);
    void RemoveEntries(int pos, int count);

    uint8_t* Data() { return FData; }
    uint16_t DataSize() const { return FDataSize; }

private:
    template <typename T>
    T Get(int off) const { T v; std::memcpy(&v, FData + off, sizeof v); return v; }
    template <typename T>
    void Put(int off, T v) { std::memcpy(FData + off, &v, sizeof v); }

    uint8_t* FData;
    uint16_t FDataSize;
    uint16_t FLeafReferenceSize;
};

// Leaf entries: key + the key reference's reference bytes.
class TFVDBTreeLeafController {
public:
    explicit TFVDBTreeLeafController(TFVDBTreePage& page) : FPage(page) {}
    const uint8_t* GetReference(int i) const { return FPage.Reference(i); }
    void UpdateReference(int i, const uint8_t* reference) {
        std::memcpy(FPage.Reference(i), reference, FPage.ReferenceSize());
    }
    void UpdateKey(int i, const uint8_t* key) { std::memcpy(FPage.Entry(i), key, FPage.KeyPrefixSize()); }

private:
    TFVDBTreePage& FPage;
};

// Node entries: key + child page number; entry 0's key is not significant.
class TFVDBTreeNodeController {
public:
    // Raises "Internal index error" (20020) when the page is a leaf.
    explicit TFVDBTreeNodeController(TFVDBTreePage& page);
    int32_t GetChildPageNo(int i) const {
        int32_t v;
        std::memcpy(&v, FPage.Reference(i), 4);
        return v;
    }
    void SetChildPageNo(int i, int32_t pageNo) { std::memcpy(FPage.Reference(i), &pageNo, 4); }
    void UpdateKey(int i, const uint8_t* key) { std::memcpy(FPage.Entry(i), key, FPage.KeyPrefixSize()); }

private:
    TFVDBTreePage& FPage;
};

}  // namespace fvd
