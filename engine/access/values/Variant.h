// The engine value: a typed, nullable value moved between fields, expressions, parameters
// and records. A value created for a type is null; setting an empty string into a string
// type leaves it null. Conversions that cannot be done raise code 30051 and leave the value
// as it was; getters convert a copy and raise 30140 on a null value (text getters give an
// empty text, as an empty field reads). 8-bit texts are Windows-1252, wide texts UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/access/values/DateTimeValues.h"
#include "engine/access/values/TypeTable.h"

namespace fvd {

enum TFVDCompareResult { cmprEqual, cmprLower, cmprGreater, cmprLeftNull, cmprRightNull, cmprBothNull };

class TFVDVariant {
public:
    TFVDVariant() = default;
    explicit TFVDVariant(TFVDBaseFieldType type) : FDataType(type) {}

    // Untyped-value shorthands for tests and literals.
    static TFVDVariant Ansi(std::string_view cp1252Text);
    static TFVDVariant Int32(int32_t v);
    static TFVDVariant Int64(int64_t v);
    static TFVDVariant Double(double v);
    static TFVDVariant Logical(bool v);
    static TFVDVariant Date(int year, int month, int day);

    void Clear(TFVDBaseFieldType type) { SetNull(type); }
    void SetNull(TFVDBaseFieldType type);
    void SetNull() { SetNull(FDataType); }
    bool IsNull() const { return FIsNull; }
    TFVDBaseFieldType DataType() const { return FDataType; }
    // A null value only changes type; another is converted, and becomes a null of the
    // new type when that fails.
    void SetDataType(TFVDBaseFieldType type);
    void Assign(const TFVDVariant& source) { *this = source; }
    void Cast(TFVDBaseFieldType type);

    // Record-buffer encoding: strings zero-terminated, numbers little-endian, dates as day
    // number and milliseconds, logicals on two bytes.
    void SetData(const void* buffer, size_t size, TFVDBaseFieldType type);
    size_t DataSize() const;
    // "Buffer size exceeded" when the value does not fit in size bytes.
    void CopyDataToAddress(void* address, size_t size) const;
    // Serialised form: type byte, null byte, then size (int32) and the record-buffer bytes.
    std::string SaveToStream() const;
    // Reads one serialised value at pos and moves pos past it; false on a truncated input.
    bool LoadFromStream(std::string_view bytes, size_t& pos);

    int8_t AsShortint() const;
    int16_t AsSmallint() const;
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    uint8_t AsByte() const;
    uint16_t AsWord() const;
    uint32_t AsCardinal() const;
    std::string AsAnsiString() const;
    std::u16string AsWideString() const;
    float AsSingle() const;
    double AsDouble() const;
    long double AsExtended() const;
    int32_t AsFVDDate() const;
    double AsTDate() const;
    int32_t AsFVDTime() const;
    double AsTTime() const;
    TFVDDateTime AsFVDDateTime() const;
    double AsTDateTime() const;
    bool AsBoolean() const;
    double AsCurrency() const;

    void SetAsShortint(int8_t v);
    void SetAsSmallint(int16_t v);
    void SetAsInteger(int32_t v);
    void SetAsInt64(int64_t v);
    void SetAsByte(uint8_t v);
    void SetAsWord(uint16_t v);
    void SetAsCardinal(uint32_t v);
    void SetAsAnsiString(std::string_view v);
    void SetAsWideString(std::u16string_view v);
    void SetAsSingle(float v);
    void SetAsDouble(double v);
    void SetAsExtended(long double v);
    void SetAsFVDDate(int32_t dayNumber);
    void SetAsTDate(double x);
    void SetAsFVDTime(int32_t ms);
    void SetAsTTime(double x);
    void SetAsFVDDateTime(TFVDDateTime v);
    void SetAsTDateTime(double x);
    void SetAsBoolean(bool v);
    void SetAsCurrency(double v);

    bool IsNumericDataType() const { return IsNumericType(FDataType); }
    bool IsStringDataType() const { return IsStringType(FDataType); }
    bool IsWideStringDataType() const { return IsWideStringType(FDataType); }
    bool IsBlobDataType() const { return IsBlobType(FDataType); }
    bool IsDateTimeDataType() const { return IsDateTimeType(FDataType); }
    // Characters of a string value (0 when null).
    size_t StrLen() const;

    // Comparison of this (left) with b. Without three-valued logic nulls come first and two
    // nulls are equal. Partial compare counts only as many characters as b has.
    TFVDCompareResult Compare(const TFVDVariant& b, bool threeValued, bool partial, bool caseInsensitive) const;

    // Arithmetic in place on this value (the left operand).
    void Add(const TFVDVariant& b);
    void Sub(const TFVDVariant& b);
    void Mul(const TFVDVariant& b);
    void Division(const TFVDVariant& b);
    void InvertValue();

    // Direct access to the stored forms, meaningful for the matching types only.
    const std::string& RawBytes() const { return FBytes; }   // narrow strings, bytes, BLOB, CLOB
    const std::u16string& RawWide() const { return FWide; }  // wide strings, wide CLOB
    int64_t RawInt() const { return FInt; }                  // integers, logical
    long double RawFloat() const { return FFloat; }          // floats, currency
    TFVDDateTime RawDateTime() const { return FDateTime; }   // date, time, date-time

private:
    friend class VariantAccess;
    TFVDBaseFieldType FDataType = bftUnknown;
    bool FIsNull = true;
    int64_t FInt = 0;
    long double FFloat = 0;
    TFVDDateTime FDateTime;  // a date keeps its day in Date, a time its ms in Time
    std::string FBytes;
    std::u16string FWide;
};

// The common type of two operands, by the first one's type; bftUnknown when incompatible.
TFVDBaseFieldType CommonDataType(TFVDBaseFieldType a, TFVDBaseFieldType b, bool comparing);

}  // namespace fvd
