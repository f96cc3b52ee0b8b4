/*
 * Builds the stream through which a cursor reads and writes a BLOB field. CreateLocalBlobStream
 * takes the compression settings from the field and copies any stored value into fresh temporary
 * storage. It then wraps that storage in a compressed stream. BlobFieldRead clears the field again
 * if the copy or its check throws before Keep().
 */
#include "engine/storage/blobs/LocalBlobStream.h"

#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// A BLOB field of a record buffer being read into a stream: cleared on the way out unless
// Keep() ran, so that a value that could not be read is not left referenced by the buffer.
class BlobFieldRead {
public:
    BlobFieldRead(TFVDDiskBlobManager& blobs, uint8_t* recordBuffer, int32_t fieldNo)
        : LBlobs(blobs), FRecordBuffer(recordBuffer), FFieldNo(fieldNo) {}
    ~BlobFieldRead() {
        if (FKept) return;
        // A destructor may run while an exception unwinds, so a failure here is swallowed rather
        // than let out.
        try {
            LBlobs.ClearBlobInRecordBuffer(FRecordBuffer, FFieldNo, true);
        } catch (...) {
        }
    }
    BlobFieldRead(const BlobFieldRead&) = delete;
    BlobFieldRead& operator=(const BlobFieldRead&) = delete;
    void Keep() { FKept = true; }

private:
    TFVDDiskBlobManager& LBlobs;
    uint8_t* FRecordBuffer;
    int32_t FFieldNo;
    bool FKept = false;
};

}  // namespace

TFVDLocalBLOBStream::TFVDLocalBLOBStream(std::unique_ptr<TFVDTemporaryStream> temporaryStorage,
                                         std::unique_ptr<TFVDCompressedBLOBStream> Stream, TFVDBLOBOpenMode OpenMode,
                                         int32_t FieldNo)
    : FOpenMode(OpenMode),
      FStorage(std::move(temporaryStorage)),
      FTemporaryStream(std::move(Stream)),
      FFieldNo(FieldNo) {}

int64_t TFVDLocalBLOBStream::Write(const void* buffer, int64_t count) {
    if (FOpenMode == bomRead) throw EFVDException(native::CannotWriteReadOnly_10115);
    int64_t n = FTemporaryStream->Write(buffer, count);
    // Only a write that moved bytes marks the stream modified.
    if (n > 0) FModified = true;
    return n;
}

void TFVDLocalBLOBStream::SetSize(int64_t newSize) {
    if (FOpenMode == bomRead) throw EFVDException(native::CannotWriteReadOnly_10116);
    FTemporaryStream->SetSize(newSize);
    // A resize marks the stream modified whatever size it sets.
    FModified = true;
}

std::unique_ptr<TFVDLocalBLOBStream> CreateLocalBlobStream(TFVDDiskBlobManager& blobs, int32_t SessionID,
                                                           uint8_t* RecordBuffer, int32_t FieldNo,
                                                           TFVDBLOBOpenMode OpenMode, bool DisableTempFiles) {
    const TFVDBlobField& field = blobs.Field(FieldNo);
    TFVDBLOBDescriptor descriptor;
    descriptor.CompressionAlgorithm = field.Settings.CompressionAlgorithm;
    descriptor.CompressionMode = field.Settings.CompressionMode;
    descriptor.BlockSize = field.Settings.BlockSize;
    descriptor.StartPosition = 0;
    // This check runs before any temporary storage is made or the record is touched.
    if (descriptor.BlockSize == 0) throw EFVDException(native::StreamBlockSizeZero);

    auto storage = std::make_unique<TFVDTemporaryStream>(DisableTempFiles);
    std::unique_ptr<TFVDCompressedBLOBStream> stream;
    // bomWrite always starts empty, even when the field holds a value.
    if (OpenMode == bomWrite || !RecordBuffer || IsRecordFieldNull(RecordBuffer, FieldNo)) {
        stream = std::make_unique<TFVDCompressedBLOBStream>(*storage, false, true, descriptor);
    } else {
        BlobFieldRead read(blobs, RecordBuffer, FieldNo);
        // The copy receives the descriptor by reference, which is why its uncompressed size is
        // checked only afterwards.
        blobs.CopyBlobFromRecordBufferToStream(SessionID, RecordBuffer, *storage, descriptor, FieldNo);
        // The storage is rewound so the compressed stream reads the copied value from its start.
        storage->SetPosition(0);
        if (descriptor.UncompressedSize < 0) throw EFVDException(native::InvalidBlobFieldSize);
        stream = std::make_unique<TFVDCompressedBLOBStream>(*storage, false, false, descriptor);
        // This is reached only when the copy, the check and the stream construction all succeed;
        // otherwise the guard clears the field.
        read.Keep();
    }
    // Opening does not count as a change: only later Write or SetSize calls mark the returned
    // stream modified.
    stream->SetModified(false);
    storage->SetModified(false);
    return std::make_unique<TFVDLocalBLOBStream>(std::move(storage), std::move(stream), OpenMode, FieldNo);
}

}  // namespace fvd
