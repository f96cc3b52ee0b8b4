// The dossier header byte locked for the length of a scope: locked on construction (the
// caller's error code when it cannot be had) and unlocked on every way out. The header lock
// counts nesting, so a guard inside a scope that already holds it only adds one level.
#pragma once

#include "engine/storage/file/DiskPageManager.h"

namespace fvd {

class HeaderLock {
public:
    HeaderLock(TFVDDiskPageManager& pageManager, int errorCode) : LPageManager(pageManager) {
        LPageManager.LockDBHeader(errorCode);
    }
    ~HeaderLock() {
        try {
            LPageManager.UnlockDBHeader();
        } catch (...) {
            // a failing unlock must not hide the failure that may be leaving the scope
        }
    }
    HeaderLock(const HeaderLock&) = delete;
    HeaderLock& operator=(const HeaderLock&) = delete;

private:
    TFVDDiskPageManager& LPageManager;
};

}  // namespace fvd
