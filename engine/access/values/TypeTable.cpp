/*
 * Answers every question about field types from one constant table, scanned linearly until the
 * first matching row, so the order of rows decides the answer whenever several rows share a key.
 * Name lookups fold the text to upper case first. Of all the lookups, only the one from a platform
 * type throws when nothing matches; the others answer an unknown value or the name "Unknown".
 */
#include "engine/access/values/TypeTable.h"

#include "engine/storage/base/FVDException.h"

#include <algorithm>
#include <cctype>

namespace fvd {

namespace {

using PT = TPlatformFieldType;

// One row: an upper-case SQL type name with the declared, storage and platform types it stands
// for.
struct TypeRow {
    const char* name;
    TFVDAdvancedFieldType advanced;
    TFVDBaseFieldType base;
    PT platform;
};

// Order matters: for bftSignedInt32 the INTEGER row precedes AUTOINC, so AdvancedTypeFromBase
// gives aftInteger and BaseTypeName gives "INTEGER". The second FLOAT row and the later BLOB rows
// are reached only by platform lookups, which map ftBCD to aftDouble and ftParadoxOle or ftOraClob
// to aftBlob.
const TypeRow kTypes[] = {
    {"CHAR", aftChar, bftChar, PT::ftFixedChar},
    {"FIXEDCHAR", aftChar, bftChar, PT::ftFixedChar},
    {"STRING", aftString, bftVarchar, PT::ftString},
    {"VARCHAR", aftString, bftVarchar, PT::ftString},
    {"VARCHAR2", aftString, bftVarchar, PT::ftString},
    {"WIDECHAR", aftWideChar, bftWideChar, PT::ftWideString},
    {"FIXEDWIDECHAR", aftWideChar, bftWideChar, PT::ftWideString},
    {"WIDESTRING", aftWideString, bftWideVarchar, PT::ftWideString},
    {"WIDEVARCHAR", aftWideString, bftWideVarchar, PT::ftWideString},
    {"SMALLINT", aftSmallint, bftSignedInt16, PT::ftSmallint},
    {"SIGNEDINT16", aftSmallint, bftSignedInt16, PT::ftSmallint},
    {"SHORTINT", aftShortint, bftSignedInt8, PT::ftSmallint},
    {"SIGNEDINT8", aftShortint, bftSignedInt8, PT::ftSmallint},
    {"INTEGER", aftInteger, bftSignedInt32, PT::ftInteger},
    {"SIGNEDINT32", aftInteger, bftSignedInt32, PT::ftInteger},
    {"LARGEINT", aftLargeint, bftSignedInt64, PT::ftLargeint},
    {"INT64", aftLargeint, bftSignedInt64, PT::ftLargeint},
    {"SIGNEDINT64", aftLargeint, bftSignedInt64, PT::ftLargeint},
    {"WORD", aftWord, bftUnsignedInt16, PT::ftWord},
    {"UNSIGNEDINT16", aftWord, bftUnsignedInt16, PT::ftWord},
    {"BYTE", aftByte, bftUnsignedInt8, PT::ftWord},
    {"UNSIGNEDINT8", aftByte, bftUnsignedInt8, PT::ftWord},
    {"CARDINAL", aftCardinal, bftUnsignedInt32, PT::ftLargeint},
    {"UNSIGNEDINT32", aftCardinal, bftUnsignedInt32, PT::ftLargeint},
    {"AUTOINC", aftAutoInc, bftSignedInt32, PT::ftAutoInc},
    {"AUTOINCSHORTINT", aftAutoIncShortint, bftSignedInt8, PT::ftAutoInc},
    {"AUTOINCSMALLINT", aftAutoIncSmallint, bftSignedInt16, PT::ftAutoInc},
    {"AUTOINCINTEGER", aftAutoIncInteger, bftSignedInt32, PT::ftAutoInc},
    {"AUTOINCLARGEINT", aftAutoIncLargeint, bftSignedInt64, PT::ftLargeint},
    {"AUTOINCBYTE", aftAutoIncByte, bftUnsignedInt8, PT::ftAutoInc},
    {"AUTOINCWORD", aftAutoIncWord, bftUnsignedInt16, PT::ftAutoInc},
    {"AUTOINCCARDINAL", aftAutoIncCardinal, bftUnsignedInt32, PT::ftAutoInc},
    {"FLOAT", aftDouble, bftDouble, PT::ftFloat},
    {"FLOAT", aftDouble, bftDouble, PT::ftBCD},
    {"SINGLE", aftSingle, bftSingle, PT::ftFloat},
    {"DOUBLE", aftDouble, bftDouble, PT::ftFloat},
    {"EXTENDED", aftExtended, bftExtended, PT::ftFloat},
    {"LOGICAL", aftBoolean, bftLogical, PT::ftBoolean},
    {"BOOLEAN", aftBoolean, bftLogical, PT::ftBoolean},
    {"BOOL", aftBoolean, bftLogical, PT::ftBoolean},
    {"BIT", aftBoolean, bftLogical, PT::ftBoolean},
    {"CURRENCY", aftCurrency, bftCurrency, PT::ftCurrency},
    {"MONEY", aftCurrency, bftCurrency, PT::ftCurrency},
    {"DATE", aftDate, bftDate, PT::ftDate},
    {"TIME", aftTime, bftTime, PT::ftTime},
    {"DATETIME", aftDateTime, bftDateTime, PT::ftDateTime},
    {"TIMESTAMP", aftTimeStamp, bftDateTime, PT::ftTimeStamp},
    {"BYTES", aftBytes, bftBytes, PT::ftBytes},
    {"VARBYTES", aftVarBytes, bftVarBytes, PT::ftVarBytes},
    {"BLOB", aftBlob, bftBlob, PT::ftBlob},
    {"BLOB", aftBlob, bftBlob, PT::ftParadoxOle},
    {"BLOB", aftBlob, bftBlob, PT::ftTypedBinary},
    {"BLOB", aftBlob, bftBlob, PT::ftDBaseOle},
    {"BLOB", aftBlob, bftBlob, PT::ftOraBlob},
    {"BLOB", aftBlob, bftBlob, PT::ftOraClob},
    {"GRAPHIC", aftGraphic, bftBlob, PT::ftGraphic},
    {"MEMO", aftMemo, bftClob, PT::ftMemo},
    {"CLOB", aftMemo, bftClob, PT::ftMemo},
    {"FORMATTEDMEMO", aftFormattedMemo, bftClob, PT::ftFmtMemo},
    {"WIDEMEMO", aftWideMemo, bftWideClob, PT::ftWideMemo},
    {"WIDECLOB", aftWideMemo, bftWideClob, PT::ftWideMemo},
    {"GUID", aftGuid, bftChar, PT::ftGuid},
};
// Keeps the row count at 62; a row added or removed must change it here.
static_assert(sizeof(kTypes) / sizeof(kTypes[0]) == 62);

template <typename Pred>
const TypeRow* FirstRow(Pred pred) {
    for (const TypeRow& r : kTypes)
        if (pred(r)) return &r;
    return nullptr;
}

}  // namespace

TFVDAdvancedFieldType AdvancedTypeFromName(const std::string& name) {
    std::string upper = name;
    // Upper-cases through unsigned char so bytes above 127 stay defined for toupper; "varchar2"
    // becomes "VARCHAR2" and maps to aftString, while a name absent from the table, such as
    // "NUMERIC", yields aftUnknown.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    const TypeRow* r = FirstRow([&](const TypeRow& row) { return upper == row.name; });
    return r ? r->advanced : aftUnknown;
}

TFVDBaseFieldType BaseTypeOf(TFVDAdvancedFieldType t) {
    const TypeRow* r = FirstRow([&](const TypeRow& row) { return row.advanced == t; });
    return r ? r->base : bftUnknown;
}

TPlatformFieldType PlatformTypeOf(TFVDAdvancedFieldType t) {
    // aftDouble takes its first row, FLOAT with ftFloat, never the ftBCD row.
    const TypeRow* r = FirstRow([&](const TypeRow& row) { return row.advanced == t; });
    return r ? r->platform : PT::ftUnknown;
}

std::string AdvancedTypeName(TFVDAdvancedFieldType t) {
    const TypeRow* r = FirstRow([&](const TypeRow& row) { return row.advanced == t; });
    // The name is the first row's spelling, so aftString reads "STRING" and aftMemo reads "MEMO",
    // never an alias such as "VARCHAR2" or "CLOB".
    return r ? r->name : "Unknown";
}

std::string BaseTypeName(TFVDBaseFieldType t) {
    const TypeRow* r = FirstRow([&](const TypeRow& row) { return row.base == t; });
    // bftVarchar gives "STRING" and bftSignedInt32 gives "INTEGER", the first rows holding those
    // storage types.
    return r ? r->name : "Unknown";
}

TFVDAdvancedFieldType AdvancedTypeFromPlatform(TPlatformFieldType t) {
    // A platform wide string maps to the fixed wide type, the same answer as the WIDECHAR row,
    // which is the first row naming ftWideString.
    if (t == PT::ftWideString) return aftWideChar;
    const TypeRow* r = FirstRow([&](const TypeRow& row) { return row.platform == t; });
    // The platform type's enum number becomes the error's detail text.
    if (!r) throw EFVDException(native::UnknownDataType_30289, std::to_string(int(t)));
    return r->advanced;
}

TFVDAdvancedFieldType AdvancedTypeFromBase(TFVDBaseFieldType t) {
    // bftDateTime gives aftDateTime, not aftTimeStamp, and bftChar gives aftChar, not aftGuid, by
    // row order.
    const TypeRow* r = FirstRow([&](const TypeRow& row) { return row.base == t; });
    return r ? r->advanced : aftUnknown;
}



}  // namespace fvd
