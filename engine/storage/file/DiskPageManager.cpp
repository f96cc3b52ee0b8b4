/*
 * Runs the dossier as pages on disk on top of TFVDDatabaseFile: it creates or opens the file and
 * locates its fixed head at a base offset B. The head holds the database header, crypto header,
 * locked-bytes area and last object identifier, and page n lies at the first-page offset plus n
 * times the page size. Changes go through a write window: OpenWriteWindow marks the header's
 * write-changes state as writing and, when journaling, starts the rollback journal; Flush writes
 * the resting state and ends the journal, while RollBackWindow undoes the window. WriteFile,
 * SyncFile and SetFileSize funnel the window's writes, so a failure flags repair and, with an
 * active journal, marks the window torn. Processes coordinate through byte locks in the
 * locked-bytes area; in a private build a write-back cache replaces direct I/O and those locks are
 * skipped.
 */
#include "engine/storage/file/DiskPageManager.h"

#include <cstring>
#include <exception>
#include <random>

#include "engine/storage/base/FVDException.h"
#include "engine/storage/file/HeaderLock.h"
#include "platform/Env.h"

namespace fvd {

namespace {

bool FileExists(const std::string& name) { return platform::Env::Default().FileExists(name); }

// The pages one extent map addresses (a quarter of its data bytes' worth of extents) must
// stay far inside 32-bit page numbers, whatever a hostile header says.
bool IsSoundExtentSize(uint16_t pageSize, uint16_t extentPageCount) {
    // The product is computed in 64 bits. Page size 4096 with 8 pages per extent gives 131072,
    // well under 2^28; at page size 65535 the largest accepted extent is 1024 pages. An extent of
    // 0 pages is refused.
    return extentPageCount > 0 && int64_t(pageSize) * 4 * extentPageCount <= (int64_t(1) << 28);
}

// Whether the file can be opened for writing: no read-only mark and a probe write works.
bool CanWriteFile(const std::string& name) { return platform::Env::Default().CanWrite(name); }

// The last-object-identifier bytes locked for the length of a scope, unlocked on every way out.
class LastObjectIdLock {
public:
    // When the lock call throws, no object exists, so the destructor never unlocks a byte that was
    // not locked.
    explicit LastObjectIdLock(TFVDDiskPageManager& pageManager) : LPageManager(pageManager) {
        LPageManager.LockLastObjectID();
    }
    ~LastObjectIdLock() {
        // Unlock errors are swallowed: a destructor must not throw, least of all while another
        // exception unwinds.
        try {
            LPageManager.UnlockLastObjectID();
        } catch (...) {
        }
    }
    LastObjectIdLock(const LastObjectIdLock&) = delete;
    LastObjectIdLock& operator=(const LastObjectIdLock&) = delete;

private:
    TFVDDiskPageManager& LPageManager;
};

// A file being opened as a database: unless Done() ran, it is left closed and untouched,
// without a free-space manager, on the way out.
class OpenAttempt {
public:
    OpenAttempt(TFVDDatabaseFile& file, std::unique_ptr<TFVDFreeSpace>& freeSpace)
        : LFile(file), LFreeSpace(freeSpace) {}
    // Undoes an unfinished open: the free-space manager goes first, then the file is closed with
    // close errors swallowed. Done() must be the last step of a successful open.
    ~OpenAttempt() {
        if (FDone) return;
        LFreeSpace.reset();
        try {
            LFile.CloseFile();
        } catch (...) {
        }
    }
    OpenAttempt(const OpenAttempt&) = delete;
    OpenAttempt& operator=(const OpenAttempt&) = delete;
    void Done() { FDone = true; }

private:
    TFVDDatabaseFile& LFile;
    std::unique_ptr<TFVDFreeSpace>& LFreeSpace;
    bool FDone = false;
};

}  // namespace

// Starts with the default page size; the real size is set by SetPageSizes when a file is created
// or opened.
TFVDDiskPageManager::TFVDDiskPageManager(int32_t cacheCapacity)
    : TFVDPageManager(kDefaultPageSize, kDiskPageHeaderSize, cacheCapacity) {}

TFVDDiskPageManager::~TFVDDiskPageManager() {
    // Only pages and the handle are released here; nothing is flushed or rolled back, unlike
    // CloseDatabase.
    FreeAllPages();
    if (FDatabaseFile.IsOpened()) {
        try {
            FDatabaseFile.CloseFile();
        } catch (const EFVDException&) {
        }
    }
}

void TFVDDiskPageManager::CheckOpened(int ErrorCode) const {
    if (!FDatabaseFile.IsOpened()) throw EFVDException(ErrorCode, native::DatabaseFileNotOpened);
}

// With Base 0 the head lies at: database header 0, crypto header 76, locked bytes 356, last object
// identifier 376, first page 380.
void TFVDDiskPageManager::SetOffsets(int64_t Base) {
    FOffsetToDBHeader = Base;
    FOffsetToCryptoHeader = Base + TFVDDBHeader::kSize;
    FOffsetToLockedBytes = FOffsetToCryptoHeader + TFVDCryptoHeader::kSize;
    FOffsetToLastObjectID = FOffsetToLockedBytes + TFVDLockedBytes::kSize;
    FOffsetToFirstPage = FOffsetToLastObjectID + 4;
}

void TFVDDiskPageManager::CreateAndOpenDatabase(const std::string& DatabaseFileName, const std::string& Password,
                                                uint16_t PageSize, uint16_t ExtentPageCount) {
    if (FDatabaseFile.IsOpened()) throw EFVDException(native::DatabaseFileInUse_10461, FDatabaseFile.FileName());
    // Enciphered dossiers are never written by this system; refuse rather than store in clear.
    if (!Password.empty()) throw EFVDException(native::NotImplementedYet_30040);
    // A page must exceed its disk page header by more than 18 bytes, and the extent must pass
    // IsSoundExtentSize; both are checked again on open.
    if (PageSize <= kDiskPageHeaderSize + 18 || !IsSoundExtentSize(PageSize, ExtentPageCount))
        throw EFVDException(native::InvalidDatabaseFormat);
    FreeAllPages();
    SetPageSizes(PageSize, kDiskPageHeaderSize);

    if (DatabaseFileName.find_first_not_of(" \t") == std::string::npos)
        throw EFVDException(native::CannotCreateFileBlankName);
    // An existing file is deleted before the create; the blank-name check above runs first so
    // nothing is deleted for a bad name.
    if (FileExists(DatabaseFileName)) FDatabaseFile.DeleteFile(DatabaseFileName);
    FDatabaseFile.CreateAndOpenFile(DatabaseFileName);
    // Exclusive and multi-user stay off while the head is written; FExclusive takes its final
    // value at the end.
    FExclusive = false;
    FMultiUser = false;
    SetOffsets(0);

    FDBHeader = TFVDDBHeader{};
    FDBHeader.SetStandardSignature();
    FDBHeader.PageSize = PageSize;
    FDBHeader.PageCountInExtent = ExtentPageCount;
    FCryptoHeader = TFVDCryptoHeader{};
    FLockedBytes = TFVDLockedBytes{};
    FPassword = TFVDPassword{};

    // The three head blocks go out as one 376-byte write straight to the file, outside any write
    // window or journal.
    uint8_t head[TFVDDBHeader::kSize + TFVDCryptoHeader::kSize + TFVDLockedBytes::kSize];
    FDBHeader.Encode(head);
    FCryptoHeader.Encode(head + TFVDDBHeader::kSize);
    FLockedBytes.Encode(head + TFVDDBHeader::kSize + TFVDCryptoHeader::kSize);
    FDatabaseFile.WriteBuffer(head, sizeof head, FOffsetToDBHeader);

    {
        // The zero identifier is written under the identifier lock, which is released when this
        // block ends.
        LastObjectIdLock idLock(*this);
        const int32_t zero = 0;
        FDatabaseFile.WriteBuffer(&zero, 4, FOffsetToLastObjectID);
    }

    // The free-space manager is built only once the head is on disk.
    FDatabaseFreeSpaceManager = NewDatabaseFreeSpaceManager(this);
    FRepairNeeded = false;
    FWindowOpen = false;
    FWindowTorn = false;
    FExclusive = FPrivateBuild;
    // Last, so the head above went directly to the file; only later writes pass through a
    // write-back cache.
    StartPrivateBuild();
}

void TFVDDiskPageManager::StartPrivateBuild() {
    // Any earlier cache is dropped first; a new one exists only for a private build on a
    // read-write handle.
    FWriteBack.reset();
    if (!FPrivateBuild || FDatabaseFile.AccessMode() != amReadWrite) return;
    FUseJournal = false;  // the file is discarded when its build fails
    FWriteBack = std::make_unique<TFVDWriteBackCache>(FDatabaseFile, FOffsetToFirstPage, FPageSize, FWriteBackBytes);
}

// With a cache, the cache serves the read and decides what raising means.
int64_t TFVDDiskPageManager::ReadFile(void* Buffer, int64_t Count, int64_t Position, bool raising) {
    if (FWriteBack) return FWriteBack->Read(Buffer, Count, Position, raising);
    return raising ? FDatabaseFile.ReadBuffer(Buffer, Count, Position) : FDatabaseFile.TryReadBuffer(Buffer, Count, Position);
}

void TFVDDiskPageManager::OpenDatabase(const std::string& DatabaseFileName, const std::string& Password,
                                       bool& ReadOnly, bool& RepairNeeded, bool Exclusive, bool& aMultiUser) {
    if (FDatabaseFile.IsOpened()) throw EFVDException(native::DatabaseFileInUse_10462, FDatabaseFile.FileName());
    FreeAllPages();
    FWriteBack.reset();
    // A private build forces exclusive, and exclusive turns multi-user off in the caller's
    // variable too.
    if (FPrivateBuild) Exclusive = true;
    if (Exclusive) aMultiUser = false;
    // An existing file that cannot be written is opened read-only and shared, whatever Exclusive
    // asked; FExclusive below still records the request.
    if (FileExists(DatabaseFileName) && !CanWriteFile(DatabaseFileName)) {
        ReadOnly = true;
        FDatabaseFile.OpenFile(DatabaseFileName, amReadOnly, smShareDenyNone);
    } else {
        ReadOnly = false;
        FDatabaseFile.OpenFile(DatabaseFileName, amReadWrite, Exclusive ? smExclusive : smShareDenyNone);
    }
    FExclusive = Exclusive;
    FMultiUser = aMultiUser;
    FLockDBHeaderCount = 0;
    // Created after OpenFile succeeded, so from here every failure closes the file again.
    OpenAttempt attempt(FDatabaseFile, FDatabaseFreeSpaceManager);
    SetOffsets(0);
    // The header lock lies at B + 360, so B must be known first; finding it only reads.
    int64_t base = FDatabaseFile.FindSignature(std::string(kDatabaseSignature, kSignatureSize),
                                               TFVDDBHeader::kSize);
    // From now on all offsets are relative to the base found; without a match the base stays 0 and
    // the signature check below rejects a foreign file.
    SetOffsets(base);
    {
        HeaderLock lock(*this, 20213);
        // A window killed part way is undone before anything reads the file.
        if (!ReadOnly) TFVDRollbackJournal::Recover(FDatabaseFile, base);
        // Decoded only after recovery, so the values come from the restored state.
        ReadDBHeader();
    }
    // The caller is told to repair also for versions below the consistent minimum, but
    // FRepairNeeded follows only the state byte: a consistent file at version 2.5 yields true for
    // the caller and false internally.
    RepairNeeded = FDBHeader.WriteChangesState != kWriteChangesConsistent ||
                   FDBHeader.Version < kMinConsistentVersion;
    FRepairNeeded = FDBHeader.WriteChangesState != kWriteChangesConsistent;
    FWindowOpen = false;
    FWindowTorn = false;

    if (std::memcmp(FDBHeader.Signature.data(), kDatabaseSignature, kSignatureSize) != 0)
        throw EFVDException(native::InvalidFileSignature, FDBHeader.SignatureText(), std::string(kDatabaseSignature));
    // Sizes that would make page arithmetic meaningless are a damaged header.
    if (FDBHeader.PageSize <= kDiskPageHeaderSize + 18 || !IsSoundExtentSize(FDBHeader.PageSize, FDBHeader.PageCountInExtent) ||
        FDBHeader.TotalPageCount < 0 || FDBHeader.LastUsedPageNo < -1 ||
        FDBHeader.LastUsedPageNo >= FDBHeader.TotalPageCount)
        throw EFVDException(native::InvalidDatabaseFormat);
    // Page sizes are applied only after the header passed every check.
    SetPageSizes(FDBHeader.PageSize, kDiskPageHeaderSize);

    uint8_t crypto[TFVDCryptoHeader::kSize] = {};
    // The crypto header is found through the stored header size, and must end exactly at B + 356:
    // 76 + 280 passes, any other total is a damaged head.
    int64_t cryptoPos = FOffsetToDBHeader + FDBHeader.HeaderSize;
    FDatabaseFile.ReadBuffer(crypto, sizeof crypto, cryptoPos);
    FCryptoHeader = TFVDCryptoHeader::Decode(crypto);
    if (cryptoPos + FCryptoHeader.CryptoHeaderSize != FOffsetToDBHeader + 356)
        throw EFVDException(native::InvalidDatabaseFormat);
    // Enciphered dossiers are not supported: refuse them instead of reading garbage.
    if (FDBHeader.Encrypted) throw EFVDException(native::NotImplementedYet_30040);
    // Stored for later use; nothing here deciphers with it.
    FPassword = TFVDPassword{Password, craRijndael_128};

    // Only the 2-byte size of the locked-bytes area is read; it must be at least 5 so the header
    // lock at byte 4 lies inside it.
    uint8_t locked[2] = {};
    FDatabaseFile.ReadBuffer(locked, 2, FOffsetToLockedBytes);
    FLockedBytes.LockedByteSize = GetLE<int16_t>(locked);
    if (FLockedBytes.LockedByteSize < 5) throw EFVDException(native::InvalidDatabaseFormat);
    // The identifier and first page follow the stored size, not kSize: a stored size of 20 puts
    // the identifier at B + 376, a size of 8 at B + 364.
    FOffsetToLastObjectID = FOffsetToLockedBytes + FLockedBytes.LockedByteSize;
    FOffsetToFirstPage = FOffsetToLastObjectID + 4;

    FDatabaseFreeSpaceManager = NewDatabaseFreeSpaceManager(this);
    StartPrivateBuild();
    // Success: the OpenAttempt destructor leaves the file open.
    attempt.Done();
}

void TFVDDiskPageManager::CloseDatabase() {
    bool uncommitted = false;
    // A session counts as uncommitted with any dirty page or any added page number.
    for (const auto& [id, s] : FSessions) uncommitted |= s.DirtyPages.Count() > 0 || !s.AddedPageNumbers.empty();
    // Pages handed out but never committed are marked in use with nothing pointing to
    // them: such a file stays flagged rather than sealed.
    std::exception_ptr sealFailure;
    if (!uncommitted && !FWindowTorn && FDatabaseFile.IsOpened()) {
        try {
            Flush();
        } catch (const EFVDException&) {
            // The failure is kept and rethrown only after everything below has run, so the manager
            // still ends closed.
            sealFailure = std::current_exception();  // the file stays flagged; it is still closed
        }
    }
    FreeAllPages();
    FDatabaseFreeSpaceManager.reset();
    FWriteBack.reset();  // unsealed: what it held is dropped with the failed build
    FLockDBHeaderCount = 0;
    // A window left unsealed (uncommitted pages, a failed seal) goes back to the last sealed
    // state now, or else at the next opening.
    if (FWindowOpen) {
        try {
            // Rollback errors are swallowed; the journal then stays for the next opening to
            // recover.
            FJournal.RollBack();
        } catch (...) {
        }
    }
    FWindowOpen = false;
    FWindowTorn = false;
    FJournal.Close();
    if (FDatabaseFile.IsOpened()) {
        try {
            FDatabaseFile.CloseFile();
        } catch (const EFVDException&) {
            // a failing close still leaves the file closed
        }
    }
    // Raised after the file is closed, so the caller always gets a closed manager; when this
    // raises, no seal was tried, so there is no seal failure to hide.
    if (uncommitted) throw EFVDException(native::CannotFreeUncommittedPages);
    if (sealFailure) std::rethrow_exception(sealFailure);
}

// Negative numbers are refused. The product is 64-bit because page 600000 at 4096 bytes is
// 2,457,600,000, past INT32_MAX. With base 0, page 2 of 4096 bytes starts at 380 + 8192 = 8572.
int64_t TFVDDiskPageManager::PagePosition(int32_t PageNo) const {
    if (PageNo < 0) throw EFVDException(native::InvalidPageNo, PageNo);
    return FOffsetToFirstPage + int64_t(PageNo) * FPageSize;
}

// Comes from the in-memory header, as last read or changed by this process.
int32_t TFVDDiskPageManager::GetPageCount() { return FDBHeader.TotalPageCount; }

bool TFVDDiskPageManager::IsPageCurrent(TFVDPage* Page, int32_t) {
    // In single-user mode no one else writes, so cached pages are always current.
    if (!FMultiUser) return true;
    // Another process may have written the page: its State on disk tells.
    uint8_t b[4];
    // A failed or short read is treated as current rather than raising.
    if (FDatabaseFile.TryReadBuffer(b, 4, PagePosition(Page->PageNo()) + TFVDDiskPageHeader::kState) != 4) return true;
    const int32_t onDisk = GetLE<int32_t>(b);
    // InternalWritePage bumps the state on every write, so a different value on disk means another
    // process wrote the page; a released page also counts as current.
    return onDisk == kReleasedPageState || onDisk == Page->State();
}

void TFVDDiskPageManager::ReadDBHeader() {
    CheckOpened(10459);
    uint8_t buf[TFVDDBHeader::kSize] = {};
    // Goes through ReadFile, so in a private build the header comes from the write-back cache.
    ReadFile(buf, sizeof buf, FOffsetToDBHeader);
    FDBHeader = TFVDDBHeader::Decode(buf);
}

void TFVDDiskPageManager::WriteDBHeader() {
    CheckOpened(10460);
    OpenWriteWindow();
    // On a read-write handle OpenWriteWindow leaves FWindowOpen true, so the header is written in
    // the writing state; only Flush writes the resting state.
    FDBHeader.WriteChangesState = FWindowOpen ? kWriteChangesWriting : RestingState();
    uint8_t buf[TFVDDBHeader::kSize];
    FDBHeader.Encode(buf);
    WriteFile(buf, sizeof buf, FOffsetToDBHeader);
}

void TFVDDiskPageManager::WriteFile(const void* Buffer, int64_t Count, int64_t Position) {
    // Counted before the attempt, so ApplyChanges can tell whether any write of a commit was
    // tried.
    ++FWriteCount;
    try {
        // The cache path skips the journal; a failed private build discards the file instead.
        if (FWriteBack) return FWriteBack->Write(Buffer, Count, Position);
        // The old bytes go to the journal and are made durable before the new bytes may overwrite
        // them.
        FJournal.Protect(Position, Count);
        FJournal.SyncBeforeWrite();
        FDatabaseFile.WriteBuffer(Buffer, Count, Position);
    } catch (...) {
        // Any failure, from the journal or the write, flags repair and tears an active window.
        WriteFailed();  // some bytes of the window may be on disk, others not
        throw;
    }
}

void TFVDDiskPageManager::SyncFile() {
    try {
        FDatabaseFile.FlushFileBuffers();
    } catch (...) {
        WriteFailed();
        throw;
    }
}

void TFVDDiskPageManager::SetFileSize(int64_t Size) {
    try {
        const int64_t current = FDatabaseFile.Size();
        // On shrinking, cached bytes past the new end are dropped and the tail being cut is
        // journaled first, so a rollback can restore it.
        if (FWriteBack && Size < current) FWriteBack->DropFrom(Size);
        if (Size < current) {
            FJournal.Protect(Size, current - Size);
            FJournal.SyncBeforeWrite();
        }
        FDatabaseFile.SetSize(Size);
    } catch (...) {
        WriteFailed();
        throw;
    }
}

void TFVDDiskPageManager::WriteFailed() {
    FRepairNeeded = true;
    // Without an active journal there is nothing to roll back, so only the repair flag is set.
    if (FJournal.Active()) FWindowTorn = true;
}

void TFVDDiskPageManager::WriteChangesStateByte(uint8_t State) {
    FDBHeader.WriteChangesState = State;
    // Only the single state byte at offset 42 of the header is written, and the in-memory header
    // is kept in step.
    WriteFile(&State, 1, FOffsetToDBHeader + TFVDDBHeader::kWriteChangesStateOffset);
}

void TFVDDiskPageManager::OpenWriteWindow() {
    // Calling it again is a no-op, and a read-only handle never opens a window.
    if (FWindowOpen || FDatabaseFile.AccessMode() != amReadWrite) return;
    // The journal holds the resting head and the length before state 1 is written.
    FWindowTorn = false;
    if (FUseJournal) FJournal.Begin(FDatabaseFile, FOffsetToDBHeader, FOffsetToFirstPage, FPageSize);
    // State 1 is durable before any byte it covers can reach the disk.
    WriteChangesStateByte(kWriteChangesWriting);
    // Without a cache, the writing state is synced before anything it covers is written; the
    // write-back cache instead writes pages and state in one pass during Flush.
    if (!FWriteBack) SyncFile();
    FWindowOpen = true;
    // Recorded so ApplyChanges can seal a window that has been open for FSealInterval
    // microseconds.
    FWindowOpenedAt = platform::Env::Default().NowMicros();
}

void TFVDDiskPageManager::ClearRepairNeeded() {
    std::lock_guard lock(FCSect);
    // Flush returns at once without a window, so one is opened here to make the next Flush write
    // the resting state.
    OpenWriteWindow();  // so that the next Flush writes the resting state
    FRepairNeeded = false;
}

void TFVDDiskPageManager::Flush() {
    std::lock_guard lock(FCSect);
    // Without a window nothing was written since the last seal.
    if (!FWindowOpen) return;
    CheckOpened(30399);
    if (FWriteBack) {
        // Pages and the resting state in one pass in file order, then the one sync.
        FWindowOpen = false;
        WriteChangesStateByte(RestingState());
        try {
            FWriteBack->WriteBack();
        } catch (...) {
            FRepairNeeded = true;
            FWindowOpen = true;
            throw;
        }
        SyncFile();
        return;
    }
    // What the window wrote is not all there: the resting state would seal a mix.
    if (FWindowTorn) throw EFVDException(native::WriteWindowNotUndone, FDatabaseFile.FileName());
    // Pages are synced before the resting state is written, and the state before the journal ends,
    // so the seal never reaches disk ahead of what it covers.
    SyncFile();
    FWindowOpen = false;
    WriteChangesStateByte(RestingState());
    SyncFile();
    FJournal.End();
}

bool TFVDDiskPageManager::RollBackWindow() {
    std::lock_guard lock(FCSect);
    // Returns false without a window or without an active journal, as in a private build.
    if (!FWindowOpen || !FJournal.Active()) return false;
    // Cached pages would be stale after the rollback, so they go first.
    FreeAllPages();
    try {
        FJournal.RollBack();
    } catch (...) {
        WriteFailed();  // the journal stays: close or the next opening rolls back
        throw;
    }
    FWindowOpen = false;
    FWindowTorn = false;
    {
        // The restored header is read back, the repair flag is taken from its state, and the
        // free-space manager is rebuilt from the restored file.
        HeaderLock lock(*this, 20213);
        ReadDBHeader();
    }
    FRepairNeeded = FDBHeader.WriteChangesState != kWriteChangesConsistent;
    FDatabaseFreeSpaceManager = NewDatabaseFreeSpaceManager(this);
    return true;
}

void TFVDDiskPageManager::LockFileByte(int64_t Offset, int ErrorCode, const NativeMessage& Message,
                                       const LockRetryPolicy& policy) {
    CheckOpened(30399);
    // A private build takes no locks, so every lock call succeeds at once.
    if (FWriteBack) return;  // nobody else opens a private build
    // The policy gets the lock attempt as a callable; false from it raises ErrorCode with Message.
    if (!policy.Run([&] { return FDatabaseFile.LockByte(Offset); })) throw EFVDException(ErrorCode, Message);
}

void TFVDDiskPageManager::UnlockFileByte(int64_t Offset) {
    if (FDatabaseFile.IsOpened() && !FWriteBack) FDatabaseFile.UnlockByte(Offset);
}

void TFVDDiskPageManager::LockDBHeader(int ErrorCode) {
    // Counted: only the first lock takes the file byte, and nested calls just count.
    if (FLockDBHeaderCount == 0)
        LockFileByte(FOffsetToLockedBytes + TFVDLockedBytes::kDBHeaderByte, ErrorCode, native::DatabaseIsLocked,
                     FLockRetry);
    ++FLockDBHeaderCount;
}

void TFVDDiskPageManager::UnlockDBHeader() {
    // Extra unlocks are ignored; the byte is released only when the count falls back to 0. A
    // failed first lock throws before the count rises.
    if (FLockDBHeaderCount <= 0) return;
    if (--FLockDBHeaderCount == 0) UnlockFileByte(FOffsetToLockedBytes + TFVDLockedBytes::kDBHeaderByte);
}

void TFVDDiskPageManager::LockFreeSpaceManager(int ErrorCode) {
    // Not counted: each call locks the byte again.
    LockFileByte(FOffsetToLockedBytes + TFVDLockedBytes::kFSMByte, ErrorCode, native::DatabaseIsLocked, FLockRetry);
}

void TFVDDiskPageManager::UnlockFreeSpaceManager() {
    UnlockFileByte(FOffsetToLockedBytes + TFVDLockedBytes::kFSMByte);
}

// Unlike the other locks, the caller chooses the retry policy for the tables byte.
void TFVDDiskPageManager::LockTables(int ErrorCode, const LockRetryPolicy& policy) {
    LockFileByte(FOffsetToLockedBytes + TFVDLockedBytes::kTablesByte, ErrorCode, native::DatabaseIsLocked, policy);
}

void TFVDDiskPageManager::UnlockTables() { UnlockFileByte(FOffsetToLockedBytes + TFVDLockedBytes::kTablesByte); }

void TFVDDiskPageManager::LockLastObjectID() {
    LockFileByte(FOffsetToLastObjectID, 20214, native::ObjectIdAreaLocked, FLockRetry);
}

void TFVDDiskPageManager::UnlockLastObjectID() { UnlockFileByte(FOffsetToLastObjectID); }

int32_t TFVDDiskPageManager::GetNextObjectID(int32_t, int32_t) {
    std::lock_guard lock(FCSect);
    CheckOpened(30436);
    // Read, increment and write happen under the identifier lock, so two processes never read the
    // same value.
    LastObjectIdLock idLock(*this);
    uint8_t buf[4] = {};
    ReadFile(buf, 4, FOffsetToLastObjectID);
    int32_t id = GetLE<int32_t>(buf);
    // On read-write the stored value is incremented and written back in a write window: stored 41
    // returns 42 and stores 42.
    if (FDatabaseFile.AccessMode() == amReadWrite) {
        ++id;
        PutLE<int32_t>(buf, id);
        OpenWriteWindow();
        WriteFile(buf, 4, FOffsetToLastObjectID);
    } else {
        // On a read-only handle nothing is written; the result is the stored value plus a random 0
        // to 9999, so stored 500 gives 500 to 10499. The generator is seeded once for the process.
        static std::mt19937 gen{std::random_device{}()};
        id += std::uniform_int_distribution<int32_t>(0, 9999)(gen);
    }
    return id;
}

void TFVDDiskPageManager::CheckRegion(int32_t Offset, int32_t Count, int ErrorCode) const {
    // The sum is 64-bit to avoid overflow. On a 4096-byte page, offset 4000 with count 200 reaches
    // 4200 and is refused.
    if (Offset < 0 || Count < 0 || int64_t(Offset) + Count > FPageSize)
        throw EFVDException(ErrorCode, native::InvalidPageOffset, Offset, int(FPageSize));
}

void TFVDDiskPageManager::ReadPageRegion(void* Buffer, int32_t PageNo, int32_t Offset, int32_t Count) {
    CheckOpened(30437);
    CheckRegion(Offset, Count, 10476);
    ReadFile(Buffer, Count, PagePosition(PageNo) + Offset);
}

void TFVDDiskPageManager::WritePageRegion(const void* Buffer, int32_t PageNo, int32_t Offset, int32_t Count) {
    CheckOpened(30441);
    CheckRegion(Offset, Count, 10477);
    OpenWriteWindow();
    WriteFile(Buffer, Count, PagePosition(PageNo) + Offset);
}

bool TFVDDiskPageManager::LockPageByte(int32_t PageNo, int32_t Offset) {
    CheckOpened(30443);
    // A private build holds no byte locks: locking and unlocking always succeed, and nothing reads
    // as locked.
    if (FWriteBack) return true;
    return FDatabaseFile.LockByte(PagePosition(PageNo) + Offset);
}

bool TFVDDiskPageManager::UnlockPageByte(int32_t PageNo, int32_t Offset) {
    CheckOpened(30443);
    if (FWriteBack) return true;
    return FDatabaseFile.UnlockByte(PagePosition(PageNo) + Offset);
}

bool TFVDDiskPageManager::IsPageByteLocked(int32_t PageNo, int32_t Offset) {
    CheckOpened(30443);
    if (FWriteBack) return false;
    return FDatabaseFile.IsByteLocked(PagePosition(PageNo) + Offset);
}

bool TFVDDiskPageManager::IsPageRegionLocked(int32_t PageNo, int32_t Offset, int32_t Count) {
    CheckOpened(30443);
    if (FWriteBack) return false;
    return FDatabaseFile.IsRegionLocked(PagePosition(PageNo) + Offset, Count);
}

void TFVDDiskPageManager::CheckPageNo(int32_t PageNo) {
    TFVDPageManager::CheckPageNo(PageNo);
    // The free-space manager also rejects system pages once it exists; during opening it may not
    // yet exist.
    if (FDatabaseFreeSpaceManager) FDatabaseFreeSpaceManager->CheckPageNoForSystemPages(PageNo);
}

void TFVDDiskPageManager::CheckReadPage(TFVDPage* Page, uint16_t PageType) {
    TFVDPageManager::CheckReadPage(Page, PageType);
}

void TFVDDiskPageManager::InternalReadPage(TFVDPage* Page) {
    CheckOpened(30399);
    int64_t pos = PagePosition(Page->PageNo());
    // A buffer of the wrong size is replaced by a zeroed one of the page size.
    if (Page->FPageBuffer.size() != FPageSize) Page->FPageBuffer.assign(FPageSize, 0);
    // Non-raising read, so failure can be reported with the page number and type instead of a file
    // error.
    int64_t n = ReadFile(Page->Buffer(), FPageSize, pos, false);
    if (n < 0) {
        // The page is marked released before raising, so its contents are not taken as valid.
        Page->SetState(kReleasedPageState);
        throw EFVDException(native::DatabaseFilePageUnreadable, Page->PageNo(), int(Page->PageType()));
    }
    // Past the end of the file a page reads as zeros.
    std::memset(Page->Buffer() + n, 0, size_t(FPageSize - n));
    Page->FReloaded = true;
}

void TFVDDiskPageManager::InternalWritePage(TFVDPage* Page) {
    CheckOpened(30399);
    // The state counter is bumped before each write and wraps to 0 at kPageStateWrap or when
    // negative; IsPageCurrent compares against it.
    int32_t state = Page->State() + 1;
    if (state >= kPageStateWrap || state < 0) state = 0;
    Page->SetState(state);
    OpenWriteWindow();
    WriteFile(Page->Buffer(), FPageSize, PagePosition(Page->PageNo()));
}

void TFVDDiskPageManager::InternalRemovePage(int32_t PageNo) {
    CheckOpened(30399);
    uint8_t released[4];
    // Only the 4-byte state field is overwritten with the released marker, so other processes see
    // the page as released before the free-space manager frees it.
    PutLE<int32_t>(released, kReleasedPageState);
    OpenWriteWindow();
    WriteFile(released, 4, PagePosition(PageNo) + TFVDDiskPageHeader::kState);
    FDatabaseFreeSpaceManager->FreePage(PageNo);
}

void TFVDDiskPageManager::InternalAddPage(TFVDPage* Page) {
    CheckOpened(30399);
    // The free-space manager chooses the number; nothing reaches disk until the page is written.
    int32_t no = FDatabaseFreeSpaceManager->GetPage(-1);
    Page->FPageBuffer.assign(FPageSize, 0);
    TFVDDiskPageHeader::Init(Page->Buffer());
    Page->FPageNo = no;
}

void TFVDDiskPageManager::ApplyChanges(int32_t SessionID) {
    std::lock_guard lock(FCSect);
    // Nothing to commit means no lock, no window and no write.
    if (!HasChanges(SessionID)) return;
    CheckOpened(30399);
    HeaderLock headerLock(*this, 20230);
    // Writes are counted so that a failure before any write does not flag repair.
    const int64_t writesBefore = FWriteCount;
    try {
        OpenWriteWindow();
        // All old images go to the journal before any page is committed, so one journal sync
        // covers the commit.
        JournalSessionPages(SessionID);
        CommitSessionPages(SessionID);
        ReadDBHeader();  // the free-space manager may have moved the counters meanwhile
        // The header's State counter wraps from INT32_MAX to 0 rather than overflowing.
        FDBHeader.State = FDBHeader.State == INT32_MAX ? 0 : FDBHeader.State + 1;
        WriteDBHeader();
        // Another process reads the file between commits: it must find it consistent.
        if (FMultiUser || (FSealInterval > 0 && platform::Env::Default().NowMicros() - FWindowOpenedAt >= FSealInterval))
            Flush();
    } catch (...) {
        // Only when at least one write of this commit was tried is the window flagged.
        if (FWriteCount != writesBefore) WriteFailed();  // part of the commit may be written
        throw;
    }
}

void TFVDDiskPageManager::JournalSessionPages(int32_t SessionID) {
    // Without an active journal, or for an unknown session, nothing is protected.
    if (!FJournal.Active()) return;
    // All images of a commit go to the journal first, so that one sync covers them.
    auto it = FSessions.find(SessionID);
    if (it == FSessions.end()) return;
    const TFVDSessionPageInfo& s = it->second;
    for (int32_t no : s.RemovedPageNumbers) FJournal.Protect(PagePosition(no), FPageSize);
    for (TFVDPage* page : s.DirtyPages.PagesInOrder()) FJournal.Protect(PagePosition(page->PageNo()), FPageSize);
}

void TFVDDiskPageManager::ExtendFile(int32_t PageCount) {
    CheckOpened(30399);
    OpenWriteWindow();
    // The file grows by whole pages from its real size; 8 pages of 4096 bytes take 8572 to 41340.
    // The page count changes only in memory, to be written with the next header.
    SetFileSize(FDatabaseFile.Size() + int64_t(PageCount) * FPageSize);
    FDBHeader.TotalPageCount += PageCount;
}

void TFVDDiskPageManager::TruncateFile(int32_t PageCount) {
    CheckOpened(30399);
    OpenWriteWindow();
    // The count drops before the file shrinks, and the header is written after.
    FDBHeader.TotalPageCount -= PageCount;
    SetFileSize(FDatabaseFile.Size() - int64_t(PageCount) * FPageSize);
    WriteDBHeader();
}

void TFVDDiskPageManager::TruncateDatabase() {
    CheckOpened(30399);
    HeaderLock lock(*this, 20230);
    ReadDBHeader();
    // Pages past the last used one are cut: 100 total with last used 89 gives 10, removing pages
    // 90 to 99; last used -1 removes every page.
    int32_t extra = FDBHeader.TotalPageCount - 1 - FDBHeader.LastUsedPageNo;
    if (extra > 0) TruncateFile(extra);
}

}  // namespace fvd
