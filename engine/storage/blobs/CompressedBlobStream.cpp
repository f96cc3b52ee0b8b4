/*
 * Maps positions in an uncompressed BLOB value onto the bytes of an underlying stream that starts
 * at the descriptor's StartPosition. For acaNone the value is read and written in place. Otherwise
 * OpenBlocks collects the chain of block headers into FHeaders, LoadBlock and StoreBlock move one
 * block at a time through DecompressBuffer and CompressBuffer, and Read, Write, SetSize and
 * Truncate work out which blocks a position touches. After each change the sizes are recalculated
 * and SyncDescriptor copies block size, block count and size into the kept descriptor. Read, Write
 * and Truncate rely on every block but the last holding exactly FBlockSize bytes.
 */
#include "engine/storage/blobs/CompressedBlobStream.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/base/Crc32.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {
// Length of one encoded block header; each block's compressed bytes start this far past its
// header.
constexpr int kHeaderSize = TFVDCompressedStreamBlockHeader::kSize;
}

// Modes 0, 1 to 3, 4 to 6 and above map to growing sizes; for example mode 5 gives 1048576 bytes
// per block.
int32_t TFVDCompressedBLOBStream::DefaultBlockSize(uint8_t mode) {
    if (mode == 0) return 102400;
    if (mode <= 3) return 524288;
    if (mode <= 6) return 1048576;
    return 1572864;
}

TFVDCompressedBLOBStream::TFVDCompressedBLOBStream(TFVDStream& compressedStream, bool repair, bool isNew,
                                                   const TFVDBLOBDescriptor& descriptor)
    : FRepair(repair),
      FStartPosition(descriptor.StartPosition),
      FBlockSize(descriptor.BlockSize),
      FCompressionMode(descriptor.CompressionMode),
      FCompressionAlgorithm(TFVDCompressionAlgorithm(descriptor.CompressionAlgorithm)),
      FCompressedStream(compressedStream),
      FBLOBDescriptor(descriptor) {
    // Fails with error code 10103 when the start position cannot be reached in the underlying
    // stream.
    SeekUnderlying(FStartPosition, 10103);
    if (IsRaw()) {
        FUncompressedSize = isNew ? 0 : descriptor.UncompressedSize;
        int64_t available = FCompressedStream.Size() - FStartPosition;
        // Example: underlying size 1000, start 200 and a stored size of 900 leave 800 available;
        // without repair this throws, with repair the size is cut to 800. A negative size is
        // clamped to 0.
        if (FUncompressedSize < 0 || FUncompressedSize > available) {
            if (!FRepair)
                throw EFVDException(native::StreamSizeTooSmall_10081, FCompressedStream.Size(),
                                    FStartPosition + FUncompressedSize);
            FUncompressedSize = std::clamp<int64_t>(FUncompressedSize, 0, available);
        }
        FCompressedSize = FUncompressedSize;
    } else {
        // Only a new value takes the default; an existing value with a block size of 0 or below is
        // refused on the check that follows.
        if (isNew && FBlockSize == 0) FBlockSize = DefaultBlockSize(FCompressionMode);
        if (FBlockSize <= 0) throw EFVDException(native::StreamBlockSizeZero);
        // A new value starts with no headers and sizes of 0.
        if (!isNew) OpenBlocks(descriptor.NumBlocks);
    }
    FPosition = 0;
    FCurrentHeader = 0;
    SyncDescriptor();
}

// Follows the headers from the start position, each header's OffsetToNextHeader giving the next
// one, and sums their sizes. In repair mode the walk stops at the first header that cannot be read
// or is implausible, keeping the blocks before it; otherwise that header throws.
void TFVDCompressedBLOBStream::OpenBlocks(int64_t numBlocks) {
    int64_t position = FStartPosition;
    uint8_t raw[kHeaderSize];
    for (int64_t i = 0; i < numBlocks; ++i) {
        int64_t size = FCompressedStream.Size();
        if (size - position < kHeaderSize) {
            if (FRepair) break;
            throw EFVDException(native::StreamSizeTooSmall_10082, size, position + kHeaderSize);
        }
        SeekUnderlying(position, 10082);
        if (FCompressedStream.Read(raw, kHeaderSize) != kHeaderSize)
            throw EFVDException(native::StreamSizeTooSmall_10082, size, position + kHeaderSize);
        auto header = TFVDCompressedStreamBlockHeader::Decode(raw);
        int64_t next = position + header.OffsetToNextHeader;
        // A header that cannot lead to a following one (sizes below 0, an offset shorter
        // than the header itself) would loop or overflow: treat it as a failed seek.
        if (header.CompressedSize < 0 || header.UncompressedSize < 0 || header.OffsetToNextHeader < kHeaderSize ||
            header.OffsetToNextHeader > size) {
            if (FRepair) break;
            throw EFVDException(native::CannotSetStreamPosition, next, position, size);
        }
        // The header is stored with its own position so LoadBlock and StoreBlock can find the
        // block again without walking the chain.
        FHeaders.Append(header, position);
        FUncompressedSize += header.UncompressedSize;
        FCompressedSize += header.CompressedSize;
        position = next;
    }
}

// Accepts the position only when the underlying stream reports it landed exactly there; negative
// positions are refused before seeking.
void TFVDCompressedBLOBStream::SeekUnderlying(int64_t position, int code) {
    if (position < 0 || FCompressedStream.SetPosition(position) != position)
        throw EFVDException(code, native::CannotSetStreamPositionAt, position, FCompressedStream.Position(),
                            FCompressedStream.Size());
}

void TFVDCompressedBLOBStream::SyncDescriptor() {
    FBLOBDescriptor.BlockSize = FBlockSize;
    // A raw value has no headers, so its descriptor counts 0 blocks.
    FBLOBDescriptor.NumBlocks = IsRaw() ? 0 : FHeaders.ItemCount();
    FBLOBDescriptor.UncompressedSize = FUncompressedSize;
}

double TFVDCompressedBLOBStream::CompressionRate() const {
    if (IsRaw() || FUncompressedSize == 0) return 0;
    // Example: 250 stored bytes for 1000 uncompressed bytes gives 75.
    return (1.0 - double(FCompressedSize) / double(FUncompressedSize)) * 100.0;
}

// Reads the compressed bytes that follow the header, checks that they fit in the stream and that
// the claimed uncompressed length is at most the block size, decompresses to exactly that length
// and compares the CRC of the decompressed bytes with the header's.
std::vector<uint8_t> TFVDCompressedBLOBStream::LoadBlock(int32_t index) {
    auto& header = FHeaders.Item(index);
    int64_t position = FHeaders.Position(index) + kHeaderSize;
    int64_t size = FCompressedStream.Size();
    if (header.CompressedSize > size - position)
        throw EFVDException(native::CannotReadStreamPosition_10086, position, size, header.CompressedSize,
                            std::max<int64_t>(size - position, 0));
    SeekUnderlying(position, 10086);
    std::vector<uint8_t> packed(size_t(header.CompressedSize));
    // A block with 0 compressed bytes skips the read call.
    int64_t got = packed.empty() ? 0 : FCompressedStream.Read(packed.data(), header.CompressedSize);
    if (got != header.CompressedSize)
        throw EFVDException(native::CannotReadStreamPosition_10086, position, size, header.CompressedSize, got);
    // A block never holds more than B bytes; a larger claim is damage, not an allocation to make.
    if (header.UncompressedSize > FBlockSize)
        throw EFVDException(native::DecompressBufferFailed, int(FCompressionAlgorithm), header.CompressedSize,
                            header.UncompressedSize);
    auto data = DecompressBuffer(FCompressionAlgorithm, packed.data(), packed.size(), size_t(header.UncompressedSize));
    uint32_t crc = BlockCrc32(data.data(), data.size());
    if (crc != header.Crc32) throw EFVDException(native::DecompressBufferFailedCheckSum, crc, header.Crc32);
    return data;
}

// Writes header and compressed bytes at the given position and returns the header for the caller
// to record. The offset to the next header is the header plus the compressed length, so the next
// block is placed right after this one. The three codes let each caller report which step failed.
TFVDCompressedStreamBlockHeader TFVDCompressedBLOBStream::StoreBlock(const std::vector<uint8_t>& data, int64_t position,
                                                                     int seekCode, int headerCode, int dataCode) {
    TFVDCompressedStreamBlockHeader header;
    auto packed = CompressBuffer(FCompressionAlgorithm, FCompressionMode, data.data(), data.size());
    header.CompressedSize = int32_t(packed.size());
    header.UncompressedSize = int32_t(data.size());
    header.Crc32 = BlockCrc32(data.data(), data.size());
    header.OffsetToNextHeader = int64_t(packed.size()) + kHeaderSize;
    uint8_t raw[kHeaderSize];
    header.Encode(raw);
    SeekUnderlying(position, seekCode);
    auto shortWrite = [&](int code, int64_t asked, int64_t written) {
        // The codes that Truncate passes are raised without the position details.
        if (code == 10095 || code == 10096) throw EFVDException(code, native::StreamWriteError);
        throw EFVDException(code, native::CannotWriteStreamAt, FCompressedStream.Position(), FCompressedStream.Size(),
                            asked, written);
    };
    int64_t n = FCompressedStream.Write(raw, kHeaderSize);
    if (n != kHeaderSize) shortWrite(headerCode, kHeaderSize, n);
    n = FCompressedStream.Write(packed.data(), int64_t(packed.size()));
    if (n != int64_t(packed.size())) shortWrite(dataCode, int64_t(packed.size()), n);
    return header;
}

int64_t TFVDCompressedBLOBStream::Read(void* buffer, int64_t count) {
    // Reads at or past the end return 0; reading never extends the value.
    if (count <= 0 || FPosition >= FUncompressedSize) return 0;
    if (IsRaw()) {
        SeekUnderlying(FStartPosition + FPosition, 10079);
        // The count is capped at the bytes left in the value, so a raw read stops at its end even
        // when the underlying stream goes on.
        int64_t n = FCompressedStream.Read(buffer, std::min(count, FUncompressedSize - FPosition));
        FPosition += std::max<int64_t>(n, 0);
        return n;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    // Example: block size 100 and position 250 start at block 2, offset 50 within it; each further
    // pass of the loop takes the next block from its first byte.
    int64_t block = FPosition / FBlockSize;
    while (done < count && FPosition < FUncompressedSize) {
        // The size promises more bytes than the headers hold.
        if (block >= FHeaders.ItemCount()) throw EFVDException(native::CannotReadStream, 0);
        FCurrentHeader = int32_t(block);
        auto data = LoadBlock(int32_t(block));
        int64_t offset = FPosition - block * FBlockSize;
        int64_t n = std::min({int64_t(data.size()) - offset, count - done, FUncompressedSize - FPosition});
        // A block shorter than the offset into it means its headers disagree with the block size.
        if (n <= 0) throw EFVDException(native::CannotReadStream, std::max<int64_t>(n, 0));
        std::memcpy(out + done, data.data() + offset, size_t(n));
        done += n;
        FPosition += n;
        ++block;
    }
    return done;
}

int64_t TFVDCompressedBLOBStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (IsRaw()) {
        SeekUnderlying(FStartPosition + FPosition, 10080);
        int64_t n = FCompressedStream.Write(buffer, count);
        FPosition += std::max<int64_t>(n, 0);
        // The raw size follows the underlying stream, so a write past the old end grows the value
        // and a write inside it leaves the size as it was.
        FUncompressedSize = FCompressedStream.Size() - FStartPosition;
        FCompressedSize = FUncompressedSize;
        if (n > 0) FModified = true;
        SyncDescriptor();
        return n;
    }
    // Compressed values only grow at their end: a write that starts inside the value writes
    // nothing.
    if (FPosition < FUncompressedSize) return 0;
    // A position past the end is first filled with zeros up to that position, so the new bytes
    // land right after them.
    if (FPosition > FUncompressedSize) {
        int64_t target = FPosition;
        SetSize(target);
        if (FPosition != target) SeekUnderlying(target, 10091);
        if (FUncompressedSize != target)
            throw EFVDException(native::InvalidStreamSize_10092, FUncompressedSize, target);
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t remaining = count;
    // Example: block size 100, size 250 and 120 bytes to write: the last block holds 50, takes 50
    // more and is stored again at its old position; the remaining 70 go to a new block in the loop
    // below.
    if (FUncompressedSize % FBlockSize > 0) {
        int32_t last = FHeaders.ItemCount() - 1;
        auto data = LoadBlock(last);
        int64_t take = std::min(remaining, int64_t(FBlockSize) - int64_t(data.size()));
        data.insert(data.end(), in, in + take);
        int32_t oldCompressed = FHeaders.Item(last).CompressedSize;
        FHeaders.Item(last) = StoreBlock(data, FHeaders.Position(last), 10099, 10100, 10101);
        // FCompressedSize follows the change in the rewritten block's compressed length.
        FCompressedSize += FHeaders.Item(last).CompressedSize - oldCompressed;
        FUncompressedSize += take;
        in += take;
        remaining -= take;
    }
    while (remaining > 0) {
        int64_t take = std::min<int64_t>(remaining, FBlockSize);
        int32_t last = FHeaders.ItemCount() - 1;
        // A new block goes right after the last block's compressed bytes, or at the start position
        // when there is none.
        int64_t position = last < 0 ? FStartPosition : FHeaders.Position(last) + FHeaders.Item(last).OffsetToNextHeader;
        std::vector<uint8_t> data(in, in + take);
        auto header = StoreBlock(data, position, 10102, 10100, 10101);
        FHeaders.Append(header, position);
        FCompressedSize += header.CompressedSize;
        FUncompressedSize += take;
        in += take;
        remaining -= take;
    }
    FPosition += count;
    // Points at the last block, or 0 when there is none.
    FCurrentHeader = int32_t(std::max<int64_t>(FHeaders.ItemCount() - 1, 0));
    FModified = true;
    SyncDescriptor();
    return count;
}

int64_t TFVDCompressedBLOBStream::Seek(int64_t offset, TFVDSeekOrigin origin) {
    int64_t base = origin == TFVDSeekOrigin::soBeginning ? 0
                   : origin == TFVDSeekOrigin::soCurrent ? FPosition
                                                         : FUncompressedSize;
    // A target below 0 leaves the position as it was; a target past the end is kept, and a later
    // Write fills the gap with zeros.
    if (base + offset >= 0) FPosition = base + offset;
    FCurrentHeader = (IsRaw() || FUncompressedSize == 0) ? 0 : int32_t(FPosition / FBlockSize);
    return FPosition;
}

void TFVDCompressedBLOBStream::SetSize(int64_t newSize) {
    // Negative sizes are ignored without error.
    if (newSize < 0) return;
    if (IsRaw()) {
        FCompressedStream.SetSize(FStartPosition + newSize);
        FUncompressedSize = newSize;
        FCompressedSize = newSize;
    } else if (newSize > FUncompressedSize) {
        ExtendWithZeros(newSize);
    } else if (newSize < FUncompressedSize) {
        Truncate(newSize);
    } else {
        FModified = true;  // resizing to the same length still counts as writing the value
        return;
    }
    FUncompressedSize = newSize;
    if (FPosition > newSize) FPosition = newSize;
    FModified = true;
    SyncDescriptor();
}

// Appends zeros through Write at most one block at a time, each time setting the position to the
// current end so Write neither refuses nor calls back into SetSize; the caller's position is
// restored afterwards.
void TFVDCompressedBLOBStream::ExtendWithZeros(int64_t newSize) {
    int64_t extension = newSize - FUncompressedSize;
    if (extension <= 0) throw EFVDException(native::InvalidExtensionSize, newSize, FUncompressedSize, extension);
    int64_t saved = FPosition;
    std::vector<uint8_t> zeros(size_t(std::min<int64_t>(extension, FBlockSize)), 0);
    while (FUncompressedSize < newSize) {
        FPosition = FUncompressedSize;
        int64_t chunk = std::min<int64_t>(newSize - FUncompressedSize, int64_t(zeros.size()));
        int64_t written = Write(zeros.data(), chunk);
        if (written != chunk)
            throw EFVDException(native::CannotWriteStreamPosition_10097, FPosition, FUncompressedSize, FBlockSize,
                                written);
    }
    FPosition = saved;
}

// Keeps the blocks that hold the first newSize bytes. Example: block size 100 and newSize 250 keep
// 3 blocks; block 2 is cut to 50 bytes, the underlying stream is cut at its header and the block
// is stored again there. With newSize 200 no block is partial and only the header list shrinks.
void TFVDCompressedBLOBStream::Truncate(int64_t newSize) {
    int32_t keep = int32_t((newSize + FBlockSize - 1) / FBlockSize);
    int64_t inLastBlock = newSize % FBlockSize;
    // Headers that claim other sizes than B may leave fewer blocks than the size implies.
    if (keep > FHeaders.ItemCount()) throw EFVDException(native::CannotReadStream, 0);
    if (inLastBlock > 0) {
        int32_t last = keep - 1;
        auto data = LoadBlock(last);
        data.resize(size_t(inLastBlock));
        int64_t headerPosition = FHeaders.Position(last);
        FCompressedStream.SetSize(headerPosition);
        if (FCompressedStream.Size() != headerPosition)
            throw EFVDException(native::InvalidStreamSize_10093, FCompressedStream.Size(), headerPosition);
        FHeaders.Item(last) = StoreBlock(data, headerPosition, 10094, 10095, 10096);
    }
    FHeaders.Resize(keep);
    // Recalculated from the remaining headers rather than adjusted, since the rewritten block's
    // compressed length changes.
    FCompressedSize = 0;
    for (int32_t i = 0; i < FHeaders.ItemCount(); ++i) FCompressedSize += FHeaders.Item(i).CompressedSize;
    FCurrentHeader = 0;
}

}  // namespace fvd
