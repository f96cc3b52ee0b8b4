/*
 * Keeps a dossier's write window undoable through a journal file beside it. Begin writes and syncs
 * a header holding the dossier's head image and original length. Protect appends each page's
 * original image the first time a range touches it, and SyncBeforeWrite flushes those images
 * before the caller overwrites the dossier. End deletes the journal once the window is sealed, and
 * Close leaves it on disk. RollBack and Recover feed it to Apply, which writes the page images,
 * the length and finally the head back.
 */
#include "engine/storage/file/RollbackJournal.h"

#include <cstring>
#include <filesystem>
#include <random>

#include "engine/storage/base/Crc32.h"
#include "engine/storage/file/DBHeader.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/base/LittleEndian.h"
#include "platform/Env.h"

namespace fvd {

// Journal layout: a 48-byte header (magic, salt, head offset and size, page size, original
// length, CRC of the header and the head), the head image, then one record per page:
// page number, salt, CRC of those 8 bytes and the image, the page image.
struct TFVDRollbackJournal::Header {
    static constexpr char kMagic[8] = {'F', 'V', 'D', 'J', 'R', 'N', 'L', '1'};
    static constexpr int64_t kSize = 48;
    static constexpr int64_t kRecordHead = 12;

    uint32_t Salt = 0;
    int64_t HeadOffset = 0;
    int32_t HeadSize = 0;
    int32_t PageSize = 0;
    int64_t OriginalSize = 0;
    std::vector<uint8_t> Head;

    // The CRC field at 44 is still zero when Crc runs, and Crc leaves those four bytes out anyway,
    // so Read recomputes the same value from the stored bytes; bytes 36 to 43 stay zero.
    std::vector<uint8_t> Encode() const {
        std::vector<uint8_t> b(size_t(kSize) + Head.size(), 0);
        std::memcpy(b.data(), kMagic, 8);
        PutLE<uint32_t>(b.data() + 8, Salt);
        PutLE<int64_t>(b.data() + 12, HeadOffset);
        PutLE<int32_t>(b.data() + 20, HeadSize);
        PutLE<int32_t>(b.data() + 24, PageSize);
        PutLE<int64_t>(b.data() + 28, OriginalSize);
        std::memcpy(b.data() + kSize, Head.data(), Head.size());
        PutLE<uint32_t>(b.data() + 44, Crc(b));
        return b;
    }
    // Chains the head image onto the CRC of bytes 0 to 43.
    static uint32_t Crc(const std::vector<uint8_t>& b) {
        return BlockCrc32(b.data() + kSize, b.size() - size_t(kSize), BlockCrc32(b.data(), 44));
    }
    // False when the journal holds no complete, intact header (torn before its first sync).
    static bool Read(TFVDDatabaseFile& journal, Header& h) {
        uint8_t fixed[kSize] = {};
        if (journal.ReadBuffer(fixed, kSize, 0) != kSize || std::memcmp(fixed, kMagic, 8) != 0) return false;
        h.Salt = GetLE<uint32_t>(fixed + 8);
        h.HeadOffset = GetLE<int64_t>(fixed + 12);
        h.HeadSize = GetLE<int32_t>(fixed + 20);
        h.PageSize = GetLE<int32_t>(fixed + 24);
        h.OriginalSize = GetLE<int64_t>(fixed + 28);
        // Bounds are checked before the head buffer is sized, so a garbage header is treated as
        // absent instead of driving a huge read.
        if (h.HeadSize <= 0 || h.HeadSize > 65536 || h.PageSize <= 0 || h.OriginalSize < 0) return false;
        std::vector<uint8_t> b(size_t(kSize) + size_t(h.HeadSize));
        std::memcpy(b.data(), fixed, size_t(kSize));
        if (journal.ReadBuffer(b.data() + kSize, h.HeadSize, kSize) != h.HeadSize) return false;
        // A header written but torn before its sync fails here and reads as no journal.
        if (Crc(b) != GetLE<uint32_t>(fixed + 44)) return false;
        h.Head.assign(b.begin() + kSize, b.end());
        return true;
    }
};

namespace {

// The journal's name must be durable before the dossier relies on it.
void SyncFolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    try {
        platform::Env::Default().SyncDir(folder);
    } catch (const platform::EnvError& e) {
        throw EFVDException(native::CannotFlushFileBuffers, folder, e.Errno(), e.SystemText())
            .WithCause(e.Cause(), e.Errno());
    }
}

void DeleteQuietly(const std::string& path) {
    try {
        platform::Env::Default().DeleteFile(path);
    } catch (...) {
        // a journal left behind is stale once the dossier is at rest
    }
}

uint32_t NewSalt() {
    static std::mt19937 gen{std::random_device{}()};
    return uint32_t(gen());
}

}  // namespace

void TFVDRollbackJournal::Begin(TFVDDatabaseFile& dossier, int64_t headOffset, int64_t firstPageOffset,
                                int32_t pageSize) {
    // An open window is ended first, which deletes its journal.
    if (Active()) End();
    LDossier = &dossier;
    FFirstPageOffset = firstPageOffset;
    FPageSize = pageSize;
    Header h;
    h.Salt = FSalt = NewSalt();
    h.HeadOffset = headOffset;
    h.HeadSize = int32_t(firstPageOffset - headOffset);
    h.PageSize = pageSize;
    h.OriginalSize = FOriginalSize = dossier.Size();
    // Zero-filled first, so head bytes the dossier does not have yet stay zero.
    h.Head.assign(size_t(h.HeadSize), 0);
    dossier.ReadBuffer(h.Head.data(), h.HeadSize, headOffset);
    const std::vector<uint8_t> bytes = h.Encode();

    const std::string path = PathFor(dossier.FileName());
    FJournal.CreateAndOpenFile(path);
    // Header bytes, file flush and folder sync all finish before Begin returns; on any failure End
    // removes the partial journal and the error goes on.
    try {
        FJournal.WriteBuffer(bytes.data(), int64_t(bytes.size()), 0);
        FJournal.FlushFileBuffers();
        SyncFolderOf(path);
    } catch (...) {
        End();
        throw;
    }
    FEnd = int64_t(bytes.size());
    FUnsynced = false;
    // Counts the pages that exist at Begin, a partial last page included: first page at 1024, page
    // size 4096 and length 9217 give (8193 + 4095) / 4096 = 3.
    const int64_t pages = FOriginalSize > FFirstPageOffset ? (FOriginalSize - FFirstPageOffset + FPageSize - 1) / FPageSize : 0;
    FJournaled.assign(size_t(pages), false);
    // One reused record buffer: 12 bytes of page number, salt and CRC, then the page image.
    FRecord.assign(size_t(Header::kRecordHead + FPageSize), 0);
}

void TFVDRollbackJournal::Protect(int64_t position, int64_t count) {
    if (!Active() || count <= 0) return;
    // Example with first page 1024, page size 4096 and an original length of at least 9000:
    // position 5000 and count 4000 give from 5000 and to 9000, so pages 0 and 1 are journaled.
    const int64_t from = std::max(position, FFirstPageOffset);
    const int64_t to = std::min(position + count, FOriginalSize);  // the head is journaled whole at Begin
    if (from >= to) return;
    for (int64_t page = (from - FFirstPageOffset) / FPageSize; page <= (to - 1 - FFirstPageOffset) / FPageSize; ++page) {
        if (FJournaled[size_t(page)]) continue;
        uint8_t* r = FRecord.data();
        // Cleared so that a short read of the last partial page leaves zeros under the CRC.
        std::memset(r + Header::kRecordHead, 0, size_t(FPageSize));
        LDossier->ReadBuffer(r + Header::kRecordHead, FPageSize, FFirstPageOffset + page * FPageSize);
        PutLE<int32_t>(r, int32_t(page));
        PutLE<uint32_t>(r + 4, FSalt);
        PutLE<uint32_t>(r + 8, BlockCrc32(r + Header::kRecordHead, size_t(FPageSize), BlockCrc32(r, 8)));
        // Appended but not flushed; FUnsynced makes the next SyncBeforeWrite flush it.
        FJournal.WriteBuffer(r, int64_t(FRecord.size()), FEnd);
        FEnd += int64_t(FRecord.size());
        FJournaled[size_t(page)] = true;
        FUnsynced = true;
    }
}

// Skips the flush when nothing was appended since the last one.
void TFVDRollbackJournal::SyncBeforeWrite() {
    if (!FUnsynced) return;
    FJournal.FlushFileBuffers();
    FUnsynced = false;
}

void TFVDRollbackJournal::End() {
    if (!Active()) return;
    const std::string path = FJournal.FileName();
    // Close errors are ignored so the file is still deleted and the object left inactive.
    try {
        FJournal.CloseFile();
    } catch (...) {
    }
    DeleteQuietly(path);
    FJournaled.clear();
    FUnsynced = false;
    LDossier = nullptr;
}

// Same as End without the deletion: the journal stays on disk for Recover.
void TFVDRollbackJournal::Close() {
    if (!Active()) return;
    try {
        FJournal.CloseFile();
    } catch (...) {
    }
    FJournaled.clear();
    FUnsynced = false;
    LDossier = nullptr;
}

void TFVDRollbackJournal::Apply(TFVDDatabaseFile& journal, TFVDDatabaseFile& dossier, const Header& h) {
    const int64_t firstPage = h.HeadOffset + h.HeadSize;
    std::vector<uint8_t> r(size_t(Header::kRecordHead + h.PageSize));
    // Records follow one another; the first torn or foreign one ends them (its page was
    // never overwritten: each record is durable before the write it protects).
    for (int64_t at = Header::kSize + h.HeadSize;; at += int64_t(r.size())) {
        // A short read marks the end of the appended records.
        if (journal.ReadBuffer(r.data(), int64_t(r.size()), at) != int64_t(r.size())) break;
        // A different salt or a CRC mismatch stops the loop the same way a short read does.
        if (GetLE<uint32_t>(r.data() + 4) != h.Salt ||
            GetLE<uint32_t>(r.data() + 8) !=
                BlockCrc32(r.data() + Header::kRecordHead, size_t(h.PageSize), BlockCrc32(r.data(), 8)))
            break;
        const int64_t position = firstPage + int64_t(GetLE<int32_t>(r.data())) * h.PageSize;
        // Only the part below the original length is written back: a page starting past it writes
        // nothing, and SetSize then trims what the window appended.
        const int64_t bytes = std::min<int64_t>(h.PageSize, h.OriginalSize - position);
        if (bytes > 0) dossier.WriteBuffer(r.data() + Header::kRecordHead, bytes, position);
    }
    dossier.SetSize(h.OriginalSize);
    // The head says "at rest" only once the pages it covers are durable.
    dossier.FlushFileBuffers();
    dossier.WriteBuffer(h.Head.data(), h.HeadSize, h.HeadOffset);
    dossier.FlushFileBuffers();
}

void TFVDRollbackJournal::RollBack() {
    if (!Active()) return;
    Header h;
    // With no intact header, the exception leaves the journal open and on disk.
    if (!Header::Read(FJournal, h)) throw EFVDException(native::InvalidDatabaseFormat);
    Apply(FJournal, *LDossier, h);
    End();
}

bool TFVDRollbackJournal::Recover(TFVDDatabaseFile& dossier, int64_t headOffset) {
    const std::string path = PathFor(dossier.FileName());
    if (!platform::Env::Default().FileExists(path)) return false;
    uint8_t state = 0;
    // The dossier's state byte decides between hot and stale; if that byte cannot be read, nothing
    // is done.
    if (dossier.ReadBuffer(&state, 1, headOffset + TFVDDBHeader::kWriteChangesStateOffset) != 1) return false;
    TFVDDatabaseFile journal;
    try {
        // The exclusive open fails while the writer still holds the journal.
        journal.OpenFile(path, amReadWrite, smExclusive);
    } catch (const EFVDException&) {
        return false;  // its writer is alive, or the folder refuses: the dossier stays as it is
    }
    Header h;
    const bool usable = Header::Read(journal, h) && h.HeadOffset == headOffset;
    // A consistent dossier makes the journal stale, and it is deleted; an unusable header beside
    // an inconsistent dossier is closed and left where it is.
    if (state == kWriteChangesConsistent || !usable) {
        journal.CloseFile();
        // Stale (the window was sealed), or torn before the dossier was first touched.
        if (state == kWriteChangesConsistent) DeleteQuietly(path);
        return false;
    }
    // The journal is deleted only after Apply has synced the dossier.
    Apply(journal, dossier, h);
    journal.CloseFile();
    DeleteQuietly(path);
    return true;
}

}  // namespace fvd
