// Field definitions as the table metadata stores them: name, object identifier, base and
// advanced type, declared size, the BLOB settings (base types 18 to 20 only), the auto-
// increment parameters and the default value. Loading computes each field's disk and
// memory sizes and offsets; an unknown type raises "Unsupported data type '%s'".
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/storage/FieldTypes.h"
#include "engine/storage/TableMetaStream.h"

namespace fvd {

// Declared ("advanced") field types are stored as their number, 1 to 36 (the value layer
// names them: aftChar = 1 ... aftGuid = 36); 12 to 19 are the auto-increment types.
constexpr uint8_t kFirstAdvancedType = 1;
constexpr uint8_t kLastAdvancedType = 36;
constexpr uint8_t kFirstAutoIncType = 12;
constexpr uint8_t kLastAutoIncType = 19;

// The base type a declared type is stored as (30007 for an unknown one).
TFVDBaseFieldType StoredBaseTypeOf(uint8_t advancedType);
// The first declared type stored as `type` (30008 for an unknown one).
uint8_t StoredAdvancedTypeOf(TFVDBaseFieldType type);
inline bool IsAutoIncAdvancedType(uint8_t type) { return type >= kFirstAutoIncType && type <= kLastAutoIncType; }

// A serialised value (the stored form of an engine value): base type, null flag, and when not null its bytes in the record
// encoding (strings with their terminating zero).
struct SerialisedValue {
    uint8_t DataType = 0;
    bool IsNull = true;
    std::vector<uint8_t> Data;

    void Write(TableMetaWriter& w) const;
    static SerialisedValue Read(TableMetaReader& r);
    bool operator==(const SerialisedValue&) const = default;
};

struct TFVDFieldDef {
    std::string Name;
    int32_t ObjectID = 0;
    TFVDBaseFieldType BaseFieldType = bftUnknown;
    uint8_t AdvancedFieldType = 0;
    int32_t FieldSize = 0;
    uint8_t BLOBCompressionAlgorithm = 0;
    uint8_t BLOBCompressionMode = 0;
    int32_t BLOBBlockSize = 102400;
    int64_t AutoincIncrement = 1;
    int64_t AutoincInitialValue = 0;
    int64_t AutoincMinValue = 0;
    int64_t AutoincMaxValue = std::numeric_limits<int64_t>::max();
    bool AutoincCycled = false;
    SerialisedValue DefaultValue;

    // Computed when loaded (RecalcFieldOffsets).
    int32_t DiskOffset = 0;
    int32_t MemoryOffset = 0;
    int32_t DiskDataSize = 0;
    int32_t MemoryDataSize = 0;

    bool IsBlob() const { return IsBlobFieldType(BaseFieldType); }
    void Write(TableMetaWriter& w) const;
    static TFVDFieldDef Read(TableMetaReader& r);
};

// Sizes and offsets of every field after a null bitmap of ceil(F / 8) bytes.
void RecalcFieldOffsets(std::vector<TFVDFieldDef>& fields);
// Index of the field named `name` without regard to case, -1 when none.
int FindFieldDef(const std::vector<TFVDFieldDef>& fields, const std::string& name);

}  // namespace fvd
