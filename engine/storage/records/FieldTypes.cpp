/*
 * Gives the byte size of each base field type's value in disk and memory records, and converts
 * calendar dates and times to and from their stored integers.
 */
#include "engine/storage/records/FieldTypes.h"

#include <cmath>
#include <string>

#include "engine/storage/base/FVDException.h"

namespace fvd {

bool IsBlobFieldType(TFVDBaseFieldType Type) { return Type == bftBlob || Type == bftClob || Type == bftWideClob; }

namespace {

int32_t DataSize(TFVDBaseFieldType Type, int32_t N, bool memory) {
    switch (Type) {
    // Byte strings take N+1 bytes and wide strings (N+1)*2; for example, Varchar(20) takes 21
    // bytes and WideChar(20) takes 42.
    case bftChar: case bftVarchar: case bftBytes: case bftVarBytes: return N + 1;
    case bftWideChar: case bftWideVarchar: return (N + 1) * 2;
    case bftSignedInt8: case bftUnsignedInt8: return 1;
    case bftSignedInt16: case bftUnsignedInt16: case bftLogical: return 2;
    case bftSignedInt32: case bftUnsignedInt32: case bftSingle: case bftDate: case bftTime: return 4;
    case bftSignedInt64: case bftDouble: case bftDateTime: case bftCurrency: return 8;
    case bftExtended: return 10;
    case bftBlob: case bftClob: case bftWideClob: return memory ? 10 : 6;
    default:
        throw EFVDException(native::UnknownDataType_30050, std::to_string(int(Type)));
    }
}

}  // namespace

int32_t DiskDataSize(TFVDBaseFieldType Type, int32_t fieldSize) { return DataSize(Type, fieldSize, false); }
int32_t MemoryDataSize(TFVDBaseFieldType Type, int32_t fieldSize) { return DataSize(Type, fieldSize, true); }

int32_t EncodeDate(double d) { return int32_t(std::trunc(d)) + kDateDelta; }

int32_t EncodeTime(double t) {
    // Only the absolute fraction counts, so 0.5 and -0.5 both encode to 43200000 milliseconds.
    double frac = std::fabs(t - std::trunc(t));
    return int32_t(std::llround(frac * 86400000.0));
}

// Returns whole days only; the time of day is stored separately.
double DecodeDate(int32_t stored) { return double(stored - kDateDelta); }
double DecodeTime(int32_t stored) { return double(stored) / 86400000.0; }

}  // namespace fvd
