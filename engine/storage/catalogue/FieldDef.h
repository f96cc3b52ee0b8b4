// Field definitions as the table metadata stores them: name, object identifier, base and
// advanced type, declared size, the BLOB settings (base types 18 to 20 only), the auto-
// increment parameters and the default value. Loading computes each field's disk and
// memory sizes and offsets; an unknown type raises "Unsupported data type '%s'".
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/storage/records/AdvancedFieldTypes.h"
#include "engine/storage/records/FieldTypes.h"
#include "engine/storage/catalogue/TableMetaStream.h"

namespace fvd {

// The base type an advanced type is stored as (30007 for an unknown one).
TFVDBaseFieldType StoredBaseTypeOf(TFVDAdvancedFieldType type);
// The first advanced type stored as `type` (30008 for an unknown one).
TFVDAdvancedFieldType AdvancedTypeOf(TFVDBaseFieldType type);
inline bool IsAutoIncType(TFVDAdvancedFieldType type) { return type >= aftAutoInc && type <= aftAutoIncCardinal; }

// A serialised value: base type, null flag, and when not null its bytes in the record
// encoding (strings with their terminating zero).
struct TFVDStoredValue {
    uint8_t DataType = 0;
    bool IsNull = true;
    std::vector<uint8_t> Data;

    void Write(TableMetaWriter& w) const;
    static TFVDStoredValue Read(TableMetaReader& r);
    bool operator==(const TFVDStoredValue&) const = default;
};

struct TFVDFieldDef {
    std::string Name;
    int32_t ObjectID = 0;
    TFVDBaseFieldType BaseFieldType = bftUnknown;
    TFVDAdvancedFieldType AdvancedFieldType = aftUnknown;
    int32_t FieldSize = 0;
    uint8_t BLOBCompressionAlgorithm = 0;
    uint8_t BLOBCompressionMode = 0;
    int32_t BLOBBlockSize = 102400;
    int64_t AutoincIncrement = 1;
    int64_t AutoincInitialValue = 0;
    int64_t AutoincMinValue = 0;
    int64_t AutoincMaxValue = std::numeric_limits<int64_t>::max();
    bool AutoincCycled = false;
    TFVDStoredValue DefaultValue;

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
