// The layout of a table's records: a null-flag bitmap (bit set = null, field i at bit
// i mod 8 of byte i div 8) followed by the fields' values packed in definition order, with
// one offset per field in the memory record and one in the disk record (they differ only
// by BLOB references: 10 bytes in memory, 6 on disk). Converts between the two forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/records/FieldTypes.h"

namespace fvd {

struct RecordField {
    TFVDBaseFieldType Type = bftUnknown;
    int32_t FieldSize = 0;      // declared size N (strings, bytes)
    int32_t DiskOffset = 0;     // FDiskOffset
    int32_t MemoryOffset = 0;   // FMemoryOffset
    int32_t DiskDataSize = 0;   // FDiskDataSize
    int32_t MemoryDataSize = 0; // FMemoryDataSize
};

class RecordLayout {
public:
    struct FieldDecl {
        TFVDBaseFieldType Type;
        int32_t FieldSize = 0;
    };

    // Raises "Error creating table - no fields were specified" (20142) for no fields and
    // "Unknown DataType" (30050) for a type outside 1..24.
    explicit RecordLayout(const std::vector<FieldDecl>& Fields);

    int32_t FieldCount() const { return int32_t(FFields.size()); }
    const RecordField& Field(int32_t i) const { return FFields[size_t(i)]; }
    int32_t NullBitmapSize() const { return FNullBitmapSize; }
    int32_t DiskRecordSize() const { return FDiskRecordBufferSize; }
    int32_t MemoryRecordSize() const { return FMemoryRecordBufferSize; }

    // Zero-fills the target, copies the bitmap and DiskDataSize bytes of every field.
    void MemoryToDisk(const uint8_t* Memory, uint8_t* disk) const;
    void DiskToMemory(const uint8_t* disk, uint8_t* Memory) const;

    static bool IsNull(const uint8_t* Record, int32_t FieldNo) { return (Record[FieldNo / 8] >> (FieldNo % 8)) & 1; }
    static void SetNull(uint8_t* Record, int32_t FieldNo, bool Null) {
        uint8_t mask = uint8_t(1u << (FieldNo % 8));
        Record[FieldNo / 8] = Null ? uint8_t(Record[FieldNo / 8] | mask) : uint8_t(Record[FieldNo / 8] & ~mask);
    }

private:
    std::vector<RecordField> FFields;
    int32_t FNullBitmapSize = 0;
    int32_t FDiskRecordBufferSize = 0;
    int32_t FMemoryRecordBufferSize = 0;
};

}  // namespace fvd
