/*
 * Maps advanced field types to the base types used on disk, and back again. It serializes field
 * definitions and their default values into the table metadata stream. Read takes the fields in
 * the same order that Write puts them; the three BLOB settings are present only for BLOB fields.
 * Field offsets are laid out in order after a null bitmap, and fields are found by case-folded
 * name.
 */
#include "engine/storage/catalogue/FieldDef.h"

#include "engine/storage/base/FVDException.h"
#include "engine/storage/btree/KeyCompare.h"
#include "engine/storage/catalogue/TableListFile.h"

namespace fvd {

namespace {

// Passed to every reader call, so any short or bad read of a field definition reports this code.
constexpr int kFieldReadCode = 10164;
// The same, for reads of a stored value.
constexpr int kValueReadCode = 30303;

// Indexed by advanced type; several advanced types share one base type.
const TFVDBaseFieldType kBaseOfAdvanced[] = {
    bftUnknown,       bftChar,          bftVarchar,     bftWideChar,     bftWideVarchar,   bftSignedInt8,
    bftSignedInt16,   bftSignedInt32,   bftSignedInt64, bftUnsignedInt8, bftUnsignedInt16, bftUnsignedInt32,
    bftSignedInt32,   bftSignedInt8,    bftSignedInt16, bftSignedInt32,  bftSignedInt64,   bftUnsignedInt8,
    bftUnsignedInt16, bftUnsignedInt32, bftSingle,      bftDouble,       bftExtended,      bftLogical,
    bftCurrency,      bftDate,          bftTime,        bftDateTime,     bftDateTime,      bftBytes,
    bftVarBytes,      bftBlob,          bftBlob,        bftClob,         bftClob,          bftWideClob,
    bftChar,
};

}  // namespace

TFVDBaseFieldType StoredBaseTypeOf(TFVDAdvancedFieldType type) {
    // Values outside aftChar..aftGuid are refused before the array is indexed, so the table is
    // never read out of range.
    if (type < aftChar || type > aftGuid)
        throw EFVDException(native::UnsupportedDataType_30007, std::to_string(int(type)));
    return kBaseOfAdvanced[type];
}

TFVDAdvancedFieldType AdvancedTypeOf(TFVDBaseFieldType type) {
    // A linear search from aftChar, so a base type shared by several advanced types maps back to
    // the lowest-numbered one.
    for (int a = aftChar; a <= aftGuid; ++a)
        if (kBaseOfAdvanced[a] == type) return TFVDAdvancedFieldType(a);
    throw EFVDException(native::UnsupportedDataType_30008, BaseFieldTypeName(type));
}

void TFVDStoredValue::Write(TableMetaWriter& w) const {
    w.Put<uint8_t>(DataType);
    w.PutBool(IsNull);
    // A null value stops after the flag; Read returns at the same point, so neither a size nor
    // data follows.
    if (IsNull) return;
    w.Put<int32_t>(int32_t(Data.size()));
    w.PutBytes(Data);
}

TFVDStoredValue TFVDStoredValue::Read(TableMetaReader& r) {
    TFVDStoredValue v;
    v.DataType = r.Get<uint8_t>(kValueReadCode);
    v.IsNull = r.GetBool(kValueReadCode);
    if (v.IsNull) return v;
    int32_t size = r.Get<int32_t>(kValueReadCode);
    // With 5 bytes remaining, a size of -1 becomes 6, one more than remains, so GetBytes fails
    // with kValueReadCode.
    if (size < 0) size = int32_t(r.Remaining()) + 1;  // a negative size reads as a short stream
    v.Data = r.GetBytes(size_t(size), kValueReadCode);
    return v;
}

void TFVDFieldDef::Write(TableMetaWriter& w) const {
    w.PutShortString(Name);
    w.Put<int32_t>(ObjectID);
    w.Put<uint8_t>(uint8_t(BaseFieldType));
    w.Put<uint8_t>(AdvancedFieldType);
    w.Put<int32_t>(FieldSize);
    // Read tests IsBlob at the same place, after the type fields are read, so both sides agree on
    // whether these three values are present.
    if (IsBlob()) {
        w.Put<uint8_t>(BLOBCompressionAlgorithm);
        w.Put<uint8_t>(BLOBCompressionMode);
        w.Put<int32_t>(BLOBBlockSize);
    }
    w.Put<int64_t>(AutoincIncrement);
    w.Put<int64_t>(AutoincInitialValue);
    w.Put<int64_t>(AutoincMinValue);
    w.Put<int64_t>(AutoincMaxValue);
    w.PutBool(AutoincCycled);
    DefaultValue.Write(w);
}

TFVDFieldDef TFVDFieldDef::Read(TableMetaReader& r) {
    TFVDFieldDef f;
    f.Name = r.GetShortString(kFieldReadCode);
    f.ObjectID = r.Get<int32_t>(kFieldReadCode);
    f.BaseFieldType = TFVDBaseFieldType(r.Get<uint8_t>(kFieldReadCode));
    f.AdvancedFieldType = TFVDAdvancedFieldType(r.Get<uint8_t>(kFieldReadCode));
    f.FieldSize = r.Get<int32_t>(kFieldReadCode);
    // Checked right after the fixed fields are read, before anything that depends on the type is
    // read.
    if (f.BaseFieldType < bftChar || f.BaseFieldType > bftVarBytes)
        throw EFVDException(native::UnsupportedDataType_30008, BaseFieldTypeName(f.BaseFieldType));
    // The result is discarded; the call is made only for the exception it throws.
    StoredBaseTypeOf(f.AdvancedFieldType);  // refuses an unknown advanced type
    if (f.IsBlob()) {
        f.BLOBCompressionAlgorithm = r.Get<uint8_t>(kFieldReadCode);
        f.BLOBCompressionMode = r.Get<uint8_t>(kFieldReadCode);
        f.BLOBBlockSize = r.Get<int32_t>(kFieldReadCode);
    }
    f.AutoincIncrement = r.Get<int64_t>(kFieldReadCode);
    f.AutoincInitialValue = r.Get<int64_t>(kFieldReadCode);
    f.AutoincMinValue = r.Get<int64_t>(kFieldReadCode);
    f.AutoincMaxValue = r.Get<int64_t>(kFieldReadCode);
    f.AutoincCycled = r.GetBool(kFieldReadCode);
    f.DefaultValue = TFVDStoredValue::Read(r);
    return f;
}

void RecalcFieldOffsets(std::vector<TFVDFieldDef>& fields) {
    // The null bitmap holds one bit per field, rounded up to whole bytes: 9 fields give 2 bytes.
    // Both layouts start after it.
    int32_t disk = int32_t((fields.size() + 7) / 8);
    int32_t memory = disk;
    for (auto& f : fields) {
        // A negative size is refused before the sizes are computed from it.
        if (f.FieldSize < 0) throw EFVDException(native::UnsupportedDataType_30008, BaseFieldTypeName(f.BaseFieldType));
        f.DiskDataSize = DiskDataSize(f.BaseFieldType, f.FieldSize);
        f.MemoryDataSize = MemoryDataSize(f.BaseFieldType, f.FieldSize);
        f.DiskOffset = disk;
        f.MemoryOffset = memory;
        // Offsets are cumulative in field order: with a 2-byte bitmap, a first field of 4 disk
        // bytes sits at 2 and the next at 6.
        disk += f.DiskDataSize;
        memory += f.MemoryDataSize;
    }
}

int FindFieldDef(const std::vector<TFVDFieldDef>& fields, const std::string& name) {
    // Both sides are folded with Cp1252UpperName, and the first match wins; -1 means there is no
    // match.
    std::string wanted = Cp1252UpperName(name);
    for (size_t i = 0; i < fields.size(); ++i)
        if (Cp1252UpperName(fields[i].Name) == wanted) return int(i);
    return -1;
}

}  // namespace fvd
