/*
 * Holds a table's field definitions and per-field autoincrement counters. It gives record sizes
 * from where the last field ends, and converts record buffers between memory and disk layouts.
 * FLastAutoIncValues is the persistent counter that SaveMostUpdated and LoadMostUpdated move to
 * and from the table counters. FGeneratedAutoIncValues and FHasGenerated record only values this
 * object has generated, and those back LastAutoincValue. The two Apply methods write defaults and
 * autoincrement values into a memory buffer, and the conversion methods copy the null bitmap and
 * each field's disk bytes.
 */
#include "engine/storage/tables/BaseFieldManager.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"
#include "engine/storage/records/RecordLayout.h"

namespace fvd {

TFVDBaseFieldManager::TFVDBaseFieldManager(std::vector<TFVDFieldDef> fieldDefs) : FFieldDefs(std::move(fieldDefs)) {
    // MemoryRecordSize and DiskRecordSize read the offsets of the last field, so offsets must be
    // set before anything asks for a size.
    RecalcFieldOffsets();
    InitLastAutoIncValues();
}

const TFVDFieldDef& TFVDBaseFieldManager::FieldDef(int32_t FieldNo) const {
    if (FieldNo < 0 || FieldNo >= FieldCount()) throw EFVDException(native::FieldNotFound_30402, FieldNo);
    return FFieldDefs[size_t(FieldNo)];
}

int32_t TFVDBaseFieldManager::MemoryRecordSize() const {
    if (FFieldDefs.empty()) return 0;
    // The record ends where the last field ends, which relies on offsets increasing with field
    // number.
    return FFieldDefs.back().MemoryOffset + FFieldDefs.back().MemoryDataSize;
}

int32_t TFVDBaseFieldManager::DiskRecordSize() const {
    if (FFieldDefs.empty()) return 0;
    return FFieldDefs.back().DiskOffset + FFieldDefs.back().DiskDataSize;
}

void TFVDBaseFieldManager::InitLastAutoIncValues() {
    FLastAutoIncValues.assign(FFieldDefs.size(), 0);
    for (size_t i = 0; i < FFieldDefs.size(); ++i)
        if (IsAutoIncType(FFieldDefs[i].AdvancedFieldType)) FLastAutoIncValues[i] = FFieldDefs[i].AutoincInitialValue;
    FGeneratedAutoIncValues.assign(FFieldDefs.size(), 0);
    FHasGenerated.assign(FFieldDefs.size(), false);
}

void TFVDBaseFieldManager::LoadMostUpdated(const TFVDTableCounters& counters) {
    // A counter list whose length differs from the field count is rejected. Otherwise the whole
    // list is taken as it is.
    if (counters.LastAutoIncValues.size() != FFieldDefs.size()) throw EFVDException(native::InvalidTableHeaderData);
    FLastAutoIncValues = counters.LastAutoIncValues;
}

void TFVDBaseFieldManager::SaveMostUpdated(TFVDTableCounters& counters) const {
    counters.LastAutoIncValues.assign(FFieldDefs.size(), 0);
    for (size_t i = 0; i < FFieldDefs.size(); ++i)
        if (IsAutoIncType(FFieldDefs[i].AdvancedFieldType)) counters.LastAutoIncValues[i] = FLastAutoIncValues[i];
}

int64_t TFVDBaseFieldManager::ReadInteger(const TFVDFieldDef& Field, const uint8_t* RecordBuffer) {
    const uint8_t* p = RecordBuffer + Field.MemoryOffset;
    switch (Field.BaseFieldType) {
        case bftSignedInt8:
            // Each width is widened into int64, sign-extended for signed types and zero-extended
            // for unsigned ones. Any other base type raises 30008.
            return GetLE<int8_t>(p);
        case bftSignedInt16:
            return GetLE<int16_t>(p);
        case bftSignedInt32:
            return GetLE<int32_t>(p);
        case bftSignedInt64:
            return GetLE<int64_t>(p);
        case bftUnsignedInt8:
            return GetLE<uint8_t>(p);
        case bftUnsignedInt16:
            return GetLE<uint16_t>(p);
        case bftUnsignedInt32:
            return GetLE<uint32_t>(p);
        default:
            throw EFVDException(native::UnsupportedDataType_30008, std::to_string(int(Field.BaseFieldType)));
    }
}

void TFVDBaseFieldManager::WriteInteger(const TFVDFieldDef& Field, uint8_t* RecordBuffer, int64_t Value) {
    // The value's low-order bytes, as many as the field holds.
    uint8_t raw[8];
    // The value is stored little-endian, so the first bytes copied are the low-order ones. For
    // example, 70000 (0x11170) written to a 2-byte field stores 0x1170, which is 4464.
    PutLE<int64_t>(raw, Value);
    std::memcpy(RecordBuffer + Field.MemoryOffset, raw, size_t(std::min(Field.MemoryDataSize, 8)));
}

int64_t TFVDBaseFieldManager::GetNextAutoinc(int32_t FieldNo) {
    const TFVDFieldDef& f = FieldDef(FieldNo);
    // An increment of 0 is treated as 1.
    int64_t step = f.AutoincIncrement == 0 ? 1 : f.AutoincIncrement;
    int64_t last = FLastAutoIncValues[size_t(FieldNo)];
    int64_t next = 0;
    bool overflow = __builtin_add_overflow(last, step, &next);
    // A maximum of 0 means there is no upper limit. With last = 9, step 1 and max 10, the value 10
    // is returned. The next call computes 11, which either wraps to AutoincMinValue or raises the
    // error.
    if (overflow || (f.AutoincMaxValue != 0 && next > f.AutoincMaxValue)) {
        if (!f.AutoincCycled) throw EFVDException(native::AutoincMaxValueExceeded, f.Name);
        next = f.AutoincMinValue;
    }
    FLastAutoIncValues[size_t(FieldNo)] = next;
    FGeneratedAutoIncValues[size_t(FieldNo)] = next;
    FHasGenerated[size_t(FieldNo)] = true;
    return next;
}

void TFVDBaseFieldManager::UpdateLastAutoinc(int32_t FieldNo, int64_t Value) {
    // This call is only the range check, raising 30402 for an unknown field number.
    FieldDef(FieldNo);
    // The counter only moves up, so an explicit value below it leaves it unchanged.
    // Generated-value state is not touched.
    if (Value > FLastAutoIncValues[size_t(FieldNo)]) FLastAutoIncValues[size_t(FieldNo)] = Value;
}

int64_t TFVDBaseFieldManager::LastAutoincValue(int32_t FieldNo) const {
    const TFVDFieldDef& f = FieldDef(FieldNo);
    // Only values generated here count. Explicit values never make this available.
    if (!FHasGenerated[size_t(FieldNo)]) throw EFVDException(native::NoSequenceLastValue, f.Name);
    return FGeneratedAutoIncValues[size_t(FieldNo)];
}

void TFVDBaseFieldManager::ApplyAutoincsToRecordBuffer(uint8_t* RecordBuffer) {
    for (int32_t i = 0; i < FieldCount(); ++i) {
        const TFVDFieldDef& f = FFieldDefs[size_t(i)];
        if (!IsAutoIncType(f.AdvancedFieldType)) continue;
        // A null autoincrement field gets the next value and is marked set. An explicit value only
        // raises the counter.
        if (RecordLayout::IsNull(RecordBuffer, i)) {
            WriteInteger(f, RecordBuffer, GetNextAutoinc(i));
            RecordLayout::SetNull(RecordBuffer, i, false);
        } else {
            UpdateLastAutoinc(i, ReadInteger(f, RecordBuffer));
        }
    }
}

void TFVDBaseFieldManager::ApplyDefaultValuesToRecordBuffer(uint8_t* RecordBuffer,
                                                            const DefaultEvaluator& evaluate) const {
    for (int32_t i = 0; i < FieldCount(); ++i) {
        const TFVDFieldDef& f = FFieldDefs[size_t(i)];
        // BLOBs and fields without a default are skipped. The field's current null state is not
        // checked.
        if (f.IsBlob() || f.DefaultValue.IsNull) continue;
        uint8_t* dest = RecordBuffer + f.MemoryOffset;
        bool applied = false;
        if (evaluate) {
            applied = evaluate(f, dest);
        } else if (f.DefaultValue.DataType == uint8_t(f.BaseFieldType)) {
            std::memset(dest, 0, size_t(f.MemoryDataSize));
            std::memcpy(dest, f.DefaultValue.Data.data(),
                        std::min(f.DefaultValue.Data.size(), size_t(f.MemoryDataSize)));
            applied = true;
        }
        // The field is marked set only when a default was actually written.
        if (applied) RecordLayout::SetNull(RecordBuffer, i, false);
    }
}

void TFVDBaseFieldManager::MemRecordBufferToDiskRecordBuffer(const uint8_t* Memory, uint8_t* disk) const {
    std::memset(disk, 0, size_t(DiskRecordSize()));
    // Both layouts begin with the null bitmap of ceil(fields / 8) bytes, so it is copied as it is.
    std::memcpy(disk, Memory, (FFieldDefs.size() + 7) / 8);
    // Only DiskDataSize bytes of each field are copied. For a BLOB that is the first 6 of its 10
    // memory bytes.
    for (const auto& f : FFieldDefs) std::memcpy(disk + f.DiskOffset, Memory + f.MemoryOffset, size_t(f.DiskDataSize));
}

void TFVDBaseFieldManager::DiskRecordBufferToMemRecordBuffer(const uint8_t* disk, uint8_t* Memory) const {
    // Zeroing first leaves the memory-only bytes as 0, such as the last 4 bytes of a BLOB
    // reference.
    std::memset(Memory, 0, size_t(MemoryRecordSize()));
    std::memcpy(Memory, disk, (FFieldDefs.size() + 7) / 8);
    for (const auto& f : FFieldDefs) std::memcpy(Memory + f.MemoryOffset, disk + f.DiskOffset, size_t(f.DiskDataSize));
}

}  // namespace fvd
