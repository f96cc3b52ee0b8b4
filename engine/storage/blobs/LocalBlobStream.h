// What a cursor receives when it opens a BLOB field: the field's value as a stream of its
// uncompressed bytes, held in a temporary stream under a block-compressed stream. Opened
// with bomRead it refuses writes (10115) and resizes (10116). Destroying it frees both
// streams under it. The cursor hands it back to the BLOB manager
// (CopyBlobFromStreamToRecordBuffer) to put a written value into the record.
#pragma once

#include <memory>

#include "engine/storage/blobs/CompressedBlobStream.h"
#include "engine/storage/blobs/DiskBlobManager.h"
#include "engine/storage/blobs/TemporaryStream.h"

namespace fvd {

enum TFVDBLOBOpenMode : uint8_t { bomWrite = 0, bomRead = 1, bomReadWrite = 2 };

class TFVDLocalBLOBStream : public TFVDStream {
public:
    TFVDLocalBLOBStream(std::unique_ptr<TFVDTemporaryStream> temporaryStorage,
                        std::unique_ptr<TFVDCompressedBLOBStream> Stream, TFVDBLOBOpenMode OpenMode, int32_t FieldNo);

    int64_t Read(void* buffer, int64_t count) override { return FTemporaryStream->Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TFVDSeekOrigin origin) override { return FTemporaryStream->Seek(offset, origin); }
    int64_t Size() override { return FTemporaryStream->Size(); }
    void SetSize(int64_t newSize) override;

    TFVDCompressedBLOBStream& CompressedStream() { return *FTemporaryStream; }
    TFVDBLOBOpenMode OpenMode() const { return FOpenMode; }
    int32_t FieldNo() const { return FFieldNo; }

private:
    TFVDBLOBOpenMode FOpenMode;
    std::unique_ptr<TFVDTemporaryStream> FStorage;               // declared first: outlives the stream over it
    std::unique_ptr<TFVDCompressedBLOBStream> FTemporaryStream;  // the compressed stream
    int32_t FFieldNo;
};

// Opens the field's value of RecordBuffer (nullptr: the cursor has no current record) as a
// stream: a new empty value for bomWrite, no record or a null field, else the stored value.
// Block size 0 in the field: 20149; a stored negative size: 20248. When the stored value
// cannot be opened, the field's cache entry is released and the error passed on.
std::unique_ptr<TFVDLocalBLOBStream> CreateLocalBlobStream(TFVDDiskBlobManager& blobs, int32_t SessionID,
                                                           uint8_t* RecordBuffer, int32_t FieldNo,
                                                           TFVDBLOBOpenMode OpenMode, bool DisableTempFiles);

}  // namespace fvd
