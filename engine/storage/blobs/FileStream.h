// Stream over an operating-system file (through the platform Env), read and written at
// 64-bit positions. A temporary file stream is created with a unique name (prefix + random
// suffix, mode 0600, never an existing file) and removed from its folder at once, so it
// vanishes when the stream is freed or the process dies. Open/create failures raise
// EFVDException 10104 with the system's cause.
#pragma once

#include <memory>
#include <string>

#include "engine/storage/blobs/Stream.h"
#include "platform/Env.h"

namespace fvd {

class TFVDFileStream : public TFVDStream {
public:
    enum TFVDFileMode : uint16_t { fmOpenRead = 0, fmOpenReadWrite = 2, fmCreate = 0xFF00 };

    TFVDFileStream(const std::string& fileName, uint16_t mode);
    ~TFVDFileStream() override;
    TFVDFileStream(const TFVDFileStream&) = delete;
    TFVDFileStream& operator=(const TFVDFileStream&) = delete;

    // A new, private, delete-on-close file in `folder` (the user's temporary folder when
    // empty: $TMPDIR, else /tmp) whose name starts with `prefix`.
    static std::unique_ptr<TFVDFileStream> CreateTemporary(const std::string& prefix, const std::string& folder = "");
    // The folder temporary files go to when none is named.
    static std::string TemporaryFolder();

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TFVDSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    const std::string& FileName() const { return FFileName; }
    bool IsTemporary() const { return FIsTemporary; }

private:
    TFVDFileStream() = default;

    std::unique_ptr<platform::File> FFile;
    std::string FFileName;
    uint16_t FMode = 0;
    bool FIsTemporary = false;
    int64_t FPosition = 0;
};

}  // namespace fvd
