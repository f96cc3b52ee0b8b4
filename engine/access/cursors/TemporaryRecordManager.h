// The records of a temporary table (TFVDTemporaryRecordManager): appended once, never
// changed, identified by their sequence number (record n has PageNo = low 32 bits of n,
// PageItemNo = bits 32..47). The first records stay in a memory cache up to a budget of a
// tenth of the available memory; later ones go through a write buffer of FRecordsPerPage
// records to a private spill file (mode 0600, removed from its folder at once, so it
// vanishes when closed). With temporary files disabled everything stays in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/records/NavigationInfo.h"
#include "engine/storage/file/PageTypes.h"
#include "platform/Env.h"

namespace fvd {

// Available physical memory in bytes (a fixed 256 MiB when the system does not say).
int64_t AvailablePhysicalMemory();

// A private temporary file in the system's temporary directory, removed from the directory
// at creation: nothing is left behind whatever way the process ends. Raises 10104 when it
// cannot be made.
class TFVDSpillFile {
public:
    TFVDSpillFile();
    ~TFVDSpillFile();
    TFVDSpillFile(const TFVDSpillFile&) = delete;
    TFVDSpillFile& operator=(const TFVDSpillFile&) = delete;
    // Whole transfers at a position; false on a short write or read.
    bool WriteAt(int64_t Position, const uint8_t* Data, int64_t Count);
    bool ReadAt(int64_t Position, uint8_t* Data, int64_t Count);
    int64_t Size() const;

private:
    std::unique_ptr<platform::File> FFile;
};

class TFVDTemporaryRecordManager {
public:
    // maxCachedRecordCount < 0: a tenth of the available memory divided by the record size.
    TFVDTemporaryRecordManager(int32_t recordSize, bool DisableTempFiles, int32_t allocRecordsBy = 1000,
                               int32_t recordsPerPage = 10, int64_t maxCachedRecordCount = -1);
    ~TFVDTemporaryRecordManager();

    // Appends; false when the record could not be stored.
    bool AddRecord(const uint8_t* Record, TFVDPageItemID& RecordID);
    // Reads record n (10127, 10129, 10130 on failure).
    void ReadRecord(int64_t n, uint8_t* Record);
    // Navigation by sequence number (see NavigationInfo.h).
    void GetRecordBuffer(TFVDNavigationInfo& nav);
    void Empty();

    int64_t RecordCount() const { return FRecordCount; }
    int64_t MaxCachedRecordCount() const { return FMaxCachedRecordCount; }
    bool HasSpillFile() const { return FTempPageFile != nullptr; }

    static TFVDPageItemID IDOf(int64_t n) { return {int32_t(uint32_t(n)), uint16_t(uint64_t(n) >> 32)}; }
    static int64_t NumberOf(const TFVDPageItemID& id) {
        return int64_t(uint32_t(id.PageNo)) | int64_t(id.PageItemNo) << 32;
    }

private:
    void FlushWriteBuffer();

    int32_t FRecordSize;
    bool FDisableTempFiles;
    int32_t FAllocRecordsBy;
    int32_t FRecordsPerPage;
    int64_t FMaxCachedRecordCount;
    int64_t FRecordCount = 0;
    int64_t FCachedRecordCount = 0;
    std::vector<uint8_t> FCache;
    std::vector<uint8_t> FTempPage;
    int32_t FTempPageRecordCount = 0;
    std::unique_ptr<TFVDSpillFile> FTempPageFile;
};

}  // namespace fvd
