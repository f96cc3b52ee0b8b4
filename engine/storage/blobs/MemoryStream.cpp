/*
 * Implements the in-memory stream over FBuffer with a single cursor, FPosition. Reads copy out the
 * bytes between the cursor and the end. Writes grow the vector when needed and move the cursor
 * past what they wrote. Writes and SetSize both set the modified flag.
 */
#include "engine/storage/blobs/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace fvd {

int64_t TFVDMemoryStream::Read(void* buffer, int64_t count) {
    int64_t size = Size();
    // A cursor at or past the end, for example after a Seek beyond Size, reads nothing.
    if (count <= 0 || FPosition >= size) return 0;
    int64_t n = std::min(count, size - FPosition);
    std::memcpy(buffer, FBuffer.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TFVDMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int64_t end = FPosition + count;
    if (end > Size()) {
        // Reserving twice the new end means repeated appends reallocate only when the size
        // doubles. The resize then zero-fills any gap left before FPosition.
        if (size_t(end) > FBuffer.capacity()) FBuffer.reserve(size_t(end) * 2);
        FBuffer.resize(size_t(end));
    }
    std::memcpy(FBuffer.data() + FPosition, buffer, size_t(count));
    FPosition = end;
    FModified = true;
    return count;
}

int64_t TFVDMemoryStream::Seek(int64_t offset, TFVDSeekOrigin origin) {
    int64_t base = origin == TFVDSeekOrigin::soBeginning ? 0 : origin == TFVDSeekOrigin::soCurrent ? FPosition : Size();
    if (base + offset >= 0) FPosition = base + offset;
    return FPosition;
}

void TFVDMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) return;
    FBuffer.resize(size_t(newSize));
    // The cursor is clamped so that a shrink never leaves it past the new end.
    if (FPosition > newSize) FPosition = newSize;
    FModified = true;
}

}  // namespace fvd
