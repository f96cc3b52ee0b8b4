// Large BLOB values: pages of type 11 of their own. The first page holds the 22-byte value
// header, the 10-byte locator and the first D - 32 stored bytes; further data pages hold D
// bytes each; the page list (int32 page numbers of every data page, in order) follows the
// stored bytes on the last data page or starts a new page, continuing on pages chained by
// NextPageNo. Reading and deleting check the whole layout first and raise 20162 on damage,
// so a damaged value never releases pages that are not its own.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/blobs/BlobHeader.h"
#include "engine/storage/file/PageManager.h"

namespace fvd {

struct TFVDLargeBlobLayout {
    TFVDBlobHeader Header;
    TFVDLargeBlobLocator Locator;
    std::vector<int32_t> DataPages;  // in order, the first page included
    std::vector<int32_t> ListPages;  // every page the list touches, in order
};

// Stores the value; returns its first page number. Pages are added in the session.
int32_t WriteLargeBlob(TFVDPageManager& pm, int32_t SessionID, const TFVDDiskBLOBCache& Cache);
// Reads and checks header, locator and page list.
TFVDLargeBlobLayout ReadLargeBlobLayout(TFVDPageManager& pm, int32_t SessionID, int32_t FirstPageNo);
void ReadLargeBlob(TFVDPageManager& pm, int32_t SessionID, int32_t FirstPageNo, TFVDDiskBLOBCache& Cache);
// Removes every data page and every list page in the session.
void DeleteLargeBlob(TFVDPageManager& pm, int32_t SessionID, int32_t FirstPageNo);
// For a reference with item 255: whether the page reads as a large value's first page
// ((count - 2) x D < S < count x D with count the locator's data pages).
bool LooksLikeLargeBlob(TFVDPageManager& pm, int32_t SessionID, int32_t PageNo);
// Data pages a value of S stored bytes needs.
int64_t LargeBlobDataPageCount(int64_t storedSize, int32_t PageDataSize);

}  // namespace fvd
