/*
 * Encodes and decodes a table's metadata in one fixed order: field count and fields, stored-index
 * count and indexes, constraint count and constraints, then the record and BLOB page-index roots.
 * A short read of the counts or definitions raises one error code, and a short read of the two
 * roots raises another. Decode then computes field memory offsets from the fields it read.
 * Validate and BlobFields look only at field definitions.
 */
#include "engine/storage/catalogue/TableMetadata.h"

#include <set>

#include "engine/storage/blobs/Compression.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/catalogue/TableListFile.h"

namespace fvd {

namespace {
constexpr int kListReadCode = 10165;
constexpr int kRootReadCode = 20169;
}

std::vector<uint8_t> TFVDTableMetadata::Encode() const {
    TableMetaWriter w;
    w.Put<int32_t>(int32_t(Fields.size()));
    for (const auto& f : Fields) f.Write(w);
    // The count covers only non-temporary indexes, so it matches the definitions written next. For
    // example, three indexes with one temporary store a count of 2.
    int32_t stored = 0;
    for (const auto& i : Indexes) stored += i.Temporary ? 0 : 1;
    w.Put<int32_t>(stored);
    for (const auto& i : Indexes)
        if (!i.Temporary) i.Write(w);
    w.Put<int32_t>(int32_t(Constraints.size()));
    for (const auto& c : Constraints) c.Write(w);
    w.Put<int32_t>(RecordPageIndexRoot);
    w.Put<int32_t>(BlobPageIndexRoot);
    return w.Bytes();
}

TFVDTableMetadata TFVDTableMetadata::Decode(const std::vector<uint8_t>& bytes) {
    TableMetaReader r(bytes.data(), bytes.size());
    TFVDTableMetadata m;
    // Counts larger than the content fail on the first short read; nothing is reserved.
    int32_t fields = r.Get<int32_t>(kListReadCode);
    // A negative count runs no iterations and reads no definitions.
    for (int32_t i = 0; i < fields; ++i) m.Fields.push_back(TFVDFieldDef::Read(r));
    int32_t indexes = r.Get<int32_t>(kListReadCode);
    for (int32_t i = 0; i < indexes; ++i) m.Indexes.push_back(TFVDIndexDef::Read(r));
    int32_t constraints = r.Get<int32_t>(kListReadCode);
    for (int32_t i = 0; i < constraints; ++i) m.Constraints.push_back(TFVDConstraintDef::Read(r));
    m.RecordPageIndexRoot = r.Get<int32_t>(kRootReadCode);
    m.BlobPageIndexRoot = r.Get<int32_t>(kRootReadCode);
    // Offsets are computed after every field is read; BlobFields reads MemoryOffset.
    RecalcFieldOffsets(m.Fields);
    return m;
}

bool TFVDTableMetadata::HasBlobFields() const {
    for (const auto& f : Fields)
        if (f.IsBlob()) return true;
    return false;
}

void TFVDTableMetadata::Validate(const std::string& TableName) const {
    if (Fields.empty()) throw EFVDException(native::CreateTableNoFields_20142);
    std::set<std::string> names;
    for (const auto& f : Fields) {
        // Names are compared upper-cased, so 'Code' and 'CODE' collide.
        if (!names.insert(Cp1252UpperName(f.Name)).second) throw EFVDException(native::DuplicateFieldName, f.Name);
        // The mode is checked only for BLOB fields that compress; for example, acaZLIB with mode 0
        // fails.
        if (f.IsBlob() && f.BLOBCompressionAlgorithm != acaNone && (f.BLOBCompressionMode < 1 || f.BLOBCompressionMode > 9))
            throw EFVDException(native::InvalidBlobCompressionMode, f.Name, TableName);
    }
}

std::vector<TFVDBlobField> TFVDTableMetadata::BlobFields() const {
    std::vector<TFVDBlobField> blobs;
    for (size_t i = 0; i < Fields.size(); ++i) {
        const auto& f = Fields[i];
        if (f.IsBlob())
            blobs.push_back({int32_t(i), uint32_t(f.MemoryOffset), {f.BLOBCompressionAlgorithm, f.BLOBCompressionMode, f.BLOBBlockSize}});
    }
    return blobs;
}

}  // namespace fvd
