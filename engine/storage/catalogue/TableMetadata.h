// The uncompressed content of a table's metadata file: field definitions, index
// definitions (temporary ones are never stored), constraint definitions, the record page
// index root and the BLOB page index root (-1 without BLOB fields). Decoding refuses
// damaged or truncated content with an EFVDException and computes the field offsets.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/blobs/DiskBlobManager.h"
#include "engine/storage/catalogue/IndexDef.h"

namespace fvd {

struct TFVDTableMetadata {
    std::vector<TFVDFieldDef> Fields;
    std::vector<TFVDIndexDef> Indexes;
    std::vector<TFVDConstraintDef> Constraints;
    int32_t RecordPageIndexRoot = -1;
    int32_t BlobPageIndexRoot = -1;

    std::vector<uint8_t> Encode() const;
    static TFVDTableMetadata Decode(const std::vector<uint8_t>& bytes);

    bool HasBlobFields() const;
    // Checks definitions before a table is created: at least one field (20142), no duplicate
    // field names (10424), BLOB compression modes in 1..9 unless acaNone (20257).
    void Validate(const std::string& TableName) const;
    // The BLOB fields as the BLOB store sees them.
    std::vector<TFVDBlobField> BlobFields() const;
};

}  // namespace fvd
