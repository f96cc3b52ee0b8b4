/*
 * Hands out increasing slot numbers for new BLOB cache entries, owns each entry in a map keyed by
 * its slot, and frees an entry when its slot is released.
 */
#include "engine/storage/blobs/BlobCacheList.h"

namespace fvd {

uint32_t TFVDBlobCacheList::Create(TFVDDiskBLOBCache*& entry) {
    if (++FLastSlot == 0) ++FLastSlot;  // 0 always means "no entry"
    auto fresh = std::make_unique<TFVDDiskBLOBCache>();
    entry = fresh.get();
    FEntries[FLastSlot] = std::move(fresh);
    return FLastSlot;
}

TFVDDiskBLOBCache* TFVDBlobCacheList::Find(uint32_t slot) const {
    auto it = FEntries.find(slot);
    return it == FEntries.end() ? nullptr : it->second.get();
}

void TFVDBlobCacheList::Release(uint32_t slot) { FEntries.erase(slot); }

}  // namespace fvd
