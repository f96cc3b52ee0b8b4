// Key references: what a B-tree's entries hold and how they are ordered. A page key is a
// page number (int32) with a 16-bit counter as reference; a record key is one part per
// index column with the record's 6-byte identifier as reference. Only short keys are
// stored in pages; a truncated part whose short values tie is settled on full keys when
// the caller has them. Entries with equal keys are ordered by their references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/btree/KeyCompare.h"

namespace fvd {

// Gives the full key of an entry on demand (read from its record); null when unknown.
// A plain function and context rather than std::function: it is built for every key
// comparison of a search and must not allocate.
class TFVDFullKeyGetter {
public:
    TFVDFullKeyGetter() = default;
    template <typename F>
    explicit TFVDFullKeyGetter(F& f)
        : FContext(&f), FCall([](void* c) -> const uint8_t* { return (*static_cast<F*>(c))(); }) {}
    explicit operator bool() const { return FCall != nullptr; }
    const uint8_t* operator()() const { return FCall(FContext); }

private:
    void* FContext = nullptr;
    const uint8_t* (*FCall)(void*) = nullptr;
};

class TFVDBTreeKeyRef {
public:
    uint16_t FShortKeySize = 0;
    uint16_t FFullKeySize = 0;
    uint16_t FReferenceSize = 0;
    bool FKeyIsReference = false;
    int FCompareFieldCount = 0;  // parts compared by default, 0 = all
    std::vector<TFVDKeyPart> Parts;

    virtual ~TFVDBTreeKeyRef() = default;

    // Short keys part by part (fieldCount parts, 0 = all); truncated parts compare on
    // their stored prefix only.
    virtual int CompareShortKeys(const uint8_t* a, const uint8_t* b, int fieldCount = 0) const = 0;
    virtual int CompareFullKeys(const uint8_t* a, const uint8_t* b, int fieldCount = 0) const = 0;

    // Compares key a (short, and full when aFull is set) with a stored short key b. A
    // truncated part whose short values are equal is decided on the full values when aFull
    // is set and bFull yields b's full key. Returns kUndecided instead when bFull is empty
    // and such a tie is met, so that a node can ask a leaf entry.
    virtual int CompareKeys(const uint8_t* aShort, const uint8_t* aFull, const uint8_t* bShort,
                            const TFVDFullKeyGetter& bFull, int fieldCount = 0) const;

    // References of entries with equal keys: bytewise by default.
    virtual int CompareReferences(const uint8_t* a, const uint8_t* b) const;

    static constexpr int kUndecided = 2;
};

// Record and BLOB page indexes: the page number as int32, a 16-bit counter per entry.
class TFVDPageKeyRef : public TFVDBTreeKeyRef {
public:
    TFVDPageKeyRef();
    int CompareShortKeys(const uint8_t* a, const uint8_t* b, int fieldCount = 0) const override;
    int CompareFullKeys(const uint8_t* a, const uint8_t* b, int fieldCount = 0) const override;
    int CompareKeys(const uint8_t* aShort, const uint8_t*, const uint8_t* bShort, const TFVDFullKeyGetter&,
                    int fieldCount = 0) const override;
};

// One indexed column resolved against the table's fields (the stored index column names
// its field; this one carries the field's number, type, size and offset).
struct TFVDIndexKeyColumn {
    std::string FieldName;
    int32_t FieldNo = 0;
    uint8_t DataType = 0;          // base field type number
    uint16_t MemoryDataSize = 0;   // the field's value bytes in a memory record
    uint32_t OffsetInRecordBuffer = 0;
    int32_t MaxIndexedSize = 20;   // FMaxIndexedSize
    bool Descending = false;
    bool CaseInsensitive = false;
};

// A column value handed to key building: Data/Size of its memory encoding, or null.
struct TFVDKeyValue {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    bool IsNull = true;
};

// Table indexes: one part per column, the record identifier (TFVDPageItemID) as reference.
class TFVDRecordKeyRef : public TFVDBTreeKeyRef {
public:
    // Raises 20295 for a BLOB column. The comparer must outlive the key reference.
    explicit TFVDRecordKeyRef(const std::vector<TFVDIndexKeyColumn>& columns,
                              const TFVDKeyValueComparer& comparer = TFVDBinaryKeyComparer::Instance());

    int CompareShortKeys(const uint8_t* a, const uint8_t* b, int fieldCount = 0) const override;
    int CompareFullKeys(const uint8_t* a, const uint8_t* b, int fieldCount = 0) const override;
    int CompareKeys(const uint8_t* aShort, const uint8_t* aFull, const uint8_t* bShort,
                    const TFVDFullKeyGetter& bFull, int fieldCount = 0) const override;
    // Page number (signed), then item number.
    int CompareReferences(const uint8_t* a, const uint8_t* b) const override;

    // Writes the short key (FShortKeySize bytes) and the full key (FFullKeySize bytes) of
    // one value per column. Values longer than the part are cut to it.
    void BuildShortKey(const std::vector<TFVDKeyValue>& values, uint8_t* shortKey) const;
    void BuildFullKey(const std::vector<TFVDKeyValue>& values, uint8_t* fullKey) const;
    // The same from a memory record: null flags in its leading bitmap (bit FieldNo), values
    // at each part's OffsetInRecordBuffer.
    void BuildShortKeyFromRecord(const uint8_t* memoryRecord, uint8_t* shortKey) const;
    void BuildFullKeyFromRecord(const uint8_t* memoryRecord, uint8_t* fullKey) const;
    bool HasTruncatedParts() const;

private:
    void BuildKey(const std::vector<TFVDKeyValue>& values, uint8_t* key, bool full) const;
    std::vector<TFVDKeyValue> ValuesOfRecord(const uint8_t* memoryRecord) const;
    int PartCount(int fieldCount) const;
    const TFVDKeyValueComparer& FComparer;
};

}  // namespace fvd
