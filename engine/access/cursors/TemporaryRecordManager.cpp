/*
 * Stores a temporary table's fixed-size records by sequence number. AddRecord fills a growing
 * memory cache until it holds FMaxCachedRecordCount records. After that, records gather in a write
 * buffer of FRecordsPerPage records, which FlushWriteBuffer writes to a spill file created on
 * first need. ReadRecord finds record n in the cache, in the unwritten buffer, or in the file at
 * (n - FMaxCachedRecordCount) x record size; this works because the cache fills exactly up to that
 * count before anything spills. TFVDSpillFile turns platform errors into a boolean result or an
 * engine exception for the code above it.
 */
#include "engine/access/cursors/TemporaryRecordManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/access/cursors/SlotStep.h"
#include "engine/storage/base/FVDException.h"
#include "platform/Env.h"

namespace fvd {

int64_t AvailablePhysicalMemory() {
    const int64_t bytes = platform::Env::Default().AvailableMemory();
    // A non-positive answer from the platform counts as unknown, and the fixed fallback keeps the
    // derived budgets above zero.
    return bytes > 0 ? bytes : int64_t(256) * 1024 * 1024;
}

TFVDSpillFile::TFVDSpillFile() {
    // Private and removed from its folder at once: the data lives until the file is closed,
    // whatever way the process ends.
    try {
        FFile = platform::Env::Default().NewTemporaryFile("FVD", "");
    } catch (const platform::EnvError& e) {
        // The platform error becomes a CannotCreateFile engine exception carrying the path, cause
        // and errno, so callers deal only with EFVDException.
        throw EFVDException(native::CannotCreateFile, e.Path()).WithCause(e.Cause(), e.Errno());
    }
}

TFVDSpillFile::~TFVDSpillFile() = default;

bool TFVDSpillFile::WriteAt(int64_t Position, const uint8_t* Data, int64_t Count) {
    try {
        FFile->WriteAt(Position, Data, Count);
        return true;
    } catch (const platform::EnvError&) {
        return false;
    }
}

bool TFVDSpillFile::ReadAt(int64_t Position, uint8_t* Data, int64_t Count) {
    try {
        // A read returning fewer bytes than asked, as past the end of the file, counts as failure
        // just like an error.
        return FFile->ReadAt(Position, Data, Count) == Count;
    } catch (const platform::EnvError&) {
        return false;
    }
}

int64_t TFVDSpillFile::Size() const {
    try {
        return FFile->Size();
    } catch (const platform::EnvError&) {
        // Within this file Size only feeds error details, so a failing query reports 0 rather than
        // raising a second error.
        return 0;
    }
}

TFVDTemporaryRecordManager::TFVDTemporaryRecordManager(int32_t recordSize, bool DisableTempFiles,
                                                       int32_t allocRecordsBy, int32_t recordsPerPage,
                                                       int64_t maxCachedRecordCount)
    : FRecordSize(std::max(recordSize, 1)),
      FDisableTempFiles(DisableTempFiles),
      FAllocRecordsBy(std::max(allocRecordsBy, 1)),
      FRecordsPerPage(std::max(recordsPerPage, 1)),
      FMaxCachedRecordCount(maxCachedRecordCount >= 0 ? maxCachedRecordCount
                                                      : AvailablePhysicalMemory() / 10 / FRecordSize) {
    // The write buffer is sized once for FRecordsPerPage records and reused after each flush.
    FTempPage.resize(size_t(FRecordsPerPage) * size_t(FRecordSize));
}

TFVDTemporaryRecordManager::~TFVDTemporaryRecordManager() = default;

void TFVDTemporaryRecordManager::FlushWriteBuffer() {
    if (FTempPageRecordCount == 0) return;
    const int64_t first = FRecordCount - FTempPageRecordCount;
    // Example: with a budget of 1000 cached records, 100-byte records and a full buffer holding
    // records 1000..1009, the write lands at offset 0; the next batch, starting at 1010, lands at
    // offset 1000.
    const int64_t position = (first - FMaxCachedRecordCount) * FRecordSize;
    if (!FTempPageFile->WriteAt(position, FTempPage.data(), int64_t(FTempPageRecordCount) * FRecordSize))
        throw EFVDException(native::StreamWriteFailed);
    FTempPageRecordCount = 0;
}

bool TFVDTemporaryRecordManager::AddRecord(const uint8_t* Record, TFVDPageItemID& RecordID) {
    try {
        const int64_t allocated = int64_t(FCache.size()) / FRecordSize;
        bool toCache = FCachedRecordCount < allocated;
        // The cache grows by FAllocRecordsBy records at a time. Without temp files it has no
        // limit; otherwise the last step is capped so the cache ends exactly at
        // FMaxCachedRecordCount.
        if (!toCache && (FDisableTempFiles || allocated < FMaxCachedRecordCount)) {
            int64_t grown = allocated + FAllocRecordsBy;
            if (!FDisableTempFiles) grown = std::min(grown, FMaxCachedRecordCount);
            FCache.resize(size_t(grown) * size_t(FRecordSize));
            toCache = true;
        }
        if (toCache) {
            // Cached records fill slots 0..FCachedRecordCount-1 with no gap, so while caching
            // FRecordCount equals FCachedRecordCount and this offset is the next free slot.
            std::memcpy(FCache.data() + FRecordCount * FRecordSize, Record, size_t(FRecordSize));
            ++FCachedRecordCount;
        } else {
            if (!FTempPageFile) FTempPageFile = std::make_unique<TFVDSpillFile>();
            // The buffer is flushed only when it is full and another record arrives, so the last
            // partial batch stays in memory and ReadRecord serves it from FTempPage.
            if (FTempPageRecordCount >= FRecordsPerPage) FlushWriteBuffer();
            std::memcpy(FTempPage.data() + int64_t(FTempPageRecordCount) * FRecordSize, Record, size_t(FRecordSize));
            ++FTempPageRecordCount;
        }
    } catch (const EFVDException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    RecordID = IDOf(FRecordCount);
    ++FRecordCount;
    return true;
}

void TFVDTemporaryRecordManager::ReadRecord(int64_t n, uint8_t* Record) {
    if (n < 0 || n >= FRecordCount) throw EFVDException(native::RecordRetrievalFailed);
    if (n < FCachedRecordCount) {
        std::memcpy(Record, FCache.data() + n * FRecordSize, size_t(FRecordSize));
        return;
    }
    // Records from waitingFrom on are still in the write buffer and not yet in the file.
    const int64_t waitingFrom = FRecordCount - FTempPageRecordCount;
    if (n >= waitingFrom) {
        std::memcpy(Record, FTempPage.data() + (n - waitingFrom) * FRecordSize, size_t(FRecordSize));
        return;
    }
    const int64_t position = (n - FMaxCachedRecordCount) * FRecordSize;
    if (!FTempPageFile->ReadAt(position, Record, FRecordSize))
        throw EFVDException(native::CannotReadStreamPosition_10130, position, FTempPageFile->Size(), FRecordSize, 0);
}

void TFVDTemporaryRecordManager::GetRecordBuffer(TFVDNavigationInfo& nav) {
    if (FRecordCount == 0) {
        nav.GetRecordResult = grrEOF;
        return;
    }
    const int64_t n =
        StepSlot(nav, NumberOf(nav.RecordID), FRecordCount, [this](int64_t k) { return k >= 0 && k < FRecordCount; });
    // On a negative step result, nav keeps what StepSlot set, and the record id and position flags
    // are not touched.
    if (n < 0) return;
    if (nav.RecordBuffer) ReadRecord(n, nav.RecordBuffer);
    nav.RecordID = IDOf(n);
    nav.FirstPosition = false;
    nav.LastPosition = false;
    nav.GetRecordResult = grrOK;
}

void TFVDTemporaryRecordManager::Empty() {
    FRecordCount = 0;
    FCachedRecordCount = 0;
    FCache.clear();
    FCache.shrink_to_fit();
    FTempPageRecordCount = 0;
    // Dropping the spill file closes it; the next spilled record creates a new one.
    FTempPageFile.reset();
}

}  // namespace fvd
