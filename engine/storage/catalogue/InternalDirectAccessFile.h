// An internal file whose bytes serve as byte-range lock targets (active sessions, table
// locks): a chain of pages of one type with the 10-byte file header on the first page (only
// the 10 and the int32 size are used). Its pages are created through the session (the
// caller commits) and afterwards read, written and locked directly in the file, bypassing
// the cache. Content byte p lies on chain page (p + 10) div D at data offset (p + 10) mod D.
// Its size is fixed at creation.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/file/DiskPageManager.h"

namespace fvd {

class TFVDInternalDBDirectAccessFile {
public:
    TFVDInternalDBDirectAccessFile(TFVDDiskPageManager& PageManager, uint16_t pageTypeId);

    void CreateFile(int32_t SessionID, int32_t Size);
    // Reads the size and the chain's page numbers from the file.
    void OpenFile(int32_t StartPageNo);
    void CloseFile();
    void DeleteFile(int32_t SessionID);

    int32_t GetSize() const { return FFileSize; }
    // Bytes the chain's pages can hold (the size is capped by it when opening).
    int64_t Capacity() const;
    void ReadBuffer(void* Buffer, int32_t Count, int32_t Position);
    void WriteBuffer(const void* Buffer, int32_t Count, int32_t Position);

    bool LockFile() { return LPageManager.LockPageByte(FStartPageNo, kDiskPageHeaderSize); }
    bool UnlockFile() { return LPageManager.UnlockPageByte(FStartPageNo, kDiskPageHeaderSize); }
    bool LockByte(int32_t ByteNo);
    bool UnlockByte(int32_t ByteNo);
    bool IsByteLocked(int32_t ByteNo);
    bool IsRegionLocked(int32_t ByteNo, int32_t ByteCount);

    bool IsOpened() const { return FStartPageNo >= 0; }
    int32_t StartPageNo() const { return FStartPageNo; }
    const std::vector<int32_t>& FilePages() const { return FFilePages; }

private:
    void CheckOpened(const char* operation) const;
    // Page number and offset inside the page (header included) of content byte p.
    void Locate(int64_t p, int32_t& pageNo, int32_t& offset) const;
    // Calls region(done, pageNo, offset, n) for each page's share of [position, position + count).
    template <typename Region>
    void ForEachPageRegion(int32_t position, int32_t count, Region&& region) const;

    TFVDDiskPageManager& LPageManager;
    int32_t FStartPageNo = -1;
    uint16_t FPageTypeID;
    int32_t FFileSize = 0;
    std::vector<int32_t> FFilePages;
};

}  // namespace fvd
