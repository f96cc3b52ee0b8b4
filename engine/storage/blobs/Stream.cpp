/*
 * Generic helpers built only on the virtual Read, Write, Seek and Size, so every derived stream
 * gets chunked copying and whole-stream reading.
 */
#include "engine/storage/blobs/Stream.h"

#include <algorithm>

namespace fvd {

int64_t TFVDStream::CopyFrom(TFVDStream& source, int64_t count) {
    if (count <= 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // The chunk is never larger than the count. Copying 250000 bytes takes three rounds of 102400,
    // 102400 and 45200.
    std::vector<uint8_t> chunk(size_t(std::min<int64_t>(count, FBlockSize)));
    int64_t copied = 0;
    while (copied < count) {
        int64_t want = std::min<int64_t>(count - copied, int64_t(chunk.size()));
        int64_t got = source.Read(chunk.data(), want);
        if (got <= 0) break;
        int64_t put = Write(chunk.data(), got);
        copied += put;
        // A short write stops the copy. The return value then counts only what the destination
        // took.
        if (put != got) break;
    }
    return copied;
}

std::vector<uint8_t> TFVDStream::ReadAll() {
    int64_t size = Size();
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(size, 0)));
    SetPosition(0);
    int64_t got = bytes.empty() ? 0 : Read(bytes.data(), size);
    // Shrinks the result to what Read actually returned.
    bytes.resize(size_t(std::max<int64_t>(got, 0)));
    return bytes;
}

}  // namespace fvd
