/*
 * Stores, loads and deletes the BLOB values of a table's fields and keeps in-memory copies of them
 * for record buffers. Each field's place in a record holds a page item reference followed by the
 * 4-byte slot number of an entry in FBlobCacheList. Values that IsSmallBlob accepts share blob
 * pages found through the blob page index, with BlobPagePin putting each page back; larger values
 * go through the large BLOB layout. ReadBlob loads a value into a new entry, the copy and direct
 * methods replace entries, and WriteBlob stores a modified entry, writes its new reference and
 * releases the entry.
 */
#include "engine/storage/blobs/DiskBlobManager.h"

#include <algorithm>

#include "engine/storage/blobs/BlobPagePin.h"
#include "engine/storage/blobs/CompressedBlobStream.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/blobs/LargeBlobLayout.h"
#include "engine/storage/base/LittleEndian.h"
#include "engine/storage/blobs/SmallBlobPage.h"
#include "engine/storage/blobs/Stream.h"

namespace fvd {

TFVDDiskBlobManager::TFVDDiskBlobManager(TFVDPageManager& PageManager, BlobPageIndex* Index,
                                         std::vector<TFVDBlobField> Fields)
    : LPageManager(PageManager), FFields(std::move(Fields)), FBlobPageIndex(Index) {}

void TFVDDiskBlobManager::Destroy() {
    // Every entry must have been released, by WriteBlob, ClearBlobInRecordBuffer or a replacing
    // method, before the manager goes.
    if (FBlobCacheList.Count() > 0) throw EFVDException(native::BlobCacheNotReleased);
}

void TFVDDiskBlobManager::CreateBlobPageIndex() { Index().CreateIndex(kSystemSessionID); }

void TFVDDiskBlobManager::LoadMetadata(TFVDStream& Stream) {
    // The metadata is the index's root page number as a 4-byte little-endian integer; a negative
    // value means no index was saved and none is opened.
    uint8_t raw[4];
    if (Stream.Read(raw, 4) != 4)
        throw EFVDException(native::CannotReadStreamPosition_20169, Stream.Position(), Stream.Size(), 4, 0);
    int32_t root = GetLE<int32_t>(raw);
    if (root >= 0) Index().OpenIndex(root);
}

void TFVDDiskBlobManager::SaveMetadata(TFVDStream& Stream) {
    uint8_t raw[4];
    // -1 is written when there is no index, which LoadMetadata reads back as no index.
    PutLE<int32_t>(raw, FBlobPageIndex ? FBlobPageIndex->RootPageNo() : -1);
    if (Stream.Write(raw, 4) != 4)
        throw EFVDException(native::CannotWriteStreamPosition_20168, Stream.Position(), Stream.Size(), 4, 0);
}

BlobPageIndex& TFVDDiskBlobManager::Index() {
    // Every index operation fails here with NilPointer when the manager was built without an
    // index.
    if (!FBlobPageIndex) throw EFVDException(native::NilPointer);
    return *FBlobPageIndex;
}

const TFVDBlobField& TFVDDiskBlobManager::Field(int32_t FieldNo) const {
    // Linear search by field number; an unknown number throws FieldNotFound.
    for (const auto& f : FFields)
        if (f.FieldNo == FieldNo) return f;
    throw EFVDException(native::FieldNotFound_30402, FieldNo);
}

// ---- values by reference -------------------------------------------------------------

TFVDPageItemID TFVDDiskBlobManager::StoreValue(int32_t SessionID, const TFVDDiskBLOBCache& Cache) {
    // The choice depends on the value's stored size against the page data size; a large value's
    // reference carries kLargeBlobItemNo as its item number.
    if (IsSmallBlob(int64_t(Cache.BlobData.size()), LPageManager.PageDataSize())) return StoreSmall(SessionID, Cache);
    return {WriteLargeBlob(LPageManager, SessionID, Cache), kLargeBlobItemNo};
}

TFVDPageItemID TFVDDiskBlobManager::StoreSmall(int32_t SessionID, const TFVDDiskBLOBCache& Cache) {
    // The space asked for includes the blob header stored in front of the bytes.
    const int32_t amount = int32_t(Cache.BlobData.size()) + TFVDBlobHeader::kSize;
    int32_t pageNo = Index().FindPageForNewBlob(SessionID, amount);
    // A negative page number from the index means no existing page has room, so a new page is
    // added.
    BlobPagePin page =
        pageNo < 0 ? BlobPagePin::Add(LPageManager, SessionID) : BlobPagePin::Get(LPageManager, SessionID, pageNo);
    TFVDPageItemID ref;
    TFVDSmallBlobPage(page.get()).AddBlob(Cache, ref, Index().GetBlobPageAllocatedSpace(SessionID, page->PageNo()));
    // The page goes back before the index is updated; if AddBlob throws, the pin puts the page
    // back and the index is left unchanged.
    page.Release();
    Index().AddBlob(SessionID, amount, ref.PageNo);
    return ref;
}

void TFVDDiskBlobManager::LoadSmall(int32_t SessionID, const TFVDPageItemID& ref, TFVDDiskBLOBCache& Cache) {
    BlobPagePin page = BlobPagePin::Get(LPageManager, SessionID, ref.PageNo);
    TFVDSmallBlobPage(page.get()).ReadBlob(Cache, ref);
}

void TFVDDiskBlobManager::DeleteSmall(int32_t SessionID, const TFVDPageItemID& ref) {
    int64_t amount = 0;
    bool pageEmpty = false;
    {
        BlobPagePin page = BlobPagePin::Get(LPageManager, SessionID, ref.PageNo);
        TFVDSmallBlobPage view(page.get());
        view.DeleteBlob(ref, amount);
        pageEmpty = view.BlobCount() == 0;
    }
    if (pageEmpty) LPageManager.RemovePage(SessionID, ref.PageNo);
    // The freed amount reported by DeleteBlob goes back to the index even when the page itself was
    // removed.
    Index().DeleteBlob(SessionID, int32_t(amount), ref.PageNo);
}

void TFVDDiskBlobManager::LoadValue(int32_t SessionID, const TFVDPageItemID& ref, TFVDDiskBLOBCache& Cache) {
    switch (ClassifyBlobReference(ref)) {
        case TFVDBlobReferenceKind::None:
            Cache = TFVDDiskBLOBCache();
            return;
        case TFVDBlobReferenceKind::Large:
            ReadLargeBlob(LPageManager, SessionID, ref.PageNo, Cache);
            return;
        case TFVDBlobReferenceKind::Small:
            LoadSmall(SessionID, ref, Cache);
            return;
        // A reference that could be either kind is first tried as the kind LooksLikeLargeBlob
        // suggests; if that throws, the other kind is tried and its exception, if any, reaches the
        // caller.
        case TFVDBlobReferenceKind::Ambiguous: {
            bool large = LooksLikeLargeBlob(LPageManager, SessionID, ref.PageNo);
            try {
                if (large)
                    ReadLargeBlob(LPageManager, SessionID, ref.PageNo, Cache);
                else
                    LoadSmall(SessionID, ref, Cache);
            } catch (const EFVDException&) {
                if (large)
                    LoadSmall(SessionID, ref, Cache);
                else
                    ReadLargeBlob(LPageManager, SessionID, ref.PageNo, Cache);
            }
            return;
        }
    }
}

void TFVDDiskBlobManager::DeleteValue(int32_t SessionID, const TFVDPageItemID& ref) {
    switch (ClassifyBlobReference(ref)) {
        case TFVDBlobReferenceKind::None:
            return;
        case TFVDBlobReferenceKind::Large:
            DeleteLargeBlob(LPageManager, SessionID, ref.PageNo);
            return;
        case TFVDBlobReferenceKind::Small:
            DeleteSmall(SessionID, ref);
            return;
        // Same probing as in LoadValue: a failed delete of one kind is retried as the other.
        case TFVDBlobReferenceKind::Ambiguous: {
            bool large = LooksLikeLargeBlob(LPageManager, SessionID, ref.PageNo);
            try {
                if (large)
                    DeleteLargeBlob(LPageManager, SessionID, ref.PageNo);
                else
                    DeleteSmall(SessionID, ref);
            } catch (const EFVDException&) {
                if (large)
                    DeleteSmall(SessionID, ref);
                else
                    DeleteLargeBlob(LPageManager, SessionID, ref.PageNo);
            }
            return;
        }
    }
}

// ---- the 10-byte field slot of an in-memory record ------------------------------------

TFVDPageItemID TFVDDiskBlobManager::Reference(const uint8_t* RecordBuffer, const TFVDBlobField& field) {
    return TFVDPageItemID::Load(RecordBuffer + field.MemoryOffset);
}

void TFVDDiskBlobManager::SetReference(uint8_t* RecordBuffer, const TFVDBlobField& field, const TFVDPageItemID& ref) {
    ref.Store(RecordBuffer + field.MemoryOffset);
}

// The slot number sits right after the reference; ReleaseEntry writes 0 there.
uint32_t TFVDDiskBlobManager::Slot(const uint8_t* RecordBuffer, const TFVDBlobField& field) const {
    return GetLE<uint32_t>(RecordBuffer + field.MemoryOffset + TFVDPageItemID::kSize);
}

void TFVDDiskBlobManager::SetSlot(uint8_t* RecordBuffer, const TFVDBlobField& field, uint32_t slot) {
    PutLE<uint32_t>(RecordBuffer + field.MemoryOffset + TFVDPageItemID::kSize, slot);
}

TFVDDiskBLOBCache* TFVDDiskBlobManager::CacheEntry(const uint8_t* RecordBuffer, int32_t FieldNo) const {
    return FBlobCacheList.Find(Slot(RecordBuffer, Field(FieldNo)));
}

void TFVDDiskBlobManager::ReleaseEntry(uint8_t* RecordBuffer, const TFVDBlobField& field) {
    FBlobCacheList.Release(Slot(RecordBuffer, field));
    SetSlot(RecordBuffer, field, 0);
}

TFVDDiskBLOBCache* TFVDDiskBlobManager::NewEntry(uint8_t* RecordBuffer, const TFVDBlobField& field) {
    TFVDDiskBLOBCache* entry = nullptr;
    // Create fills entry and returns its slot number, which is written into the record.
    SetSlot(RecordBuffer, field, FBlobCacheList.Create(entry));
    return entry;
}

// ---- record operations --------------------------------------------------------------

void TFVDDiskBlobManager::ReadBlob(int32_t SessionID, uint8_t* RecordBuffer, int32_t FieldNo) {
    const auto& field = Field(FieldNo);
    // A value already in the cache is not read again, so its changes are kept.
    if (FBlobCacheList.Find(Slot(RecordBuffer, field))) return;
    TFVDPageItemID ref = Reference(RecordBuffer, field);
    // A reference to no value creates no entry.
    if (ClassifyBlobReference(ref) == TFVDBlobReferenceKind::None) return;
    TFVDDiskBLOBCache loaded;
    LoadValue(SessionID, ref, loaded);  // nothing enters the cache list when loading fails
    *NewEntry(RecordBuffer, field) = std::move(loaded);
}

void TFVDDiskBlobManager::WriteBlob(int32_t SessionID, uint8_t* RecordBuffer, int32_t FieldNo) {
    const auto& field = Field(FieldNo);
    TFVDDiskBLOBCache* entry = FBlobCacheList.Find(Slot(RecordBuffer, field));
    // Only entries changed since loading are stored; otherwise the stored value stays as it is.
    if (!entry || !entry->Modified) return;
    TFVDPageItemID ref = Reference(RecordBuffer, field);
    // The old value is deleted first; when the new value is empty the record keeps the deleted
    // reference.
    if (ClassifyBlobReference(ref) != TFVDBlobReferenceKind::None) {
        DeleteValue(SessionID, ref);
        ref = DeletedBlobReference();
    }
    if (entry->UncompressedSize > 0) ref = StoreValue(SessionID, *entry);
    SetReference(RecordBuffer, field, ref);
    entry->Modified = false;
    // After storing, the entry is released and the record's slot is 0, so the next ReadBlob loads
    // the value from the pages again.
    ReleaseEntry(RecordBuffer, field);
}

void TFVDDiskBlobManager::WriteBlobs(int32_t SessionID, uint8_t* RecordBuffer) {
    for (const auto& f : FFields) WriteBlob(SessionID, RecordBuffer, f.FieldNo);
}

void TFVDDiskBlobManager::DeleteBlob(int32_t SessionID, uint8_t* RecordBuffer, int32_t FieldNo) {
    const auto& field = Field(FieldNo);
    if (IsRecordFieldNull(RecordBuffer, FieldNo)) return;
    TFVDPageItemID ref = Reference(RecordBuffer, field);
    if (ClassifyBlobReference(ref) != TFVDBlobReferenceKind::None) {
        DeleteValue(SessionID, ref);
        SetReference(RecordBuffer, field, DeletedBlobReference());
    }
    // The entry stays but is marked unchanged, so a later WriteBlob does not store it again.
    if (TFVDDiskBLOBCache* entry = FBlobCacheList.Find(Slot(RecordBuffer, field))) entry->Modified = false;
}

void TFVDDiskBlobManager::DeleteBlobs(int32_t SessionID, uint8_t* RecordBuffer) {
    for (const auto& f : FFields) DeleteBlob(SessionID, RecordBuffer, f.FieldNo);
}

// Writes the stored bytes as they are (block headers and compressed blocks, or raw bytes) to
// Stream and fills the descriptor's block count and uncompressed size; a null field writes nothing
// and gives zero sizes, and any load failure is reported as CannotReadBLOBField.
void TFVDDiskBlobManager::CopyBlobFromRecordBufferToStream(int32_t SessionID, uint8_t* RecordBuffer, TFVDStream& Stream,
                                                           TFVDBLOBDescriptor& Descriptor, int32_t FieldNo) {
    const auto& field = Field(FieldNo);
    if (IsRecordFieldNull(RecordBuffer, FieldNo)) {
        Descriptor.NumBlocks = 0;
        Descriptor.UncompressedSize = 0;
        return;
    }
    try {
        ReadBlob(SessionID, RecordBuffer, FieldNo);
    } catch (const EFVDException&) {
        throw EFVDException(native::CannotReadBLOBField_20162);
    }
    TFVDDiskBLOBCache* entry = FBlobCacheList.Find(Slot(RecordBuffer, field));
    if (!entry) throw EFVDException(native::NilPointer);
    if (!entry->BlobData.empty()) Stream.Write(entry->BlobData.data(), int64_t(entry->BlobData.size()));
    Descriptor.NumBlocks = entry->NumBlocks;
    Descriptor.UncompressedSize = entry->UncompressedSize;
}

void TFVDDiskBlobManager::CopyBlobFromStreamToRecordBuffer(uint8_t* RecordBuffer, int32_t FieldNo,
                                                           TFVDCompressedBLOBStream& Stream) {
    // A stream that was never written or resized leaves the record untouched.
    if (!Stream.Modified()) return;
    const auto& field = Field(FieldNo);
    ReleaseEntry(RecordBuffer, field);
    TFVDDiskBLOBCache* entry = NewEntry(RecordBuffer, field);
    entry->NumBlocks = int32_t(Stream.NumBlocks());
    entry->UncompressedSize = Stream.Size();
    // The entry takes every byte of the stream's underlying stream, block headers included.
    entry->BlobData = Stream.CompressedStream().ReadAll();
    entry->Modified = true;
    // An empty value marks the field null.
    SetRecordFieldNull(RecordBuffer, FieldNo, Stream.Size() == 0);
}

void TFVDDiskBlobManager::ClearBlobInRecordBuffer(uint8_t* RecordBuffer, int32_t FieldNo, bool ForceClear) {
    const auto& field = Field(FieldNo);
    TFVDDiskBLOBCache* entry = FBlobCacheList.Find(Slot(RecordBuffer, field));
    if (!entry) {
        SetSlot(RecordBuffer, field, 0);
        return;
    }
    // A changed entry survives unless ForceClear is set, so a plain clear does not drop unsaved
    // changes.
    if (entry->Modified && !ForceClear) return;
    ReleaseEntry(RecordBuffer, field);
}

void TFVDDiskBlobManager::GetDirectBlobInfoFromRecordBuffer(int32_t SessionID, uint8_t* RecordBuffer,
                                                            std::vector<uint8_t>& BlobData,
                                                            TFVDPartialTemporaryBLOBDescriptor& Descriptor,
                                                            int32_t FieldNo) {
    const auto& field = Field(FieldNo);
    BlobData.clear();
    Descriptor = TFVDPartialTemporaryBLOBDescriptor();
    if (IsRecordFieldNull(RecordBuffer, FieldNo)) return;
    TFVDDiskBLOBCache* entry = nullptr;
    try {
        ReadBlob(SessionID, RecordBuffer, FieldNo);
        entry = FBlobCacheList.Find(Slot(RecordBuffer, field));
    } catch (const EFVDException&) {
        entry = nullptr;
    }
    if (!entry) throw EFVDException(native::CannotReadBLOBField_20291);
    BlobData = entry->BlobData;
    Descriptor.NumBlocks = entry->NumBlocks;
    Descriptor.UncompressedSize = entry->UncompressedSize;
    Descriptor.CompressedSize = int64_t(entry->BlobData.size());
}

void TFVDDiskBlobManager::SetDirectBlobInfoFromRecordBuffer(uint8_t* RecordBuffer, const std::vector<uint8_t>& BlobData,
                                                            const TFVDPartialTemporaryBLOBDescriptor& Descriptor,
                                                            int32_t FieldNo) {
    const auto& field = Field(FieldNo);
    ReleaseEntry(RecordBuffer, field);
    TFVDDiskBLOBCache* entry = NewEntry(RecordBuffer, field);
    entry->NumBlocks = Descriptor.NumBlocks;
    entry->UncompressedSize = Descriptor.UncompressedSize;
    // Example: a CompressedSize of 500 with 300 bytes given keeps 300; a negative CompressedSize
    // keeps none.
    size_t n = size_t(std::clamp<int64_t>(Descriptor.CompressedSize, 0, int64_t(BlobData.size())));
    entry->BlobData.assign(BlobData.begin(), BlobData.begin() + n);
    entry->Modified = true;
    // Nullness follows the descriptor's CompressedSize, not the number of bytes kept.
    SetRecordFieldNull(RecordBuffer, FieldNo, Descriptor.CompressedSize == 0);
}

// Deletes the value of every non-null field of each record the walker yields, then empties the
// index; a table without BLOB fields does nothing.
void TFVDDiskBlobManager::Empty(int32_t SessionID, const RecordWalker& Records) {
    if (FFields.empty()) return;
    Records([&](uint8_t* record) {
        for (const auto& f : FFields) {
            TFVDPageItemID ref = Reference(record, f);
            if (!IsRecordFieldNull(record, f.FieldNo)) DeleteValue(SessionID, ref);
        }
    });
    Index().EmptyIndex(SessionID);
}

void TFVDDiskBlobManager::Delete(int32_t SessionID, const RecordWalker& Records) {
    if (FFields.empty()) return;
    Empty(SessionID, Records);
    // Every value is removed through Empty before the index is dropped.
    Index().DropIndex(SessionID);
}

}  // namespace fvd
