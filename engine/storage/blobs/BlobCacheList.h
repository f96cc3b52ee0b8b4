// The live loaded BLOB values of one table, each found through a 4-byte slot stored after
// the 6-byte reference in the in-memory record. Slot 0 means none; slots are never reused,
// so a record copy holding the slot of a released entry simply finds nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/storage/blobs/BlobHeader.h"

namespace fvd {

class TFVDBlobCacheList {
public:
    // A new empty entry and its slot.
    uint32_t Create(TFVDDiskBLOBCache*& entry);
    // The entry of a slot, nullptr when the slot is 0 or released.
    TFVDDiskBLOBCache* Find(uint32_t slot) const;
    void Release(uint32_t slot);
    size_t Count() const { return FEntries.size(); }
    void Clear() { FEntries.clear(); }

private:
    std::map<uint32_t, std::unique_ptr<TFVDDiskBLOBCache>> FEntries;
    uint32_t FLastSlot = 0;
};

}  // namespace fvd
