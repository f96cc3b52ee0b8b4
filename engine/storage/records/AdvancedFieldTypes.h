// The declared (advanced) field types of the engine, as table metadata stores them and the
// value layer's type table names them. One definition for both layers.
#pragma once

#include <cstdint>

namespace fvd {

enum TFVDAdvancedFieldType : uint8_t {
    aftUnknown = 0, aftChar = 1, aftString = 2, aftWideChar = 3, aftWideString = 4, aftShortint = 5,
    aftSmallint = 6, aftInteger = 7, aftLargeint = 8, aftByte = 9, aftWord = 10, aftCardinal = 11,
    aftAutoInc = 12, aftAutoIncShortint = 13, aftAutoIncSmallint = 14, aftAutoIncInteger = 15,
    aftAutoIncLargeint = 16, aftAutoIncByte = 17, aftAutoIncWord = 18, aftAutoIncCardinal = 19,
    aftSingle = 20, aftDouble = 21, aftExtended = 22, aftBoolean = 23, aftCurrency = 24, aftDate = 25,
    aftTime = 26, aftDateTime = 27, aftTimeStamp = 28, aftBytes = 29, aftVarBytes = 30, aftBlob = 31,
    aftGraphic = 32, aftMemo = 33, aftFormattedMemo = 34, aftWideMemo = 35, aftGuid = 36,
};

}  // namespace fvd
