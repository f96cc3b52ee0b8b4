// Order of the values inside index keys. A key is the concatenation of its parts; each
// part is a null marker byte (1 = null, 0 = value) followed by the value bytes of the
// field's memory encoding, zero-padded. Two nulls are equal and sort before any value; a
// descending part inverts its result (nulls then sort last). How two values of a part's
// type compare is the job of a TFVDKeyValueComparer: a plain binary one lives here, the
// value layer supplies a collating one through the same interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fvd {

// One column of an index key. Offsets and sizes are in bytes; sizes include the null marker.
struct TFVDKeyPart {
    uint16_t OffsetInShortKeyBuffer = 0;
    uint16_t OffsetInFullKeyBuffer = 0;
    uint32_t OffsetInRecordBuffer = 0;  // the field's memory offset
    int32_t FieldNo = 0;
    uint16_t ShortSize = 0;   // marker + stored value bytes + AddedSize
    uint16_t FullSize = 0;    // marker + whole value
    uint16_t AddedSize = 0;   // 2 on a truncated part, else 0
    uint8_t DataType = 0;     // base field type number (bftVarchar = 3, bftSignedInt32 = 7, ...)
    bool Descending = false;
    bool CaseInsensitive = false;

    bool IsTruncated() const { return AddedSize != 0; }
    // Bytes after the null marker in a short or a full key.
    uint16_t ValueSize(bool full) const { return uint16_t((full ? FullSize : ShortSize) - 1); }
};

// Compares two non-null values of one part. Both point at `size` bytes of the part's value
// area (a string ends at its first zero byte or at `size`). Returns <0, 0 or >0 in
// ascending order; the caller applies Descending. Unknown types raise code 30047.
class TFVDKeyValueComparer {
public:
    virtual ~TFVDKeyValueComparer() = default;
    virtual int CompareValues(const TFVDKeyPart& part, const uint8_t* a, const uint8_t* b, size_t size) const = 0;
};

// Numbers by value and signedness, dates and times as int32, 8-bit text as Windows-1252
// bytes (case-insensitive parts fold the Windows-1252 letters), wide text by UTF-16 units.
class TFVDBinaryKeyComparer : public TFVDKeyValueComparer {
public:
    int CompareValues(const TFVDKeyPart& part, const uint8_t* a, const uint8_t* b, size_t size) const override;
    // The comparer used when an index is given none.
    static const TFVDBinaryKeyComparer& Instance();
};

// Compares one part of two keys (each pointer at the part's null marker), nulls and
// Descending included. `full` says which layout (short or full key) the bytes follow.
int CompareKeyPart(const TFVDKeyValueComparer& comparer, const TFVDKeyPart& part, const uint8_t* a,
                   const uint8_t* b, bool full);

// "bftVarchar", "bftBlob", ... or the number for a type without a name.
std::string BaseFieldTypeName(int dataType);

// Windows-1252 lower case of one byte (letters only; other bytes unchanged).
uint8_t Cp1252ToLower(uint8_t c);

}  // namespace fvd
