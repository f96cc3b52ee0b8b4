/*
 * Tracks connections with byte locks on a direct internal file whose size is the session count,
 * byte k standing for session k. CreateFile and OpenFile must run before any connect call, because
 * they set the count that bounds every loop. A multi-user connection holds one byte. A single-user
 * connection holds all of them or none. Counting connections checks each byte in turn.
 */
#include "engine/storage/catalogue/ActiveSessionsFile.h"

#include "engine/storage/base/FVDException.h"

namespace fvd {

TFVDActiveSessionsFile::TFVDActiveSessionsFile(TFVDDiskPageManager& PageManager)
    : FHandle(PageManager, ptActiveSessionList) {}

void TFVDActiveSessionsFile::CreateFile(int32_t MaxSessionCount) {
    FHandle.CreateFile(kSystemSessionID, MaxSessionCount);
    // Kept here because every loop below stops at this count; OpenFile reads it back from the file
    // size instead.
    FMaxSessionCount = MaxSessionCount;
}

void TFVDActiveSessionsFile::OpenFile(int32_t StartPageNo) {
    FHandle.OpenFile(StartPageNo);
    FMaxSessionCount = FHandle.GetSize();
}

int32_t TFVDActiveSessionsFile::MultiUserConnect() {
    // Scans from byte 0, so the lowest free byte is returned; with bytes 0 and 1 held, the result
    // is 2.
    for (int32_t k = 0; k < FMaxSessionCount; ++k)
        if (FHandle.LockByte(k)) return k;
    throw EFVDException(native::CannotConnectSession);
}

void TFVDActiveSessionsFile::MultiUserDisconnect(int32_t SessionID) {
    // The range check runs first, and the `||` short-circuits, so an out-of-range ID never reaches
    // UnlockByte.
    if (SessionID < 0 || SessionID >= FMaxSessionCount || !FHandle.UnlockByte(SessionID))
        throw EFVDException(native::CannotDisconnectSession);
}

bool TFVDActiveSessionsFile::SingleUserConnect() {
    for (int32_t k = 0; k < FMaxSessionCount; ++k) {
        if (!FHandle.LockByte(k)) {
            // Releases only bytes 0..k-1, which this loop took; byte k was not taken, so on
            // failure nothing is left held.
            for (int32_t j = 0; j < k; ++j) FHandle.UnlockByte(j);
            return false;
        }
    }
    return true;
}

void TFVDActiveSessionsFile::SingleUserDisconnect() {
    for (int32_t k = 0; k < FMaxSessionCount; ++k)
        if (!FHandle.UnlockByte(k)) throw EFVDException(native::CannotUnlockSessionsFile);
}

int32_t TFVDActiveSessionsFile::GetDBFileConnectionsCount() {
    int32_t count = 0;
    for (int32_t k = 0; k < FMaxSessionCount; ++k)
        if (FHandle.IsByteLocked(k)) ++count;
    return count;
}

}  // namespace fvd
