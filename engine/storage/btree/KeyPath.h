// The position of an entry in a B-tree: one {page, entry, entry count} per level from the
// root down to a leaf entry. A path is only valid until the tree is next changed.
#pragma once

#include <cstdint>

#include "engine/storage/base/FVDException.h"

namespace fvd {

struct TFVDKeyPathItem {
    int32_t PageNo = -1;
    int32_t EntryNo = -1;
    int32_t EntryCount = 0;
};

struct TFVDKeyPath {
    static constexpr int kMaxLevels = 32;

    TFVDKeyPathItem Items[kMaxLevels];
    int Count = 0;         // levels in use; 0 = no position
    int64_t ItemNo = -1;   // for the cursor layer
    int PositionType = 0;  // for the cursor layer
    int IndexState = 0;    // for the cursor layer

    void Clear() { Count = 0; }
    bool IsEmpty() const { return Count == 0; }
    void Push(int32_t pageNo, int32_t entryNo, int32_t entryCount) {
        if (Count >= kMaxLevels) throw EFVDException(native::InvalidIndexKeyPath);
        Items[Count++] = {pageNo, entryNo, entryCount};
    }
    TFVDKeyPathItem& Leaf() { return Items[Count - 1]; }
    const TFVDKeyPathItem& Leaf() const { return Items[Count - 1]; }
};

}  // namespace fvd
