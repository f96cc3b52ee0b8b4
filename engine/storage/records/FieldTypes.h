// Base field types of the engine and the byte size of each in a disk and a memory record,
// plus the day and millisecond encodings of dates and times. Sizes depend only on the type
// and the declared size N; an unknown type raises "Unknown DataType" (30050).
#pragma once

#include <cstdint>

namespace fvd {

enum TFVDBaseFieldType : int {
    bftUnknown = 0,
    bftChar = 1,
    bftWideChar = 2,
    bftVarchar = 3,
    bftWideVarchar = 4,
    bftSignedInt8 = 5,
    bftSignedInt16 = 6,
    bftSignedInt32 = 7,
    bftSignedInt64 = 8,
    bftUnsignedInt8 = 9,
    bftUnsignedInt16 = 10,
    bftUnsignedInt32 = 11,
    bftSingle = 12,
    bftDouble = 13,
    bftExtended = 14,
    bftDate = 15,
    bftTime = 16,
    bftDateTime = 17,
    bftBlob = 18,
    bftClob = 19,
    bftWideClob = 20,
    bftLogical = 21,
    bftCurrency = 22,
    bftBytes = 23,
    bftVarBytes = 24,
};

bool IsBlobFieldType(TFVDBaseFieldType Type);
// Bytes of a value in a disk record / in a memory record (BLOB references: 6 / 10).
int32_t DiskDataSize(TFVDBaseFieldType Type, int32_t fieldSize);
int32_t MemoryDataSize(TFVDBaseFieldType Type, int32_t fieldSize);

// Days between 1 January of year 1 (day 1) and 30 December 1899 (day 0 of calendar values).
constexpr int32_t kDateDelta = 693594;

// A calendar value d (days since 30 December 1899, fraction = time of day) as stored.
int32_t EncodeDate(double d);                   // trunc(d) + 693594
int32_t EncodeTime(double t);                   // round(frac(t) x 86400000)
double DecodeDate(int32_t stored);              // back to days since 30 December 1899
double DecodeTime(int32_t stored);              // back to a fraction of a day

}  // namespace fvd
