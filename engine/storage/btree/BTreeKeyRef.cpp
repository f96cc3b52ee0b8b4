/*
 * Builds the key layouts that order B-tree entries and compares keys under them. TFVDPageKeyRef
 * uses one 4-byte signed page number with a 2-byte reference. TFVDRecordKeyRef lays each index
 * column out as a part at a running offset in both the short and the full key buffer, with a
 * 6-byte reference. Comparisons walk the parts in order and stop at the first difference, and
 * CompareKeys turns to full keys only for truncated parts whose short values tie. BuildKey fills
 * either buffer from column values, which ValuesOfRecord can take from a memory record.
 */
#include "engine/storage/btree/BTreeKeyRef.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/records/RecordLayout.h"

namespace fvd {

namespace {
constexpr uint8_t kFirstBlobType = 18, kLastBlobType = 20;  // bftBlob, bftClob, bftWideClob

int32_t LoadInt32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
uint16_t LoadUInt16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
int Sign(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

// The base version ignores both full keys and the getter, so it never returns kUndecided.
int TFVDBTreeKeyRef::CompareKeys(const uint8_t* aShort, const uint8_t*, const uint8_t* bShort,
                                 const TFVDFullKeyGetter&, int fieldCount) const {
    return CompareShortKeys(aShort, bShort, fieldCount);
}

// Folds memcmp's sign over FReferenceSize bytes to -1, 0 or 1.
int TFVDBTreeKeyRef::CompareReferences(const uint8_t* a, const uint8_t* b) const {
    int c = std::memcmp(a, b, FReferenceSize);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TFVDPageKeyRef::TFVDPageKeyRef() {
    FShortKeySize = 4;
    FFullKeySize = 4;
    FReferenceSize = 2;
    TFVDKeyPart part;
    part.ShortSize = 4;
    part.FullSize = 4;
    part.DataType = 7;  // bftSignedInt32
    Parts.push_back(part);
}

// Plain signed order, so page number -1 sorts before 0; with a single part, fieldCount has no
// effect.
int TFVDPageKeyRef::CompareShortKeys(const uint8_t* a, const uint8_t* b, int) const {
    return Sign(LoadInt32(a), LoadInt32(b));
}

int TFVDPageKeyRef::CompareFullKeys(const uint8_t* a, const uint8_t* b, int) const {
    return Sign(LoadInt32(a), LoadInt32(b));
}

// No part here is truncated, so the short keys alone decide and kUndecided is never returned.
int TFVDPageKeyRef::CompareKeys(const uint8_t* aShort, const uint8_t*, const uint8_t* bShort,
                                const TFVDFullKeyGetter&, int) const {
    return Sign(LoadInt32(aShort), LoadInt32(bShort));
}

TFVDRecordKeyRef::TFVDRecordKeyRef(const std::vector<TFVDIndexKeyColumn>& columns,
                                   const TFVDKeyValueComparer& comparer)
    : FComparer(comparer) {
    FReferenceSize = 6;
    // Parts are packed back to back: each offset is the sum of the sizes of the parts before it,
    // and the final sums become the key sizes.
    uint32_t shortOffset = 0, fullOffset = 0;
    for (const auto& col : columns) {
        if (col.DataType >= kFirstBlobType && col.DataType <= kLastBlobType)
            throw EFVDException(native::CannotIndexBLOBField, col.FieldName);
        TFVDKeyPart part;
        part.OffsetInShortKeyBuffer = uint16_t(shortOffset);
        part.OffsetInFullKeyBuffer = uint16_t(fullOffset);
        part.OffsetInRecordBuffer = col.OffsetInRecordBuffer;
        part.FieldNo = col.FieldNo;
        // Each part starts with one leading byte before the value bytes; BuildKey sets it to 1 for
        // a null.
        part.FullSize = uint16_t(col.MemoryDataSize + 1);
        // A non-negative MaxIndexedSize below the field size cuts the short part: MemoryDataSize
        // 100 and MaxIndexedSize 20 give ShortSize 23 (1 leading, 20 value, 2 added bytes) and
        // FullSize 101. A negative MaxIndexedSize keeps the whole value.
        if (col.MaxIndexedSize >= 0 && col.MaxIndexedSize < col.MemoryDataSize) {
            part.ShortSize = uint16_t(col.MaxIndexedSize + 3);
            part.AddedSize = 2;
        } else {
            part.ShortSize = uint16_t(col.MemoryDataSize + 1);
            part.AddedSize = 0;
        }
        part.DataType = col.DataType;
        part.Descending = col.Descending;
        part.CaseInsensitive = col.CaseInsensitive;
        shortOffset += part.ShortSize;
        fullOffset += part.FullSize;
        Parts.push_back(part);
    }
    FShortKeySize = uint16_t(shortOffset);
    FFullKeySize = uint16_t(fullOffset);
    FCompareFieldCount = int(Parts.size());
}

// Zero, a negative count, or one at least the part count means all parts; with 3 parts, 2 gives 2
// and 5 gives 3.
int TFVDRecordKeyRef::PartCount(int fieldCount) const {
    int n = int(Parts.size());
    return fieldCount > 0 && fieldCount < n ? fieldCount : n;
}

int TFVDRecordKeyRef::CompareShortKeys(const uint8_t* a, const uint8_t* b, int fieldCount) const {
    for (int i = 0, n = PartCount(fieldCount); i < n; ++i) {
        const auto& p = Parts[i];
        int c = CompareKeyPart(FComparer, p, a + p.OffsetInShortKeyBuffer, b + p.OffsetInShortKeyBuffer, false);
        if (c != 0) return c;
    }
    return 0;
}

int TFVDRecordKeyRef::CompareFullKeys(const uint8_t* a, const uint8_t* b, int fieldCount) const {
    for (int i = 0, n = PartCount(fieldCount); i < n; ++i) {
        const auto& p = Parts[i];
        int c = CompareKeyPart(FComparer, p, a + p.OffsetInFullKeyBuffer, b + p.OffsetInFullKeyBuffer, true);
        if (c != 0) return c;
    }
    return 0;
}

int TFVDRecordKeyRef::CompareKeys(const uint8_t* aShort, const uint8_t* aFull, const uint8_t* bShort,
                                  const TFVDFullKeyGetter& bFull, int fieldCount) const {
    // The getter is called at most once per comparison, on the first tie of a truncated part, and
    // its key is reused for later parts.
    const uint8_t* bFullKey = nullptr;
    bool bFullAsked = false;
    for (int i = 0, n = PartCount(fieldCount); i < n; ++i) {
        const auto& p = Parts[i];
        int c = CompareKeyPart(FComparer, p, aShort + p.OffsetInShortKeyBuffer, bShort + p.OffsetInShortKeyBuffer,
                               false);
        if (c != 0) return c;
        // A part that is not truncated is settled by its short value; without aFull there is
        // nothing to settle a tie with, so equal prefixes count as equal.
        if (!p.IsTruncated() || !aFull) continue;
        if (!bFullAsked) {
            bFullAsked = true;
            if (bFull) bFullKey = bFull();
            // No getter, or a getter yielding null, leaves the tie open; kUndecided differs from
            // -1, 0 and 1 so the caller can tell.
            if (!bFullKey) return kUndecided;
        }
        c = CompareKeyPart(FComparer, p, aFull + p.OffsetInFullKeyBuffer, bFullKey + p.OffsetInFullKeyBuffer, true);
        if (c != 0) return c;
    }
    return 0;
}

int TFVDRecordKeyRef::CompareReferences(const uint8_t* a, const uint8_t* b) const {
    // Orders by the signed int32 at offset 0, then by the unsigned 16-bit value at offset 4; for
    // example, (5, 9) against (5, 2) gives 1.
    int c = Sign(LoadInt32(a), LoadInt32(b));
    return c != 0 ? c : Sign(LoadUInt16(a + 4), LoadUInt16(b + 4));
}

bool TFVDRecordKeyRef::HasTruncatedParts() const {
    return std::any_of(Parts.begin(), Parts.end(), [](const TFVDKeyPart& p) { return p.IsTruncated(); });
}

void TFVDRecordKeyRef::BuildKey(const std::vector<TFVDKeyValue>& values, uint8_t* key, bool full) const {
    // Zeroing first leaves the leading byte of a non-null part at 0 and pads a shorter value with
    // zeros.
    std::memset(key, 0, full ? FFullKeySize : FShortKeySize);
    for (size_t i = 0; i < Parts.size(); ++i) {
        const auto& p = Parts[i];
        uint8_t* dst = key + (full ? p.OffsetInFullKeyBuffer : p.OffsetInShortKeyBuffer);
        // Missing trailing values are written as nulls, so fewer values than parts is accepted.
        const TFVDKeyValue* v = i < values.size() ? &values[i] : nullptr;
        if (!v || v->IsNull || !v->Data) {
            dst[0] = 1;
            continue;
        }
        // Room excludes the leading byte and, in a short key, the added bytes; a longer value is
        // cut to room.
        size_t room = full ? size_t(p.FullSize - 1) : size_t(p.ShortSize - p.AddedSize - 1);
        std::memcpy(dst + 1, v->Data, std::min(room, v->Size));
    }
}

void TFVDRecordKeyRef::BuildShortKey(const std::vector<TFVDKeyValue>& values, uint8_t* shortKey) const {
    BuildKey(values, shortKey, false);
}

void TFVDRecordKeyRef::BuildFullKey(const std::vector<TFVDKeyValue>& values, uint8_t* fullKey) const {
    BuildKey(values, fullKey, true);
}

std::vector<TFVDKeyValue> TFVDRecordKeyRef::ValuesOfRecord(const uint8_t* memoryRecord) const {
    std::vector<TFVDKeyValue> values;
    values.reserve(Parts.size());
    for (const auto& p : Parts) {
        TFVDKeyValue v;
        // A null field keeps the default value, which BuildKey writes as a null part.
        if (!RecordLayout::IsNull(memoryRecord, p.FieldNo)) {
            v.Data = memoryRecord + p.OffsetInRecordBuffer;
            // Size is the whole field, so a short key then keeps only its truncated prefix.
            v.Size = size_t(p.FullSize - 1);
            v.IsNull = false;
        }
        values.push_back(v);
    }
    return values;
}

void TFVDRecordKeyRef::BuildShortKeyFromRecord(const uint8_t* memoryRecord, uint8_t* shortKey) const {
    BuildKey(ValuesOfRecord(memoryRecord), shortKey, false);
}

void TFVDRecordKeyRef::BuildFullKeyFromRecord(const uint8_t* memoryRecord, uint8_t* fullKey) const {
    BuildKey(ValuesOfRecord(memoryRecord), fullKey, true);
}

}  // namespace fvd
