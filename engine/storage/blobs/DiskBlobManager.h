// The BLOB store of one disk table (TFVDDiskBlobManager): stores, loads and deletes the
// values a record refers to, small ones as entries on shared pages listed in the BLOB page
// index, large ones on pages of their own. In the in-memory record a BLOB field takes 10
// bytes at its memory offset: the 6-byte reference {PageNo, PageItemNo} and a 4-byte cache
// slot. A stored value is never changed in place: writing deletes the old one and stores
// the new one. Page changes go into the caller's session; the caller commits. Not thread-safe:
// the table layer calls it under its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/storage/blobs/BlobCacheList.h"
#include "engine/storage/blobs/BlobHeader.h"
#include "engine/storage/blobs/BlobPageIndex.h"
#include "engine/storage/file/PageManager.h"
#include "engine/storage/records/RecordLayout.h"
#include "engine/storage/blobs/StreamBlockHeader.h"

namespace fvd {

class TFVDStream;
class TFVDCompressedBLOBStream;

// One BLOB field of the table as the store sees it.
struct TFVDBlobField {
    int32_t FieldNo = 0;        // position in the field definitions (also its null-flag bit)
    uint32_t MemoryOffset = 0;  // of the 10-byte slot in the in-memory record
    TFVDBlobFieldSettings Settings;
};

// Null flags of a record (set = null), as the record layout defines them.
inline bool IsRecordFieldNull(const uint8_t* record, int32_t fieldNo) { return RecordLayout::IsNull(record, fieldNo); }
inline void SetRecordFieldNull(uint8_t* record, int32_t fieldNo, bool isNull) {
    RecordLayout::SetNull(record, fieldNo, isNull);
}

class TFVDDiskBlobManager {
public:
    // Calls `visit` with every in-memory record of the table, in physical order.
    using RecordWalker = std::function<void(const std::function<void(uint8_t* RecordBuffer)>& visit)>;

    // `index` may be null for a table without BLOB fields.
    TFVDDiskBlobManager(TFVDPageManager& PageManager, BlobPageIndex* Index, std::vector<TFVDBlobField> Fields);

    // Raises 20150 while cache entries remain; call before destroying the manager.
    void Destroy();

    // The BLOB page index: created in the system session with the table; its root page
    // number is the int32 the table metadata keeps (-1 without BLOB fields).
    void CreateBlobPageIndex();
    void LoadMetadata(TFVDStream& Stream);
    void SaveMetadata(TFVDStream& Stream);

    // Values by reference.
    TFVDPageItemID StoreValue(int32_t SessionID, const TFVDDiskBLOBCache& Cache);
    void LoadValue(int32_t SessionID, const TFVDPageItemID& ref, TFVDDiskBLOBCache& Cache);
    void DeleteValue(int32_t SessionID, const TFVDPageItemID& ref);

    // Record operations; FieldNo is the field's position in the field definitions.
    void ReadBlob(int32_t SessionID, uint8_t* RecordBuffer, int32_t FieldNo);
    void WriteBlob(int32_t SessionID, uint8_t* RecordBuffer, int32_t FieldNo);
    void WriteBlobs(int32_t SessionID, uint8_t* RecordBuffer);
    void DeleteBlob(int32_t SessionID, uint8_t* RecordBuffer, int32_t FieldNo);
    void DeleteBlobs(int32_t SessionID, uint8_t* RecordBuffer);
    void CopyBlobFromRecordBufferToStream(int32_t SessionID, uint8_t* RecordBuffer, TFVDStream& Stream,
                                          TFVDBLOBDescriptor& Descriptor, int32_t FieldNo);
    void CopyBlobFromStreamToRecordBuffer(uint8_t* RecordBuffer, int32_t FieldNo, TFVDCompressedBLOBStream& Stream);
    void ClearBlobInRecordBuffer(uint8_t* RecordBuffer, int32_t FieldNo, bool ForceClear);
    // The stored bytes of the field's value (loading it when needed; failure 20291), with
    // NumBlocks, UncompressedSize and CompressedSize = S; a null field gives nothing.
    void GetDirectBlobInfoFromRecordBuffer(int32_t SessionID, uint8_t* RecordBuffer, std::vector<uint8_t>& BlobData,
                                           TFVDPartialTemporaryBLOBDescriptor& Descriptor, int32_t FieldNo);
    void SetDirectBlobInfoFromRecordBuffer(uint8_t* RecordBuffer, const std::vector<uint8_t>& BlobData,
                                           const TFVDPartialTemporaryBLOBDescriptor& Descriptor, int32_t FieldNo);

    // Deletes the values of every record, then empties (Empty) or drops (Delete) the index.
    void Empty(int32_t SessionID, const RecordWalker& Records);
    void Delete(int32_t SessionID, const RecordWalker& Records);

    const TFVDBlobField& Field(int32_t FieldNo) const;
    bool HasBlobFields() const { return !FFields.empty(); }
    size_t CacheCount() const { return FBlobCacheList.Count(); }
    // The cache entry of the field in this record, nullptr when none.
    TFVDDiskBLOBCache* CacheEntry(const uint8_t* RecordBuffer, int32_t FieldNo) const;

    static TFVDPageItemID Reference(const uint8_t* RecordBuffer, const TFVDBlobField& field);
    static void SetReference(uint8_t* RecordBuffer, const TFVDBlobField& field, const TFVDPageItemID& ref);

private:
    TFVDPageItemID StoreSmall(int32_t SessionID, const TFVDDiskBLOBCache& Cache);
    void LoadSmall(int32_t SessionID, const TFVDPageItemID& ref, TFVDDiskBLOBCache& Cache);
    void DeleteSmall(int32_t SessionID, const TFVDPageItemID& ref);
    uint32_t Slot(const uint8_t* RecordBuffer, const TFVDBlobField& field) const;
    void SetSlot(uint8_t* RecordBuffer, const TFVDBlobField& field, uint32_t slot);
    void ReleaseEntry(uint8_t* RecordBuffer, const TFVDBlobField& field);
    TFVDDiskBLOBCache* NewEntry(uint8_t* RecordBuffer, const TFVDBlobField& field);
    BlobPageIndex& Index();

    TFVDPageManager& LPageManager;
    std::vector<TFVDBlobField> FFields;
    TFVDBlobCacheList FBlobCacheList;
    BlobPageIndex* FBlobPageIndex;
};

}  // namespace fvd
