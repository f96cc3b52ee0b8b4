// The visible records of a restricted cursor view (TFVDRecordBitmap), filled by the first
// restricted search and then walked instead of evaluating filters again. It records the
// table state and the index it was built for; a change of either makes it outdated, and a
// change of the view definition clears it. Holds the visible records in the view's order.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/file/PageTypes.h"

namespace fvd {

class TFVDRecordBitmap {
public:
    void Clear() {
        FActive = false;
        FRecords.clear();
    }
    void Fill(std::vector<TFVDPageItemID> Records, int32_t TableState, int32_t IndexID) {
        FRecords = std::move(Records);
        FTableState = TableState;
        FIndexID = IndexID;
        FActive = true;
    }
    bool IsCurrent(int32_t TableState, int32_t IndexID) const {
        return FActive && FTableState == TableState && FIndexID == IndexID;
    }
    int64_t Count() const { return int64_t(FRecords.size()); }
    const TFVDPageItemID& At(int64_t n) const { return FRecords[size_t(n)]; }
    // Position of a record in the view, -1 when it is not visible.
    int64_t PositionOf(const TFVDPageItemID& RecordID) const {
        for (size_t i = 0; i < FRecords.size(); ++i)
            if (FRecords[i] == RecordID) return int64_t(i);
        return -1;
    }

private:
    std::vector<TFVDPageItemID> FRecords;
    int32_t FTableState = 0;
    int32_t FIndexID = -1;
    bool FActive = false;
};

}  // namespace fvd
