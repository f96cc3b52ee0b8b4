// The engine's declared types, the platform's field types, and the 62-row type table tying
// SQL type names, declared types and storage types (engine/storage/records/FieldTypes.h) together.
// Every lookup takes the first matching row in table order.
#pragma once

#include "engine/storage/records/AdvancedFieldTypes.h"
#include "engine/storage/records/FieldTypes.h"

#include <cstdint>
#include <string>

namespace fvd {

// The platform dataset layer's field types that the type table names.
enum class TPlatformFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftFixedChar, ftWideString, ftLargeint,
    ftOraBlob, ftOraClob, ftGuid, ftTimeStamp, ftWideMemo,
};

// SQL type name (any case) -> declared type; aftUnknown when the name is not in the table.
TFVDAdvancedFieldType AdvancedTypeFromName(const std::string& name);
// Declared type -> storage type (bftUnknown when absent), platform type, display name.
TFVDBaseFieldType BaseTypeOf(TFVDAdvancedFieldType t);
TPlatformFieldType PlatformTypeOf(TFVDAdvancedFieldType t);
std::string AdvancedTypeName(TFVDAdvancedFieldType t);
// Storage type -> the name used in messages ("Unknown" when no row has it).
std::string BaseTypeName(TFVDBaseFieldType t);
// Platform type -> declared type; code 30289 when no row has it.
TFVDAdvancedFieldType AdvancedTypeFromPlatform(TPlatformFieldType t);
// Storage type -> declared type: the first row with that storage type (for base types
// read from a record layout without a declared type).
TFVDAdvancedFieldType AdvancedTypeFromBase(TFVDBaseFieldType t);

// Inline: every value read and written asks them.
inline bool IsNarrowStringType(TFVDBaseFieldType t) { return t == bftChar || t == bftVarchar; }
inline bool IsWideStringType(TFVDBaseFieldType t) { return t == bftWideChar || t == bftWideVarchar; }
// Narrow or wide, fixed or varying.
inline bool IsStringType(TFVDBaseFieldType t) { return IsNarrowStringType(t) || IsWideStringType(t); }
inline bool IsIntegerType(TFVDBaseFieldType t) { return t >= bftSignedInt8 && t <= bftUnsignedInt32; }
// Single, double, extended.
inline bool IsFloatType(TFVDBaseFieldType t) { return t >= bftSingle && t <= bftExtended; }
// Integers, floats, currency.
inline bool IsNumericType(TFVDBaseFieldType t) { return IsIntegerType(t) || IsFloatType(t) || t == bftCurrency; }
// Date, time, date-time.
inline bool IsDateTimeType(TFVDBaseFieldType t) { return t >= bftDate && t <= bftDateTime; }
// Blob, clob, wide clob.
inline bool IsBlobType(TFVDBaseFieldType t) { return t >= bftBlob && t <= bftWideClob; }
inline bool IsBytesType(TFVDBaseFieldType t) { return t == bftBytes || t == bftVarBytes; }

}  // namespace fvd
