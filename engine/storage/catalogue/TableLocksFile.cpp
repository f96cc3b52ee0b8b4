/*
 * Decides table-lock compatibility from a fixed 7 x 7 matrix. It also creates, opens and deletes a
 * direct internal file sized at 12 bytes per session slot, recovering the slot count from that
 * size when the file is opened.
 */
#include "engine/storage/catalogue/TableLocksFile.h"

namespace fvd {

bool AreTableLocksCompatible(TFVDLockType held, TFVDLockType requested) {
    // Rows: lock held by another session; columns: lock requested (ltIS .. ltX).
    static const bool kMatrix[7][7] = {
        {1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 1, 0}, {1, 1, 0, 0, 0, 1, 0},
        {1, 0, 1, 0, 0, 1, 0}, {1, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0},
    };
    // Values beyond ltX would index past the matrix, so they are refused. Example: held ltRW,
    // requested ltS reads row 4, column 1, which is 0.
    if (held > ltX || requested > ltX) return false;
    return kMatrix[held][requested];
}

TFVDTableLocksFile::TFVDTableLocksFile(TFVDDiskPageManager& PageManager) : FHandle(PageManager, ptTableLocks) {}

void TFVDTableLocksFile::CreateFile(int32_t SessionID, int32_t MaxSessionCount) {
    // Example: 10 sessions give a 120-byte file.
    FHandle.CreateFile(SessionID, 12 * MaxSessionCount);
    FMaxSessionCount = MaxSessionCount;
}

void TFVDTableLocksFile::OpenFile(int32_t StartPageNo) {
    FHandle.OpenFile(StartPageNo);
    // The slot count is recovered from the size (120 / 12 = 10), so it holds across reopening.
    FMaxSessionCount = FHandle.GetSize() / 12;
}

void TFVDTableLocksFile::DeleteFile(int32_t SessionID) { FHandle.DeleteFile(SessionID); }

}  // namespace fvd
