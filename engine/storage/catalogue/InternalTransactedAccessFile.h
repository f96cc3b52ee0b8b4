// An internal file of the catalogue kept in a chain of pages of one type (linked by
// NextPageNo, -1 ends it) that go through the page cache and the session's commit. The
// first page's data area starts with a 10-byte header: 10, the stored size (int32), the
// uncompressed size (int32) and the compression algorithm of the stored bytes; the stored
// bytes follow, then fill every next page's whole data area. A damaged chain or header
// raises an EFVDException; walks are bounded, so a looping chain cannot hang.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/blobs/Compression.h"
#include "engine/storage/file/PageManager.h"

namespace fvd {

struct TFVDInternalFileHeader {
    static constexpr int kSize = 10;

    int32_t StoredSize = 0;
    int32_t UncompressedSize = 0;
    uint8_t CompressionAlgorithm = acaNone;

    void Encode(uint8_t* out) const;
    // Raises 20164 "Invalid table header data" when the header is not a file header.
    static TFVDInternalFileHeader Decode(const uint8_t* in);
};

class TFVDInternalDBTransactedAccessFile {
public:
    TFVDInternalDBTransactedAccessFile(TFVDPageManager& PageManager, uint16_t pageTypeId);

    // A new empty file (one page). Already open: 20157.
    void CreateFile(int32_t SessionID);
    void OpenFile(int32_t StartPageNo);
    void CloseFile() { FStartPageNo = -1; }
    // Removes every page of the chain; the file is then closed.
    void DeleteFile(int32_t SessionID);
    // Rewrites the first page's header as an empty file of this type.
    void InitFileHeader(int32_t SessionID);

    TFVDInternalFileHeader GetFileSize(int32_t SessionID);
    int32_t GetSize(int32_t SessionID) { return GetFileSize(SessionID).UncompressedSize; }
    // The first Size uncompressed bytes. More than the file holds: 30387.
    void ReadFile(int32_t SessionID, void* Buffer, int32_t Size);
    std::vector<uint8_t> ReadAll(int32_t SessionID);
    // Replaces the content; compressed with `Algorithm` at `CompressionLevel` unless acaNone.
    void WriteFile(int32_t SessionID, const void* Buffer, int32_t Size, uint8_t CompressionLevel,
                   TFVDCompressionAlgorithm Algorithm);

    bool IsOpened() const { return FStartPageNo >= 0; }
    int32_t StartPageNo() const { return FStartPageNo; }
    uint16_t PageTypeID() const { return FPageTypeID; }

private:
    void CheckOpened(const char* operation) const;
    // The pages of the chain in order (at most `limit`, all when limit < 0).
    std::vector<int32_t> ChainPages(int32_t SessionID, int64_t limit);
    TFVDPage* GetFilePage(int32_t SessionID, int32_t PageNo);

    TFVDPageManager& LPageManager;
    int32_t FStartPageNo = -1;
    uint16_t FPageTypeID;
};

}  // namespace fvd
