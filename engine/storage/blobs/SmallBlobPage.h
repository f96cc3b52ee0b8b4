// A view of one pinned page of type 11 shared by small values: a uint16 BlobCount at data
// offset 0, then the entries packed in the order they were added, each a 22-byte
// TFVDBlobHeader and its S stored bytes. Entry IDs are unique on the page, never 65535 and,
// for new entries, never 255 (a reference with item 255 is ambiguous with a large value).
// A damaged entry list never makes the view read or write outside the page.
#pragma once

#include <cstdint>

#include "engine/storage/blobs/BlobHeader.h"
#include "engine/storage/file/Page.h"

namespace fvd {

class TFVDSmallBlobPage {
public:
    explicit TFVDSmallBlobPage(TFVDPage* Page) : LPage(Page) {}

    uint16_t BlobCount() const;
    void SetBlobCount(uint16_t count);

    // Appends the value after the last entry and sets PageItemID = {page, new ID}.
    // `sizeInIndex` (the page's counter in the BLOB page index, -1 when absent) only goes
    // into the "page is full" message (20290). No free ID: 20172.
    void AddBlob(const TFVDDiskBLOBCache& Cache, TFVDPageItemID& PageItemID, int32_t sizeInIndex = -1);
    // Removes the entry, closing the gap; BlobSize = its S + 22. Missing entry: 20171.
    void DeleteBlob(const TFVDPageItemID& PageItemID, int64_t& BlobSize);
    // Loads the entry into Cache (not modified). Missing or damaged entry: 20162.
    void ReadBlob(TFVDDiskBLOBCache& Cache, const TFVDPageItemID& PageItemID);

    // Offset just after the last entry (D when the entry list runs off the page).
    int32_t EndOfEntries() const;
    // For checkers: whether every entry lies on the page with a unique ID other than 65535;
    // usedBytes is the sum of S + 22 over the entries (what the BLOB page index should hold).
    bool CheckEntries(int32_t& usedBytes) const;

private:
    // Data offset of the entry carrying ID, -1 when none (or the list is damaged before it).
    int32_t FindEntry(uint16_t ID, TFVDBlobHeader& header) const;
    int32_t DataSize() const { return LPage->DataSize(); }

    TFVDPage* LPage;
};

}  // namespace fvd
