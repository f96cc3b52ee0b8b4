/*
 * Builds a table's record layout by placing the fields one after another behind the null bitmap,
 * and copies records between memory and disk form field by field.
 */
#include "engine/storage/records/RecordLayout.h"

#include <cstring>

#include "engine/storage/base/FVDException.h"

namespace fvd {

RecordLayout::RecordLayout(const std::vector<FieldDecl>& Fields) {
    if (Fields.empty()) throw EFVDException(native::CreateTableNoFields_20142);
    // One bit per field, rounded up to whole bytes; for example, 9 fields need 2 bytes.
    FNullBitmapSize = (int32_t(Fields.size()) + 7) / 8;
    int32_t disk = FNullBitmapSize, memory = FNullBitmapSize;
    for (const FieldDecl& d : Fields) {
        RecordField f;
        f.Type = d.Type;
        f.FieldSize = d.FieldSize;
        f.DiskDataSize = fvd::DiskDataSize(d.Type, d.FieldSize);
        f.MemoryDataSize = fvd::MemoryDataSize(d.Type, d.FieldSize);
        f.DiskOffset = disk;
        f.MemoryOffset = memory;
        disk += f.DiskDataSize;
        memory += f.MemoryDataSize;
        FFields.push_back(f);
    }
    FDiskRecordBufferSize = disk;
    FMemoryRecordBufferSize = memory;
}

void RecordLayout::MemoryToDisk(const uint8_t* Memory, uint8_t* disk) const {
    std::memset(disk, 0, size_t(FDiskRecordBufferSize));
    std::memcpy(disk, Memory, size_t(FNullBitmapSize));
    for (const RecordField& f : FFields)
        std::memcpy(disk + f.DiskOffset, Memory + f.MemoryOffset, size_t(f.DiskDataSize));
}

void RecordLayout::DiskToMemory(const uint8_t* disk, uint8_t* Memory) const {
    std::memset(Memory, 0, size_t(FMemoryRecordBufferSize));
    std::memcpy(Memory, disk, size_t(FNullBitmapSize));
    for (const RecordField& f : FFields)
        std::memcpy(Memory + f.MemoryOffset, disk + f.DiskOffset, size_t(f.DiskDataSize));
}

}  // namespace fvd
