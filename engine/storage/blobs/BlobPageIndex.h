// What the BLOB store needs from its table's BLOB page index: one entry per shared BLOB
// page with the bytes its entries take (the sum of S + 22). A page accepts an amount when
// counter + amount < D - 2. TFVDBlobPageIndexOnBTree is the stored one; tests may use a map.
#pragma once

#include <cstdint>

namespace fvd {

class BlobPageIndex {
public:
    virtual ~BlobPageIndex() = default;

    // A listed page that accepts BlobSize more bytes, or -1 when none does.
    virtual int32_t FindPageForNewBlob(int32_t SessionID, int32_t BlobSize) = 0;
    // Adds BlobSize to the page's counter (listing the page when absent).
    virtual void AddBlob(int32_t SessionID, int32_t BlobSize, int32_t PageNo) = 0;
    // Subtracts BlobSize; the entry goes when its counter reaches 0.
    virtual void DeleteBlob(int32_t SessionID, int32_t BlobSize, int32_t PageNo) = 0;
    // The page's counter, -1 when the page is not listed.
    virtual int32_t GetBlobPageAllocatedSpace(int32_t SessionID, int32_t PageNo) = 0;
    // A new empty index in the session; opening an existing one by its saved root.
    virtual void CreateIndex(int32_t SessionID) = 0;
    virtual void OpenIndex(int32_t RootPageNo) = 0;
    virtual void EmptyIndex(int32_t SessionID) = 0;
    virtual void DropIndex(int32_t SessionID) = 0;
    // Root page saved in the table metadata.
    virtual int32_t RootPageNo() const = 0;
};

}  // namespace fvd
