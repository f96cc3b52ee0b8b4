// Table indexes over stored records: index columns described from a record layout, and
// full keys read back through the record manager when truncated keys tie. One source
// serves every index of a table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/btree/BTreeRecordIndex.h"
#include "engine/storage/records/DiskRecordManager.h"
#include "engine/storage/records/RecordLayout.h"

namespace fvd {

// The index column of field fieldNo of the layout (its type, memory size and offset).
TFVDIndexKeyColumn IndexColumnOf(const RecordLayout& layout, int32_t fieldNo, const std::string& fieldName,
                                 bool descending = false, bool caseInsensitive = false, int32_t maxIndexedSize = 20);

class TFVDRecordManagerIndexSource : public TFVDIndexRecordSource {
public:
    // The record manager must outlive the source.
    TFVDRecordManagerIndexSource(TFVDDiskRecordManager& records, const RecordLayout& layout);
    bool GetRecordFullKey(int32_t sessionID, const TFVDPageItemID& recordID, const TFVDRecordKeyRef& keyRef,
                          uint8_t* fullKey) override;

private:
    TFVDDiskRecordManager& FRecords;
    std::vector<uint8_t> FRecordBuffer;
};

}  // namespace fvd
