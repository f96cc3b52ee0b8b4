// The BLOB page index as stored in the dossier: the B-tree page index keyed by page number,
// seen through the interface the BLOB store uses. Owns its B-tree view; the root page number
// is saved in the table metadata by the BLOB manager.
#pragma once

#include "engine/storage/btree/BTreePageIndex.h"
#include "engine/storage/blobs/BlobPageIndex.h"

namespace fvd {

class TFVDBlobPageIndexOnBTree : public BlobPageIndex {
public:
    explicit TFVDBlobPageIndexOnBTree(TFVDPageManager& PageManager) : FIndex(PageManager) {}

    int32_t FindPageForNewBlob(int32_t SessionID, int32_t BlobSize) override {
        return FIndex.FindPageForNewBlob(SessionID, BlobSize);
    }
    void AddBlob(int32_t SessionID, int32_t BlobSize, int32_t PageNo) override { FIndex.AddBlob(SessionID, BlobSize, PageNo); }
    void DeleteBlob(int32_t SessionID, int32_t BlobSize, int32_t PageNo) override {
        FIndex.DeleteBlob(SessionID, BlobSize, PageNo);
    }
    int32_t GetBlobPageAllocatedSpace(int32_t SessionID, int32_t PageNo) override {
        return FIndex.GetBlobPageAllocatedSpace(SessionID, PageNo);
    }
    void CreateIndex(int32_t SessionID) override { FIndex.CreateIndex(SessionID); }
    void OpenIndex(int32_t RootPageNo) override { FIndex.OpenIndex(RootPageNo); }
    void EmptyIndex(int32_t SessionID) override { FIndex.EmptyIndex(SessionID); }
    void DropIndex(int32_t SessionID) override { FIndex.DropIndex(SessionID); }
    int32_t RootPageNo() const override { return FIndex.RootPageNo(); }

    TFVDBTreeBlobPageIndex& BTree() { return FIndex; }

private:
    TFVDBTreeBlobPageIndex FIndex;
};

}  // namespace fvd
