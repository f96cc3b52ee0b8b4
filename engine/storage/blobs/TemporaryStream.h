// A stream that keeps its bytes in memory up to FMemoryLimit (1 MiB; exactly 1 MiB stays in
// memory) and moves them to a private delete-on-close file prefixed "FVD" when a write or a
// resize would go past it, unless temporary files are disabled. The position carries over.
#pragma once

#include <memory>
#include <string>

#include "engine/storage/blobs/FileStream.h"
#include "engine/storage/blobs/MemoryStream.h"

namespace fvd {

class TFVDTemporaryStream : public TFVDStream {
public:
    // `folder`: where the spill file goes (the user's temporary folder when empty).
    explicit TFVDTemporaryStream(bool disableTempFiles = false, const std::string& folder = "");

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TFVDSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    bool InMemory() const { return FInMemory; }
    // The spill file's name (empty while in memory); the file itself is already unlinked.
    const std::string& FileName() const { return FFileName; }

    static constexpr int32_t kMemoryLimit = 1048576;

private:
    TFVDStream& Current();
    void SpillIfNeeded(int64_t newEnd);

    int32_t FMemoryLimit = kMemoryLimit;
    TFVDMemoryStream FMemoryStream;
    std::unique_ptr<TFVDFileStream> FFileStream;
    std::string FFileName;
    std::string FFolder;
    bool FInMemory = true;
    bool FDisableTempFiles = false;
};

}  // namespace fvd
