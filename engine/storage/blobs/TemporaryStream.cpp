/*
 * Forwards every stream call to the backing stream that is current: the memory stream until the
 * first spill, and the file stream after it. Before each write or resize it checks whether the new
 * end passes the memory limit.
 */
#include "engine/storage/blobs/TemporaryStream.h"

#include "engine/storage/base/FVDException.h"

namespace fvd {

TFVDTemporaryStream::TFVDTemporaryStream(bool disableTempFiles, const std::string& folder)
    : FFolder(folder), FDisableTempFiles(disableTempFiles) {}

TFVDStream& TFVDTemporaryStream::Current() {
    if (FInMemory) return FMemoryStream;
    return *FFileStream;
}

void TFVDTemporaryStream::SpillIfNeeded(int64_t newEnd) {
    // Spills at most once, because after FInMemory turns false the file stream takes all later
    // growth. An end of exactly 1048576 stays in memory.
    if (!FInMemory || FDisableTempFiles || newEnd <= FMemoryLimit) return;
    auto file = TFVDFileStream::CreateTemporary("FVD", FFolder);
    const auto& bytes = FMemoryStream.Bytes();
    if (!bytes.empty() && file->Write(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size()))
        throw EFVDException(native::CannotCreateFile, file->FileName());
    // Restoring the cursor makes the write that triggered the spill land at the same offset in the
    // file.
    file->SetPosition(FMemoryStream.Position());
    FFileName = file->FileName();
    FFileStream = std::move(file);
    // Replacing the memory stream frees its buffer once the file holds the bytes.
    FMemoryStream = TFVDMemoryStream();
    FInMemory = false;
}

int64_t TFVDTemporaryStream::Read(void* buffer, int64_t count) { return Current().Read(buffer, count); }

int64_t TFVDTemporaryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // The check uses the end this write would reach, so bytes that cross the limit go straight to
    // the file.
    SpillIfNeeded(Current().Position() + count);
    int64_t n = Current().Write(buffer, count);
    if (n > 0) FModified = true;
    return n;
}

int64_t TFVDTemporaryStream::Seek(int64_t offset, TFVDSeekOrigin origin) { return Current().Seek(offset, origin); }

int64_t TFVDTemporaryStream::Size() { return Current().Size(); }

void TFVDTemporaryStream::SetSize(int64_t newSize) {
    SpillIfNeeded(newSize);
    Current().SetSize(newSize);
    // The wrapper's own flag is what Modified() reports, whatever the inner stream records.
    FModified = true;
}

}  // namespace fvd
