// A table's field manager (TFVDBaseFieldManager): the field definitions with their record
// offsets, the auto-increment counters kept in the table's counters file, default values
// and the conversion between memory and disk records. Auto-increment values are computed
// on insert, before the record is stored: a null field gets last + increment (1 when the
// increment is 0), restarting at the minimum past a nonzero maximum when cycled, else
// "Autoinc max value exceeded for field '%s'" (20160); an explicit larger value moves the
// last value up.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/storage/catalogue/FieldDef.h"
#include "engine/storage/catalogue/TableCounters.h"

namespace fvd {

class TFVDBaseFieldManager {
public:
    // Writes the value of an expression default into the field (memory encoding); false
    // leaves the field null. Supplied by the value layer; without it only literal defaults
    // of the field's own type are applied.
    using DefaultEvaluator = std::function<bool(const TFVDFieldDef& Field, uint8_t* destination)>;

    TFVDBaseFieldManager() = default;
    explicit TFVDBaseFieldManager(std::vector<TFVDFieldDef> fieldDefs);

    const std::vector<TFVDFieldDef>& FieldDefs() const { return FFieldDefs; }
    const TFVDFieldDef& FieldDef(int32_t FieldNo) const;
    int32_t FieldCount() const { return int32_t(FFieldDefs.size()); }
    int32_t MemoryRecordSize() const;
    int32_t DiskRecordSize() const;

    void RecalcFieldOffsets() { fvd::RecalcFieldOffsets(FFieldDefs); }
    // Every auto-increment field's last value back to its initial value.
    void InitLastAutoIncValues();
    // The counters file's auto-increment part; a field count that differs is refused (20164).
    void LoadMostUpdated(const TFVDTableCounters& counters);
    void SaveMostUpdated(TFVDTableCounters& counters) const;

    // On a fresh record buffer, before the caller sets values.
    void ApplyDefaultValuesToRecordBuffer(uint8_t* RecordBuffer, const DefaultEvaluator& evaluate = {}) const;
    void ApplyAutoincsToRecordBuffer(uint8_t* RecordBuffer);
    int64_t GetNextAutoinc(int32_t FieldNo);
    int64_t GetLastAutoinc(int32_t FieldNo) const { return FLastAutoIncValues.at(size_t(FieldNo)); }
    void UpdateLastAutoinc(int32_t FieldNo, int64_t Value);
    // The last value this manager generated for the field (no value generated yet: 30012).
    int64_t LastAutoincValue(int32_t FieldNo) const;

    void DiskRecordBufferToMemRecordBuffer(const uint8_t* disk, uint8_t* Memory) const;
    void MemRecordBufferToDiskRecordBuffer(const uint8_t* Memory, uint8_t* disk) const;

    // An integer field's value as int64 (signed or unsigned by its type).
    static int64_t ReadInteger(const TFVDFieldDef& Field, const uint8_t* RecordBuffer);
    static void WriteInteger(const TFVDFieldDef& Field, uint8_t* RecordBuffer, int64_t Value);

private:
    std::vector<TFVDFieldDef> FFieldDefs;
    std::vector<int64_t> FLastAutoIncValues;
    std::vector<int64_t> FGeneratedAutoIncValues;
    std::vector<bool> FHasGenerated;
};

}  // namespace fvd
