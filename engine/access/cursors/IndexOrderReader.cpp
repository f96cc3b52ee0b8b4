/*
 * ForFields picks an index while holding the table lock. The index must lead with the order
 * fields, hold every read field, and have the smallest short key among those that qualify. Once
 * chosen, a Copy list fixes where each read field's null marker and value lie in the key and in
 * the record. Next then walks the index scan and copies those bytes straight from each short key
 * into the caller's buffer, with no lookup per row and no read of the stored record.
 */
#include "engine/access/cursors/IndexOrderReader.h"

#include "engine/storage/records/RecordLayout.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace fvd {

namespace {

// Integers and calendar values: equal values are the same value, so the order of the rows
// within a group changes no aggregate, and the index orders them as statements compare them.
bool ExactType(const TFVDKeyPart& part) {
    switch (TFVDBaseFieldType(part.DataType)) {
    case bftSignedInt8: case bftSignedInt16: case bftSignedInt32: case bftSignedInt64:
    case bftUnsignedInt8: case bftUnsignedInt16: case bftUnsignedInt32:
    case bftDate: case bftTime: case bftDateTime:
        return true;
    default:
        return false;
    }
}

// A field present in the key but of an inexact type counts as absent.
const TFVDKeyPart* ExactPartOf(const TFVDRecordKeyRef& key, int fieldNo) {
    for (const TFVDKeyPart& part : key.Parts)
        if (part.FieldNo == fieldNo && ExactType(part)) return &part;
    return nullptr;
}

}  // namespace

std::unique_ptr<TFVDIndexOrderReader> TFVDIndexOrderReader::ForFields(TFVDTableData& table,
                                                                      const std::vector<int>& orderFields,
                                                                      const std::vector<int>& readFields) {
    // With no order asked for, there is nothing to serve.
    if (orderFields.empty()) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(table.Lock());
    TFVDBTreeRecordIndex* best = nullptr;
    std::vector<Copy> bestCopies;
    for (int32_t id = 0; id < int32_t(table.IndexDefs().size()); ++id) {
        TFVDBTreeRecordIndex& index = table.Index(id);
        const TFVDRecordKeyRef& key = index.KeyRef();
        // An index with fewer parts than order fields cannot lead with all of them.
        if (key.Parts.size() < orderFields.size()) continue;
        bool serves = true;
        for (size_t i = 0; i < orderFields.size() && serves; ++i)
            serves = key.Parts[i].FieldNo == orderFields[i] && ExactType(key.Parts[i]) && !key.Parts[i].Descending;
        std::vector<Copy> copies;
        // Read fields may stand anywhere in the key, not only among the leading parts. Each one
        // records its key offset, record offset and value size.
        for (size_t i = 0; i < readFields.size() && serves; ++i) {
            const TFVDKeyPart* part = ExactPartOf(key, readFields[i]);
            if (!part) serves = false;
            else copies.push_back({part->FieldNo, part->OffsetInShortKeyBuffer, part->OffsetInRecordBuffer, part->ValueSize(false)});
        }
        // The smallest entries make the fewest pages to read.
        if (serves && (!best || key.FShortKeySize < best->KeyRef().FShortKeySize)) {
            // On equal short-key sizes, the lower index id is kept, since only a strictly smaller
            // size replaces it.
            best = &index;
            bestCopies = std::move(copies);
        }
    }
    if (!best) return nullptr;
    // The constructor is private, so the reader is built with new rather than make_unique.
    return std::unique_ptr<TFVDIndexOrderReader>(new TFVDIndexOrderReader(table, *best, std::move(bestCopies)));
}

TFVDIndexOrderReader::TFVDIndexOrderReader(TFVDTableData& table, TFVDBTreeRecordIndex& index, std::vector<Copy> copies)
    : FScan(index, TFVDTableData::kSessionID, &table.Lock()), FCopies(std::move(copies)) {}

bool TFVDIndexOrderReader::Next(uint8_t* record, int32_t bookmarkOffset) {
    if (!FScan.Next()) return false;
    const uint8_t* key = FScan.ShortKey();
    for (const Copy& c : FCopies) {
        // A nonzero marker byte means null. The value bytes follow the marker, hence KeyOffset +
        // 1.
        const bool null = key[c.KeyOffset] != 0;
        RecordLayout::SetNull(record, c.FieldNo, null);
        // A null field gets only its flag; its old value bytes stay in the record.
        if (!null) std::memcpy(record + c.RecordOffset, key + c.KeyOffset + 1, c.Size);
    }
    // The bookmark is the entry's record identifier, followed by a zero flag byte.
    FScan.RecordID().Store(record + bookmarkOffset);
    record[bookmarkOffset + TFVDPageItemID::kSize] = 0;  // the current-record flag
    return true;
}

}  // namespace fvd
