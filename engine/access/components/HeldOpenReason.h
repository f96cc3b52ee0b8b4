// One reason a dataset keeps its database open, held for the length of a scope: set on
// construction; Clear() lets it go (an error releasing the database reaches the caller);
// Keep() leaves it set for the dataset to clear later; on any other way out it is cleared,
// and a failure doing so is swallowed: the failure leaving the scope is the one reported.
#pragma once

#include "engine/access/components/Dataset.h"

namespace fvd {

class HeldOpenReason {
public:
    HeldOpenReason(TFVDDataSet& dataset, TFVDOpenReason reason) : LDataSet(dataset), FReason(reason) {
        LDataSet.SetOpenReason(FReason);
    }
    ~HeldOpenReason() {
        if (!FHeld) return;
        try {
            LDataSet.ClearOpenReason(FReason);
        } catch (...) {
        }
    }
    HeldOpenReason(const HeldOpenReason&) = delete;
    HeldOpenReason& operator=(const HeldOpenReason&) = delete;

    void Clear() {
        FHeld = false;
        LDataSet.ClearOpenReason(FReason);
    }
    void Keep() { FHeld = false; }

private:
    TFVDDataSet& LDataSet;
    TFVDOpenReason FReason;
    bool FHeld = true;
};

}  // namespace fvd
