// Stream over a growable byte buffer. Positions beyond the end are allowed: a write there
// fills the gap with zeros. Growth reserves twice the new size, so appending is amortised.
#pragma once

#include <vector>

#include "engine/storage/blobs/Stream.h"

namespace fvd {

class TFVDMemoryStream : public TFVDStream {
public:
    TFVDMemoryStream() = default;
    explicit TFVDMemoryStream(std::vector<uint8_t> bytes) : FBuffer(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TFVDSeekOrigin origin) override;
    int64_t Size() override { return int64_t(FBuffer.size()); }
    void SetSize(int64_t newSize) override;

    const std::vector<uint8_t>& Bytes() const { return FBuffer; }

private:
    std::vector<uint8_t> FBuffer;
    int64_t FPosition = 0;
};

}  // namespace fvd
