// The page manager of a dossier file: creates and opens the file head, maps page numbers
// to file positions (B + 380 + N x PageSize, B being where the signature was found), takes
// the byte-range locks that guard the header, the free-space maps, the table list and the
// last object identifier. Every write to the file (pages, free-space maps, counters) happens
// inside a write window: WriteChangesState 1 is written and synced before the first write;
// the window is sealed (data synced, state 2 written and synced) on close, on Flush, after
// each commit in multi-user mode, and after a commit once it has been open for SealInterval
// when one is set (syncing costs: by default a writer seals only when it closes or flushes,
// and a file it was writing when killed is flagged). A process killed at any moment
// therefore leaves the last sealed state or a file flagged as needing repair. With the
// rollback journal (the default, RollbackJournal.h), each window journals the original
// image of what it overwrites, and opening the file rolls a killed window back to the last
// sealed state first, so that a flagged file is left only to programs that do not know the
// journal. A window whose write failed is never sealed: only its journal can put the file
// back (RollBackWindow, close, or the next opening). A file opened flagged stays flagged
// until ClearRepairNeeded. Unencrypted files only.
// A private build (SetPrivateBuild) is for a file nobody else opens and that is discarded
// when its writer fails: exclusive, no byte locks, no journal; commits go to a bounded
// write-back cache (WriteBackCache.h) and the file is synced once, by Flush or close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/file/DBHeader.h"
#include "engine/storage/file/DatabaseFile.h"
#include "engine/storage/file/FreeSpace.h"
#include "engine/storage/base/LockRetryPolicy.h"
#include "engine/storage/base/NativeErrors.h"
#include "engine/storage/file/PageManager.h"
#include "engine/storage/file/RollbackJournal.h"
#include "engine/storage/file/WriteBackCache.h"

namespace fvd {

class TFVDDiskPageManager : public TFVDPageManager {
public:
    explicit TFVDDiskPageManager(int32_t cacheCapacity = 0);
    ~TFVDDiskPageManager() override;

    void CreateAndOpenDatabase(const std::string& DatabaseFileName, const std::string& Password,
                               uint16_t PageSize = kDefaultPageSize,
                               uint16_t ExtentPageCount = kDefaultPageCountInExtent);
    void OpenDatabase(const std::string& DatabaseFileName, const std::string& Password, bool& ReadOnly,
                      bool& RepairNeeded, bool Exclusive, bool& aMultiUser);
    void CloseDatabase();
    // Cuts the free pages after LastUsedPageNo.
    void TruncateDatabase();
    // Grows the file by PageCount zero-filled pages (TotalPageCount in memory only).
    void ExtendFile(int32_t PageCount);
    // Shortens the file by PageCount pages and writes the header.
    void TruncateFile(int32_t PageCount);

    int32_t GetPageCount() override;
    // Multi-user only: a cached page is stale when its State on disk differs.
    bool IsPageCurrent(TFVDPage* Page, int32_t SessionID) override;
    void InternalAddPage(TFVDPage* Page) override;
    void InternalRemovePage(int32_t PageNo) override;
    void InternalReadPage(TFVDPage* Page) override;
    void InternalWritePage(TFVDPage* Page) override;
    void ApplyChanges(int32_t SessionID) override;

    // Seals the write window (see above); nothing to do when no write happened since.
    // Refused (WriteWindowNotUndone) while a failed write of the window is not rolled back.
    void Flush();
    // Whether windows are journaled (set before creating or opening the file). A dossier
    // that is discarded when its writer fails (a private build) may do without.
    void SetRollbackJournal(bool on) { FUseJournal = on; }
    bool WroteSinceSeal() const { return FWindowOpen; }
    // Private build mode, set before creating or opening the file (see above); boundBytes
    // bounds the pages held in memory between write-backs (0: the default bound).
    static constexpr int64_t kDefaultWriteBackBytes = int64_t(16) << 20;
    void SetPrivateBuild(bool on, int64_t boundBytes = 0) {
        FPrivateBuild = on;
        FWriteBackBytes = boundBytes > 0 ? boundBytes : kDefaultWriteBackBytes;
    }
    bool PrivateBuild() const { return FPrivateBuild; }
    // How often the private build's cache went to the file (tests, benchmarks).
    int64_t WriteBacks() const { return FWriteBack ? FWriteBack->WriteBacks() : 0; }
    // Puts the file back to the last sealed state through the journal (an undone statement)
    // and drops every cached page; false when no journal covers the open window (nothing was
    // written, or journaling is off). The caller reloads whatever it read from the file.
    bool RollBackWindow();
    // Whether the file was found flagged as needing repair when opened, or a write of this
    // process failed part way (the file then stays flagged).
    bool RepairNeeded() const { return FRepairNeeded; }
    // After a repair has checked the file: the next Flush marks it consistent again.
    void ClearRepairNeeded();
    // How long a window may stay open across commits before one is sealed (microseconds;
    // 0, the default: until Flush or close).
    void SetSealInterval(int64_t micros) { FSealInterval = micros; }

    // Direct I/O of bytes inside one page, bypassing the cache.
    void ReadPageRegion(void* Buffer, int32_t PageNo, int32_t Offset, int32_t Count);
    void WritePageRegion(const void* Buffer, int32_t PageNo, int32_t Offset, int32_t Count);
    bool LockPageByte(int32_t PageNo, int32_t Offset);
    bool UnlockPageByte(int32_t PageNo, int32_t Offset);
    bool IsPageByteLocked(int32_t PageNo, int32_t Offset);
    bool IsPageRegionLocked(int32_t PageNo, int32_t Offset, int32_t Count);

    // Counted: only the first lock and the last unlock touch the file. Raise "Database is
    // locked" (ErrorCode) when the retry policy gives up.
    void LockDBHeader(int ErrorCode = 20213);
    void UnlockDBHeader();
    void LockFreeSpaceManager(int ErrorCode = 20230);
    void UnlockFreeSpaceManager();
    // Retries per `policy` (the table list uses a shorter one for catalogue changes).
    void LockTables(int ErrorCode, const LockRetryPolicy& policy);
    void LockTables(int ErrorCode = 20236) { LockTables(ErrorCode, FLockRetry); }
    void UnlockTables();
    void LockLastObjectID();
    void UnlockLastObjectID();

    // Re-reads / writes the 76-byte database header at B. The caller holds the header lock.
    void ReadDBHeader();
    void WriteDBHeader();

    // A new database-wide object identifier; TryCount and DelayMS are not used.
    int32_t GetNextObjectID(int32_t TryCount = 0, int32_t DelayMS = 0);

    int64_t PagePosition(int32_t PageNo) const;

    TFVDDatabaseFile& DatabaseFile() { return FDatabaseFile; }
    TFVDDBHeader& DBHeader() { return FDBHeader; }
    const TFVDLockedBytes& LockedBytes() const { return FLockedBytes; }
    const TFVDPassword& Password() const { return FPassword; }
    bool IsOpened() const { return FDatabaseFile.IsOpened(); }
    int64_t OffsetToFirstPage() const { return FOffsetToFirstPage; }
    int64_t OffsetToLockedBytes() const { return FOffsetToLockedBytes; }
    int64_t OffsetToDBHeader() const { return FOffsetToDBHeader; }
    // The free-space maps of the open file (null while none is open); FreeSpaceManager(pm)
    // gives the manager itself (DatabaseFreeSpaceManager.h).
    TFVDFreeSpace* FreeSpace() const { return FDatabaseFreeSpaceManager.get(); }
    bool Exclusive() const { return FExclusive; }
    bool Encrypted() const { return FDBHeader.Encrypted; }

    const LockRetryPolicy& LockRetry() const { return FLockRetry; }
    void SetLockRetry(const LockRetryPolicy& p) { FLockRetry = p; }

protected:
    void CheckReadPage(TFVDPage* Page, uint16_t PageType) override;
    void CheckPageNo(int32_t PageNo) override;

private:
    void CheckOpened(int ErrorCode) const;
    void SetOffsets(int64_t Base);
    void LockFileByte(int64_t Offset, int ErrorCode, const NativeMessage& Message, const LockRetryPolicy& policy);
    void UnlockFileByte(int64_t Offset);
    void CheckRegion(int32_t Offset, int32_t Count, int ErrorCode) const;
    // Every write of the file goes through these: a failure leaves the file flagged.
    void WriteFile(const void* Buffer, int64_t Count, int64_t Position);
    void SetFileSize(int64_t Size);
    void SyncFile();
    void OpenWriteWindow();
    void JournalSessionPages(int32_t SessionID);
    void WriteChangesStateByte(uint8_t State);
    // A write, sync or resize of the file failed: it stays flagged, and a journaled window
    // can only be rolled back.
    void WriteFailed();
    // Reads through the private build's cache when there is one; -1 on a failing TryRead.
    int64_t ReadFile(void* Buffer, int64_t Count, int64_t Position, bool raising = true);
    void StartPrivateBuild();
    uint8_t RestingState() const { return FRepairNeeded ? kWriteChangesWriting : kWriteChangesConsistent; }

    std::unique_ptr<TFVDFreeSpace> FDatabaseFreeSpaceManager;
    TFVDDatabaseFile FDatabaseFile;
    TFVDDBHeader FDBHeader;
    TFVDCryptoHeader FCryptoHeader;
    TFVDPassword FPassword;
    TFVDLockedBytes FLockedBytes;
    int32_t FLockDBHeaderCount = 0;
    bool FExclusive = false;
    int64_t FOffsetToDBHeader = 0;
    int64_t FOffsetToCryptoHeader = 76;
    int64_t FOffsetToLockedBytes = 356;
    int64_t FOffsetToLastObjectID = 376;
    int64_t FOffsetToFirstPage = 380;
    LockRetryPolicy FLockRetry;
    bool FRepairNeeded = false;
    bool FWindowOpen = false;
    bool FWindowTorn = false;  // a write of the journaled window failed: it is not to be sealed
    int64_t FWindowOpenedAt = 0;
    int64_t FSealInterval = 0;
    int64_t FWriteCount = 0;
    bool FUseJournal = true;
    TFVDRollbackJournal FJournal;
    bool FPrivateBuild = false;
    int64_t FWriteBackBytes = kDefaultWriteBackBytes;
    std::unique_ptr<TFVDWriteBackCache> FWriteBack;  // while a private build is open
};

}  // namespace fvd
