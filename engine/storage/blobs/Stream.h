// Base of the engine's byte streams: 64-bit positions, reads and writes that return the
// number of bytes moved (short counts are the caller's to judge), and a modified flag that
// writes set. A stream belongs to one cursor or table and is not shared between threads.
#pragma once

#include <cstdint>
#include <vector>

namespace fvd {

enum class TFVDSeekOrigin { soBeginning, soCurrent, soEnd };

class TFVDStream {
public:
    virtual ~TFVDStream() = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position; a target before 0 leaves the position where it was.
    virtual int64_t Seek(int64_t offset, TFVDSeekOrigin origin) = 0;
    virtual int64_t Size() = 0;
    virtual void SetSize(int64_t newSize) = 0;

    int64_t Position() { return Seek(0, TFVDSeekOrigin::soCurrent); }
    int64_t SetPosition(int64_t position) { return Seek(position, TFVDSeekOrigin::soBeginning); }

    // Copies `count` bytes (all remaining bytes when count <= 0, from position 0) from
    // source in chunks of FBlockSize; returns the bytes copied.
    int64_t CopyFrom(TFVDStream& source, int64_t count);
    // All bytes from position 0 to the end; the position is left at the end.
    std::vector<uint8_t> ReadAll();

    bool Modified() const { return FModified; }
    void SetModified(bool modified) { FModified = modified; }
    int32_t BlockSize() const { return FBlockSize; }

protected:
    int32_t FBlockSize = 102400;  // copy chunk size
    bool FModified = false;
};

}  // namespace fvd
