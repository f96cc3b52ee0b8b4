// An index being filled inside a scope: dropped again from its index manager on the way out
// unless Keep() ran. Declared after the session's changes it belongs to, so that the drop
// comes before they are cancelled. A failing drop is swallowed: the failure leaving the scope
// is the one reported.
#pragma once

#include <string>

#include "engine/storage/tables/BaseIndexManager.h"

namespace fvd {

class IndexBuild {
public:
    IndexBuild(TFVDBaseIndexManager& indexes, int32_t sessionId, std::string name)
        : LIndexes(indexes), FSessionId(sessionId), FName(std::move(name)) {}
    ~IndexBuild() {
        if (FKept) return;
        try {
            LIndexes.DropIndex(FSessionId, FName);
        } catch (...) {
        }
    }
    IndexBuild(const IndexBuild&) = delete;
    IndexBuild& operator=(const IndexBuild&) = delete;
    void Keep() { FKept = true; }

private:
    TFVDBaseIndexManager& LIndexes;
    int32_t FSessionId;
    std::string FName;
    bool FKept = false;
};

}  // namespace fvd
