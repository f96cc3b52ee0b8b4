// The order of text keys in table indexes: the engine's locale collation (Collation.h) for
// 8-bit texts and bytes (Windows-1252, zero-terminated) and for wide texts (UTF-16LE),
// case-folded on case-insensitive columns; every other type as the storage layer's binary
// comparer orders it. Give it to the table indexes in place of TFVDBinaryKeyComparer.
#pragma once

#include "engine/storage/btree/KeyCompare.h"

namespace fvd {

class TFVDCollatingKeyComparer : public TFVDKeyValueComparer {
public:
    int CompareValues(const TFVDKeyPart& part, const uint8_t* a, const uint8_t* b, size_t size) const override;
    static const TFVDCollatingKeyComparer& Instance();
};

}  // namespace fvd
