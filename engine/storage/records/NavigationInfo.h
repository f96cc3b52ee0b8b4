// A request to read the current, next or prior record of a table and its answer; shared by
// the record managers and the cursor layer above them.
#pragma once

#include <cstdint>

#include "engine/storage/file/PageTypes.h"

namespace fvd {

enum TFVDGetRecordMode : int { grmCurrent = 0, grmNext = 1, grmPrior = 2 };
enum TFVDGetRecordResult : int { grrOK = 0, grrBOF = 1, grrEOF = 2, grrError = 3 };

struct TFVDNavigationInfo {
    TFVDGetRecordMode GetRecordMode = grmCurrent;
    int32_t IndexID = -1;
    TFVDPageItemID RecordID;
    uint8_t* RecordBuffer = nullptr;  // memory record to fill, or none
    bool FirstPosition = false;       // before the first record
    bool LastPosition = false;        // after the last record
    TFVDGetRecordResult GetRecordResult = grrOK;
};

}  // namespace fvd
