// The active sessions file: a direct internal file of page type 5 whose size is the maximum
// number of connections; byte k is session k's lock target (the bytes are never written).
// A single-user process holds every byte while connected; if another process holds any,
// the database is to be treated as read-only by this one.
#pragma once

#include <cstdint>

#include "engine/storage/catalogue/InternalDirectAccessFile.h"

namespace fvd {

class TFVDActiveSessionsFile {
public:
    explicit TFVDActiveSessionsFile(TFVDDiskPageManager& PageManager);

    void CreateFile(int32_t MaxSessionCount);  // in the system session
    void OpenFile(int32_t StartPageNo);
    // The first free byte's number; 20094 when every byte is taken.
    int32_t MultiUserConnect();
    void MultiUserDisconnect(int32_t SessionID);  // 20095 when the byte cannot be unlocked
    // Takes every byte; false (nothing held) when another process holds one.
    bool SingleUserConnect();
    void SingleUserDisconnect();
    int32_t GetDBFileConnectionsCount();

    int32_t MaxSessionCount() const { return FMaxSessionCount; }
    int32_t StartPageNo() const { return FHandle.StartPageNo(); }

private:
    TFVDInternalDBDirectAccessFile FHandle;
    int32_t FMaxSessionCount = 0;
};

}  // namespace fvd
