/*
 * Adapts a platform file to the engine's stream interface. One position, kept in the object,
 * drives every ReadAt and WriteAt call. Platform errors become EFVDException only when opening;
 * later they show up as short counts, a zero size or no change.
 */
#include "engine/storage/blobs/FileStream.h"

#include "engine/storage/base/FVDException.h"

namespace fvd {

using platform::EnvError;

TFVDFileStream::TFVDFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName), FMode(mode) {
    // fmCreate makes a private new file and fmOpenReadWrite opens for reading and writing; any
    // other mode value opens read-only.
    const platform::OpenMode openMode = mode == fmCreate          ? platform::OpenMode::CreatePrivate
                                        : mode == fmOpenReadWrite ? platform::OpenMode::ReadWrite
                                                                  : platform::OpenMode::ReadOnly;
    try {
        FFile = platform::Env::Default().OpenFile(fileName, openMode, platform::ShareMode::None);
    } catch (const EnvError& e) {
        throw EFVDException(native::CannotCreateFile, fileName).WithCause(e.Cause(), e.Errno());
    }
}

TFVDFileStream::~TFVDFileStream() = default;

std::string TFVDFileStream::TemporaryFolder() { return platform::Env::Default().TemporaryFolder(); }

std::unique_ptr<TFVDFileStream> TFVDFileStream::CreateTemporary(const std::string& prefix, const std::string& folder) {
    // The private default constructor leaves the file unset; the fields below are filled only once
    // the temporary file exists.
    std::unique_ptr<TFVDFileStream> stream(new TFVDFileStream());
    try {
        stream->FFile = platform::Env::Default().NewTemporaryFile(prefix, folder);
    } catch (const EnvError& e) {
        throw EFVDException(native::CannotCreateFile, e.Path()).WithCause(e.Cause(), e.Errno());
    }
    stream->FFileName = stream->FFile->Path();
    stream->FMode = fmCreate;
    stream->FIsTemporary = true;
    return stream;
}

int64_t TFVDFileStream::Read(void* buffer, int64_t count) {
    // A stream reports a failed transfer as a short count; its callers check the count.
    int64_t done = 0;
    try {
        // A failed read counts as 0 bytes, so the position stays where it was.
        done = FFile->ReadAt(FPosition, buffer, count);
    } catch (const EnvError&) {
    }
    FPosition += done;
    return done;
}

int64_t TFVDFileStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    try {
        FFile->WriteAt(FPosition, buffer, count);
        // Writes count as all or nothing: a failed WriteAt returns 0 and leaves the position and
        // the modified flag untouched.
        done = count;
    } catch (const EnvError&) {
    }
    FPosition += done;
    if (done > 0) FModified = true;
    return done;
}

int64_t TFVDFileStream::Seek(int64_t offset, TFVDSeekOrigin origin) {
    int64_t base = origin == TFVDSeekOrigin::soBeginning ? 0 : origin == TFVDSeekOrigin::soCurrent ? FPosition : Size();
    // A target before the start is ignored, and the current position is returned either way, so a
    // caller can compare it with the one it asked for.
    if (base + offset >= 0) FPosition = base + offset;
    return FPosition;
}

int64_t TFVDFileStream::Size() {
    try {
        return FFile->Size();
    } catch (const EnvError&) {
        return 0;
    }
}

void TFVDFileStream::SetSize(int64_t newSize) {
    try {
        FFile->Truncate(newSize);
    } catch (const EnvError&) {
        return;
    }
    // The position is pulled back to the new end only after a successful truncate; a failure
    // returns with position and modified flag unchanged.
    if (FPosition > newSize) FPosition = newSize;
    FModified = true;
}

}  // namespace fvd
