// The page changes one session makes inside a scope: Commit() applies them; on any other way
// out they are cancelled and then the optional afterRollback step runs (reloading what the
// cancelled pages had changed in memory). A failing rollback is swallowed: the failure that
// is leaving the scope is the one reported.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/storage/file/PageManager.h"

namespace fvd {

class SessionChanges {
public:
    SessionChanges(TFVDPageManager& pageManager, int32_t sessionId, std::function<void()> afterRollback = {})
        : LPageManager(pageManager), FSessionId(sessionId), FAfterRollback(std::move(afterRollback)) {}
    ~SessionChanges() {
        if (FDone) return;
        try {
            LPageManager.CancelChanges(FSessionId);
        } catch (...) {
        }
        try {
            if (FAfterRollback) FAfterRollback();
        } catch (...) {
        }
    }
    SessionChanges(const SessionChanges&) = delete;
    SessionChanges& operator=(const SessionChanges&) = delete;

    // Applies the changes; when applying fails they are still cancelled on the way out.
    void Commit() {
        LPageManager.ApplyChanges(FSessionId);
        FDone = true;
    }
    // Cancels on purpose (not as a failure): an error of the rollback reaches the caller, and
    // the rollback is tried once more, quietly, on the way out.
    void Rollback() {
        LPageManager.CancelChanges(FSessionId);
        if (FAfterRollback) FAfterRollback();
        FDone = true;
    }

private:
    TFVDPageManager& LPageManager;
    int32_t FSessionId;
    std::function<void()> FAfterRollback;
    bool FDone = false;
};

}  // namespace fvd
