// The table-list byte of a dossier locked for the length of a scope: locked on construction
// under the caller's retry policy and error code, unlocked on every way out.
#pragma once

#include "engine/storage/file/DiskPageManager.h"

namespace fvd {

class TablesLock {
public:
    TablesLock(TFVDDiskPageManager& pageManager, int errorCode, const LockRetryPolicy& policy)
        : LPageManager(pageManager) {
        LPageManager.LockTables(errorCode, policy);
    }
    ~TablesLock() {
        try {
            LPageManager.UnlockTables();
        } catch (...) {
            // a failing unlock must not hide the failure that may be leaving the scope
        }
    }
    TablesLock(const TablesLock&) = delete;
    TablesLock& operator=(const TablesLock&) = delete;

private:
    TFVDDiskPageManager& LPageManager;
};

}  // namespace fvd
