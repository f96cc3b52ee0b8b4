// One step of a navigation over numbered record slots 0..count-1, as the in-memory and the
// temporary tables store them: next, prior or current, skipping slots `live` refuses. Sets
// Nav.GetRecordResult to EOF, BOF or error and returns -1 when the step lands on no record;
// otherwise returns the slot and leaves the result for the caller to set once it read it.
#pragma once

#include <cstdint>

#include "engine/storage/records/NavigationInfo.h"

namespace fvd {

template <typename Live>
int64_t StepSlot(TFVDNavigationInfo& nav, int64_t current, int64_t count, Live live) {
    switch (nav.GetRecordMode) {
    case grmNext: {
        if (nav.LastPosition) break;
        int64_t slot = nav.FirstPosition ? 0 : current + 1;
        while (slot < count && !live(slot)) ++slot;
        if (slot < count) return slot;
        break;
    }
    case grmPrior: {
        if (!nav.FirstPosition) {
            int64_t slot = nav.LastPosition ? count - 1 : current - 1;
            while (slot >= 0 && !live(slot)) --slot;
            if (slot >= 0) return slot;
        }
        nav.GetRecordResult = grrBOF;
        return -1;
    }
    case grmCurrent:
        if (nav.FirstPosition || nav.LastPosition || !live(current)) {
            nav.GetRecordResult = grrError;
            return -1;
        }
        return current;
    }
    nav.GetRecordResult = grrEOF;
    return -1;
}

}  // namespace fvd
