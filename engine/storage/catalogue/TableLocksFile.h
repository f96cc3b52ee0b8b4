// A table's locks file: a direct internal file of page type 7 of 12 x S bytes, S being the
// maximum number of connections when the table was created. It only matters to several
// processes sharing a dossier; this engine opens dossiers single-user, so it creates, sizes
// and deletes the file (other engines read it) and every lock succeeds without touching it.
#pragma once

#include <cstdint>

#include "engine/storage/catalogue/InternalDirectAccessFile.h"
#include "engine/storage/file/PageTypes.h"

namespace fvd {

enum TFVDLockType : uint8_t { ltIS = 0, ltS = 1, ltSIRW = 2, ltXIRW = 3, ltRW = 4, ltU = 5, ltX = 6 };

// Whether a lock of type `requested` may be taken while another session holds `held`.
bool AreTableLocksCompatible(TFVDLockType held, TFVDLockType requested);

class TFVDTableLocksFile {
public:
    explicit TFVDTableLocksFile(TFVDDiskPageManager& PageManager);

    void CreateFile(int32_t SessionID, int32_t MaxSessionCount);
    void OpenFile(int32_t StartPageNo);
    void DeleteFile(int32_t SessionID);

    bool LockTable(int32_t, TFVDLockType) { return true; }
    bool UnlockTable(int32_t, TFVDLockType) { return true; }
    bool IsTableLockedByAnyOtherSession(int32_t, TFVDLockType) { return false; }
    bool IsTableLockAllowed(int32_t, TFVDLockType) { return true; }
    bool LockRecord(int32_t, const TFVDPageItemID&) { return true; }
    bool UnlockRecord(int32_t, const TFVDPageItemID&) { return true; }
    bool IsRecordLockedByAnyOtherSession(int32_t, const TFVDPageItemID&) { return false; }

    int32_t MaxSessionCount() const { return FMaxSessionCount; }
    int32_t StartPageNo() const { return FHandle.StartPageNo(); }
    int32_t GetSize() const { return FHandle.GetSize(); }

private:
    TFVDInternalDBDirectAccessFile FHandle;
    int32_t FMaxSessionCount = 0;
};

}  // namespace fvd
