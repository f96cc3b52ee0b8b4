// Presents a stored BLOB value as its uncompressed bytes. With acaNone the stored bytes are
// the value; otherwise they are blocks of BlockSize uncompressed bytes, each a 20-byte
// header and one compressed stream, so a read at any position decompresses only the blocks
// it needs. A value only grows at its end (a write before the end writes nothing and
// returns 0); SetSize truncates or zero-extends. Corrupt stored bytes raise EFVDException
// (10081-10104), never crash. The underlying stream is not owned and must outlive this one.
#pragma once

#include <vector>

#include "engine/storage/blobs/Compression.h"
#include "engine/storage/blobs/Stream.h"
#include "engine/storage/blobs/StreamBlockHeader.h"

namespace fvd {

class TFVDCompressedBLOBStream : public TFVDStream {
public:
    // `isNew`: start an empty value at the descriptor's StartPosition; else read the value's
    // NumBlocks block headers there. `repair`: keep what can be read of a damaged value.
    TFVDCompressedBLOBStream(TFVDStream& compressedStream, bool repair, bool isNew,
                             const TFVDBLOBDescriptor& descriptor);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TFVDSeekOrigin origin) override;
    int64_t Size() override { return FUncompressedSize; }  // uncompressed size U
    void SetSize(int64_t newSize) override;

    // Size of the underlying stream (the stored bytes, plus whatever it held before them).
    int64_t CompressedSize() { return FCompressedStream.Size(); }
    // (1 - stored / uncompressed) x 100; 0 for acaNone or an empty value.
    double CompressionRate() const;
    int64_t NumBlocks() const { return FHeaders.ItemCount(); }
    int32_t BlockSize() const { return FBlockSize; }
    // The descriptor kept up to date with NumBlocks and UncompressedSize.
    const TFVDBLOBDescriptor& BLOBDescriptor() const { return FBLOBDescriptor; }
    TFVDStream& CompressedStream() { return FCompressedStream; }

    // Block size a new value takes when its descriptor gives none.
    static int32_t DefaultBlockSize(uint8_t mode);

private:
    bool IsRaw() const { return FCompressionAlgorithm == acaNone; }
    void OpenBlocks(int64_t numBlocks);
    std::vector<uint8_t> LoadBlock(int32_t index);
    TFVDCompressedStreamBlockHeader StoreBlock(const std::vector<uint8_t>& data, int64_t position, int seekCode,
                                               int headerCode, int dataCode);
    void SeekUnderlying(int64_t position, int code);
    void ExtendWithZeros(int64_t newSize);
    void Truncate(int64_t newSize);
    void SyncDescriptor();

    bool FRepair;
    TFVDCompressedStreamBlockHeadersArray FHeaders;
    int64_t FUncompressedSize = 0;
    int64_t FCompressedSize = 0;  // sum of the blocks' CompressedSize (U for acaNone)
    int64_t FStartPosition = 0;
    int32_t FCurrentHeader = 0;
    int64_t FPosition = 0;
    int32_t FBlockSize = 0;
    uint8_t FCompressionMode = 0;
    TFVDCompressionAlgorithm FCompressionAlgorithm = acaNone;
    TFVDStream& FCompressedStream;
    TFVDBLOBDescriptor FBLOBDescriptor;
};

}  // namespace fvd
