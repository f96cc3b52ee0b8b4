/*
 * Checks one table of a dossier against its own stored structures. It claims the table's metadata,
 * counter and lock page chains, decodes the metadata and counters, then reads every record page
 * listed by the record page index into an in-memory map keyed by page and slot. That map is the
 * reference for the later checks of required fields, auto-increment counters, each index and the
 * BLOB values. Each step runs under Guard, which turns any exception into a problem line, and the
 * pages are read through a session whose changes are cancelled at the end.
 */
#include "engine/storage/check/CheckTable.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "engine/storage/btree/BTreePageIndex.h"
#include "engine/storage/btree/BTreeRecordIndex.h"
#include "engine/storage/tables/BaseFieldManager.h"
#include "engine/storage/blobs/BlobPageIndexOnBTree.h"
#include "engine/storage/check/CheckBTree.h"
#include "engine/storage/blobs/CompressedBlobStream.h"
#include "engine/storage/blobs/DiskBlobManager.h"
#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/blobs/LargeBlobLayout.h"
#include "engine/storage/blobs/MemoryStream.h"
#include "engine/storage/btree/RecordManagerIndexSource.h"
#include "engine/storage/records/SmallRecordPage.h"
#include "engine/storage/catalogue/TableCounters.h"
#include "engine/storage/catalogue/TableMetadata.h"

namespace fvd {

namespace {

// Pages are read in a session of their own that never commits.
constexpr int32_t kCheckSession = 1;

using RecordKey = std::pair<int32_t, uint16_t>;
using RecordMap = std::map<RecordKey, std::vector<uint8_t>>;  // memory records by identifier

// Formats a record identifier as {page, slot}, e.g. {12, 3}.
std::string IdText(const RecordKey& id) {
    std::string text = "{";
    text += std::to_string(id.first);
    text += ", ";
    text += std::to_string(id.second);
    text += "}";
    return text;
}

// Full keys of records already read from the record pages.
class CheckedRecordSource : public TFVDIndexRecordSource {
public:
    // Holds a reference to the table check's record map, which must outlive it; the index check
    // builds it only after all records are read.
    explicit CheckedRecordSource(const RecordMap& records) : FRecords(records) {}
    // Answers the index's request for a record's full key from the records already read; an
    // identifier not read from a record page returns false.
    bool GetRecordFullKey(int32_t, const TFVDPageItemID& id, const TFVDRecordKeyRef& keyRef, uint8_t* fullKey) override {
        auto it = FRecords.find({id.PageNo, id.PageItemNo});
        if (it == FRecords.end()) return false;
        keyRef.BuildFullKeyFromRecord(it->second.data(), fullKey);
        return true;
    }

private:
    const RecordMap& FRecords;
};

// Keeps the table's decoded metadata, counters, record layout and records across the steps of Run;
// one instance checks one table once.
class TableCheck {
public:
    TableCheck(TFVDDiskPageManager& pm, TFVDDatabaseCatalog& catalog, const TFVDTableListItem& table,
               const TFVDKeyValueComparer& comparer, TFVDCheckPageMap& pages, std::vector<std::string>& problems)
        : pm(pm), catalog(catalog), table(table), comparer(comparer), pages(pages), problems(problems),
          owner("table '" + table.TableName + "'") {}

    int64_t Run() {
        // The three chains are claimed first, so their pages are owned even if decoding them fails
        // below.
        pages.ClaimChain(table.MetaDataFilePageNo, ptTableMetaData, owner + " metadata");
        pages.ClaimChain(table.MostUpdatedFilePageNo, ptTableMostUpdated, owner + " counters");
        pages.ClaimChain(table.LocksFilePageNo, ptTableLocks, owner + " locks");
        // Without metadata, counters or a layout no later check can run, so these failures end the
        // table's check with 0 records.
        if (!Guard("metadata", [&] { meta = TFVDTableMetadata::Decode(catalog.ReadTableMetadata(table)); })) return 0;
        if (!Guard("counters", [&] {
                TFVDTableMostUpdatedFile file(pm);
                file.OpenFile(table.MostUpdatedFilePageNo);
                counters = file.Load(kCheckSession);
            }))
            return 0;
        // One auto-increment value is expected per field; a mismatch is reported and the check
        // goes on, bounded by the shorter of the two lists.
        if (counters.LastAutoIncValues.size() != meta.Fields.size())
            Problem("counters file holds " + std::to_string(counters.LastAutoIncValues.size()) + " fields, metadata " +
                    std::to_string(meta.Fields.size()));
        std::vector<RecordLayout::FieldDecl> decls;
        for (const auto& f : meta.Fields) decls.push_back({f.BaseFieldType, f.FieldSize});
        if (!Guard("fields", [&] { layout = std::make_unique<RecordLayout>(decls); })) return 0;

        CheckObjectIDs();
        // A failure inside CheckRecords leaves the records read so far, and the checks after it
        // work with those.
        Guard("record pages", [&] { CheckRecords(); });
        CheckRequiredFields();
        CheckAutoIncrements();
        for (const auto& index : meta.Indexes)
            Guard("index '" + index.Name + "'", [&] { CheckIndex(index); });
        Guard("BLOB values", [&] { CheckBlobs(); });
        // Nothing the check does is written: the check session's changes are discarded.
        pm.CancelChanges(kCheckSession);
        return int64_t(records.size());
    }

private:
    void Problem(const std::string& text) { problems.push_back(owner + ": " + text); }

    // Every field, index and constraint carries its own database-wide identifier.
    void CheckObjectIDs() {
        std::set<int32_t> seen;
        // Zero or negative identifiers count as missing; an identifier seen before, in any of the
        // three lists, is reported as shared.
        auto one = [&](int32_t id, const std::string& what) {
            if (id <= 0) Problem(what + " has no object identifier");
            else if (!seen.insert(id).second) Problem(what + " shares object identifier " + std::to_string(id));
        };
        for (const auto& f : meta.Fields) one(f.ObjectID, "field '" + f.Name + "'");
        for (const auto& i : meta.Indexes) one(i.ObjectID, "index '" + i.Name + "'");
        for (const auto& c : meta.Constraints) one(c.ObjectID, "constraint '" + c.Name + "'");
        // A constraint names the table it belongs to (a table left half-made by an
        // interrupted ALTER TABLE carries the constraints of the table it was to replace).
        for (const auto& c : meta.Constraints)
            if (!c.TableName.empty() && Cp1252UpperName(c.TableName) != Cp1252UpperName(table.TableName))
                Problem("constraint '" + c.Name + "' belongs to table '" + c.TableName + "'");
    }

    template <typename F>
    bool Guard(const std::string& what, F&& f) {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            Problem(what + ": " + e.what());
            return false;
        }
    }

    void CheckRecords() {
        // A page starts with one bit per slot, (M + 7) / 8 bytes, and records of R disk bytes
        // follow: for M = 100 the bitmap takes 13 bytes and slot 7 starts at 13 + 7R.
        const int32_t D = pm.PageDataSize();
        const int32_t R = layout->DiskRecordSize();
        const int32_t M = TFVDSmallRecordPage::MaxRecordsOnPage(D, R);
        const int32_t bitmap = (M + 7) / 8;
        // Leaf keys carry a record page number in their first 4 bytes, references a 2-byte record
        // count.
        auto entries = WalkBTree(pages, meta.RecordPageIndexRoot, 2, owner + " record page index", problems);
        int32_t previous = -1;
        std::vector<uint8_t> raw;
        for (const auto& e : entries) {
            const int32_t pageNo = GetLE<int32_t>(e.Key.data());
            const int32_t listed = GetLE<uint16_t>(e.Reference.data());
            // Page numbers must rise strictly from leaf to leaf; a repeated page is reported here
            // and its second claim is refused as already owned.
            if (pageNo <= previous) Problem("record page index is out of order at page " + std::to_string(pageNo));
            previous = pageNo;
            if (!pages.Claim(pageNo, ptTableRecord, owner + " records", &raw)) continue;
            const int32_t objectID = GetLE<int32_t>(raw.data() + TFVDDiskPageHeader::kObjectID);
            // A page owned by another object stays claimed, but its records are not read.
            if (objectID != table.TableID) {
                Problem("record page " + std::to_string(pageNo) + " belongs to object " + std::to_string(objectID) +
                        ", not to table " + std::to_string(table.TableID));
                continue;
            }
            const uint8_t* data = raw.data() + kDiskPageHeaderSize;
            int32_t found = 0;
            for (int32_t slot = 0; slot < M; ++slot) {
                if (!((data[slot / 8] >> (slot % 8)) & 1)) continue;
                ++found;
                std::vector<uint8_t> rec(size_t(layout->MemoryRecordSize()), 0);
                // Each set slot is converted to the in-memory record format, so later checks use
                // memory offsets.
                layout->DiskToMemory(data + bitmap + size_t(slot) * size_t(R), rec.data());
                records[{pageNo, uint16_t(slot)}] = std::move(rec);
            }
            // Bits past slot M - 1 in the last bitmap byte must be clear; with M = 100, slots 100
            // to 103.
            for (int32_t slot = M; slot < bitmap * 8; ++slot)
                if ((data[slot / 8] >> (slot % 8)) & 1) {
                    Problem("record page " + std::to_string(pageNo) + " marks slots past its last one");
                    break;
                }
            if (found != listed)
                Problem("record page " + std::to_string(pageNo) + " holds " + std::to_string(found) +
                        " records, its index counts " + std::to_string(listed));
        }
        // The stored count is read as unsigned 32-bit, so a negative value compares as a large
        // count.
        if (int64_t(records.size()) != int64_t(uint32_t(counters.RecordCount)))
            Problem("holds " + std::to_string(records.size()) + " records, its counters file says " +
                    std::to_string(counters.RecordCount));
    }

    void CheckRequiredFields() {
        for (const auto& c : meta.Constraints) {
            if (c.Type != ctNotNull) continue;
            // The target name is matched without regard to case; a missing field is reported once,
            // not per record.
            int field = FindFieldDef(meta.Fields, c.TargetName);
            if (field < 0) {
                Problem("required field '" + c.TargetName + "' does not exist");
                continue;
            }
            for (const auto& [id, rec] : records)
                if (RecordLayout::IsNull(rec.data(), field))
                    Problem("record " + IdText(id) + " has no value in required field '" + c.TargetName + "'");
        }
    }

    // A stored value past the counter would be handed out again by the next insert.
    void CheckAutoIncrements() {
        for (size_t f = 0; f < meta.Fields.size() && f < counters.LastAutoIncValues.size(); ++f) {
            const auto& field = meta.Fields[f];
            if (!IsAutoIncType(field.AdvancedFieldType)) continue;
            // Starting at the lowest int64 means a field with no non-null values can never exceed
            // the counter.
            int64_t highest = std::numeric_limits<int64_t>::min();
            for (const auto& [id, rec] : records)
                if (!RecordLayout::IsNull(rec.data(), int32_t(f)))
                    highest = std::max(highest, TFVDBaseFieldManager::ReadInteger(field, rec.data()));
            if (highest > counters.LastAutoIncValues[f])
                Problem("field '" + field.Name + "' holds " + std::to_string(highest) +
                        ", past the last auto-increment value " + std::to_string(counters.LastAutoIncValues[f]));
        }
    }

    void CheckIndex(const TFVDIndexDef& index) {
        std::vector<TFVDIndexKeyColumn> columns;
        for (const auto& c : index.Columns) {
            int no = FindFieldDef(meta.Fields, c.FieldName);
            // An index on an unknown field throws, and Guard reports it under the index's name.
            if (no < 0) throw EFVDException(native::IndexNamesUnknownField, c.FieldName);
            columns.push_back(IndexColumnOf(*layout, no, meta.Fields[size_t(no)].Name, c.Descending, c.CaseInsensitive,
                                            c.MaxIndexedSize));
        }
        const std::string name = owner + " index '" + index.Name + "'";
        TFVDRecordKeyRef keyRef(columns, comparer);
        // Leaf references here are record identifiers of TFVDPageItemID::kSize bytes.
        auto entries = WalkBTree(pages, index.RootPageNo, uint16_t(TFVDPageItemID::kSize), name, problems);
        std::set<RecordKey> seen;
        std::vector<uint8_t> shortKey(keyRef.FShortKeySize), fullKey(keyRef.FFullKeySize), previousKey;
        for (const auto& e : entries) {
            TFVDPageItemID id = TFVDPageItemID::Load(e.Reference.data());
            RecordKey key{id.PageNo, id.PageItemNo};
            auto rec = records.find(key);
            if (rec == records.end()) {
                problems.push_back(name + ": refers to record " + IdText(key) + ", which does not exist");
                continue;
            }
            if (!seen.insert(key).second) problems.push_back(name + ": lists record " + IdText(key) + " twice");
            // The stored leaf key must equal, byte for byte, the short key rebuilt from the
            // record's values.
            keyRef.BuildShortKeyFromRecord(rec->second.data(), shortKey.data());
            if (e.Key.size() != shortKey.size() || e.Key != shortKey)
                problems.push_back(name + ": the key of record " + IdText(key) + " differs from the record's values");
            keyRef.BuildFullKeyFromRecord(rec->second.data(), fullKey.data());
            // Only consecutive entries are compared, which finds equal keys when the leaves are in
            // key order; that order is judged by CheckIntegrity below.
            if ((index.Primary || index.Unique) && !previousKey.empty() &&
                keyRef.CompareFullKeys(previousKey.data(), fullKey.data()) == 0)
                problems.push_back(name + ": record " + IdText(key) + " repeats the key of another record");
            previousKey = fullKey;
        }
        // Records can be missing from the index even when every listed entry is sound, so the
        // counts are compared too.
        if (seen.size() != records.size())
            problems.push_back(name + ": lists " + std::to_string(seen.size()) + " of the table's " +
                               std::to_string(records.size()) + " records");
        // Order, separators and sibling links, as the index itself judges them.
        CheckedRecordSource source(records);
        // The index reads full keys through the source, that is from the records map, not from the
        // record pages again.
        TFVDBTreeRecordIndex tree(pm, source, index.Name, columns, index.Primary, index.Unique, comparer);
        tree.OpenIndex(index.RootPageNo);
        tree.CheckIntegrity(kCheckSession);
    }

    void CheckBlobs() {
        if (!meta.HasBlobFields()) {
            // A table without BLOB fields must have no BLOB page index; a negative root means
            // none.
            if (meta.BlobPageIndexRoot >= 0) Problem("has a BLOB page index but no BLOB field");
            return;
        }
        std::map<int32_t, std::set<uint16_t>> sharedPages;  // listed pages and their entry IDs
        std::vector<uint8_t> raw;
        for (const auto& e : WalkBTree(pages, meta.BlobPageIndexRoot, 2, owner + " BLOB page index", problems)) {
            // A key is a 4-byte page number and a reference a 2-byte entry count.
            if (e.Key.size() < 4 || e.Reference.size() < 2) {
                Problem("BLOB page index holds an entry of " + std::to_string(e.Key.size()) + " key bytes");
                continue;
            }
            int32_t pageNo = GetLE<int32_t>(e.Key.data());
            // Only claimed pages are recorded; a page whose claim is refused is left out, so small
            // values on it are reported below as unlisted.
            if (pages.Claim(pageNo, ptTableBlob, owner + " BLOB values", &raw))
                sharedPages[pageNo] = SharedPageEntries(pageNo, GetLE<uint16_t>(e.Reference.data()), raw);
        }
        std::map<std::pair<int32_t, uint16_t>, std::string> referenced;
        TFVDBlobPageIndexOnBTree index(pm);
        index.OpenIndex(meta.BlobPageIndexRoot);
        TFVDDiskBlobManager blobs(pm, &index, meta.BlobFields());
        for (const auto& field : meta.BlobFields()) {
            const std::string& fieldName = meta.Fields[size_t(field.FieldNo)].Name;
            for (const auto& [id, rec] : records) {
                if (RecordLayout::IsNull(rec.data(), field.FieldNo)) continue;
                const std::string what = "record " + IdText(id) + " field '" + fieldName + "'";
                // The field's memory bytes hold the reference to its stored value.
                TFVDPageItemID ref = TFVDPageItemID::Load(rec.data() + field.MemoryOffset);
                TFVDBlobReferenceKind kind = ClassifyBlobReference(ref);
                if (kind == TFVDBlobReferenceKind::None) continue;
                try {
                    // An ambiguous reference is settled by looking at the page it names.
                    bool large = kind == TFVDBlobReferenceKind::Large ||
                                 (kind == TFVDBlobReferenceKind::Ambiguous && LooksLikeLargeBlob(pm, kCheckSession, ref.PageNo));
                    if (large) {
                        TFVDLargeBlobLayout value = ReadLargeBlobLayout(pm, kCheckSession, ref.PageNo);
                        for (int32_t p : value.DataPages) pages.Claim(p, ptTableBlob, owner + " " + what);
                        // A list page that is also a data page is not claimed a second time, which
                        // would be reported as a shared page.
                        for (int32_t p : value.ListPages)
                            if (!std::count(value.DataPages.begin(), value.DataPages.end(), p))
                                pages.Claim(p, ptTableBlob, owner + " " + what);
                    } else if (!sharedPages.count(ref.PageNo)) {
                        Problem(what + " refers to page " + std::to_string(ref.PageNo) +
                                ", which the BLOB page index does not list");
                        continue;
                    } else {
                        // Each small value may be referred to by one record; a second record with
                        // the same page and entry is reported.
                        auto [it, added] = referenced.emplace(std::make_pair(ref.PageNo, ref.PageItemNo), what);
                        if (!added) Problem(what + " shares its stored value with " + it->second);
                    }
                    TFVDDiskBLOBCache value;
                    // Large and small values alike are loaded and fully decompressed.
                    blobs.LoadValue(kCheckSession, ref, value);
                    ReadWholeValue(field, value, what);
                } catch (const std::exception& e) {
                    Problem(what + ": " + e.what());
                }
            }
        }
        // Every value found on a listed shared page must be referred to by some record.
        for (const auto& [pageNo, ids] : sharedPages)
            for (uint16_t id : ids)
                if (!referenced.count({pageNo, id}))
                    Problem("BLOB page " + std::to_string(pageNo) + " holds value " + std::to_string(id) +
                            ", which no record refers to");
    }

    // The entry IDs of a shared BLOB page, after checking that its entries fit on the page
    // and take the room its BLOB page index counter says.
    std::set<uint16_t> SharedPageEntries(int32_t pageNo, int32_t counted, const std::vector<uint8_t>& raw) {
        // A shared page holds a 2-byte entry count, then entries of a header and StoredSize bytes
        // each; two entries of 10 and 20 stored bytes take 2 × kSize + 30, which must equal the
        // index counter, the leading count excluded.
        std::set<uint16_t> ids;
        const uint8_t* data = raw.data() + kDiskPageHeaderSize;
        const int64_t D = int64_t(raw.size()) - kDiskPageHeaderSize;
        const std::string what = "BLOB page " + std::to_string(pageNo);
        const uint16_t count = GetLE<uint16_t>(data);
        int64_t at = 2, taken = 0;
        for (uint16_t k = 0; k < count; ++k) {
            if (at + TFVDBlobHeader::kSize > D) {
                Problem(what + ": its entries run past the end of the page");
                return ids;
            }
            TFVDBlobHeader h = TFVDBlobHeader::Decode(data + at);
            // A negative size or one reaching past the page stops the walk; the IDs found so far
            // are still returned.
            if (h.StoredSize < 0 || at + TFVDBlobHeader::kSize + h.StoredSize > D) {
                Problem(what + ": its entries run past the end of the page");
                return ids;
            }
            if (!ids.insert(uint16_t(h.ID)).second) Problem(what + ": holds value " + std::to_string(h.ID) + " twice");
            taken += TFVDBlobHeader::kSize + h.StoredSize;
            at += TFVDBlobHeader::kSize + h.StoredSize;
        }
        if (taken != counted)
            Problem(what + ": its values take " + std::to_string(taken) + " bytes, its BLOB page index counts " +
                    std::to_string(counted));
        return ids;
    }

    // Decompresses every block, so that damaged stored bytes (block headers, checksums,
    // compressed streams) are found and not only damaged references.
    void ReadWholeValue(const TFVDBlobField& field, const TFVDDiskBLOBCache& value, const std::string& what) {
        TFVDMemoryStream stored(value.BlobData);
        TFVDBLOBDescriptor d;
        d.BlockSize = field.Settings.BlockSize;
        d.CompressionAlgorithm = field.Settings.CompressionAlgorithm;
        d.CompressionMode = field.Settings.CompressionMode;
        d.NumBlocks = value.NumBlocks;
        d.UncompressedSize = value.UncompressedSize;
        // The descriptor is built from the field's block settings and the loaded value's block
        // count and size; reading the whole stream decompresses each block.
        TFVDCompressedBLOBStream stream(stored, false, false, d);
        std::vector<uint8_t> bytes(size_t(stream.Size()));
        if (stream.Read(bytes.data(), stream.Size()) != stream.Size())
            Problem(what + ": the value is shorter than its header says");
    }

    TFVDDiskPageManager& pm;
    TFVDDatabaseCatalog& catalog;
    const TFVDTableListItem& table;
    const TFVDKeyValueComparer& comparer;
    TFVDCheckPageMap& pages;
    std::vector<std::string>& problems;
    const std::string owner;
    TFVDTableMetadata meta;
    TFVDTableCounters counters;
    std::unique_ptr<RecordLayout> layout;
    RecordMap records;
};

}  // namespace

int64_t CheckTable(TFVDDiskPageManager& pageManager, TFVDDatabaseCatalog& catalog, const TFVDTableListItem& table,
                   const TFVDKeyValueComparer& comparer, TFVDCheckPageMap& pages, std::vector<std::string>& problems) {
    // A temporary TableCheck per call, so no state carries over from one table to the next.
    return TableCheck(pageManager, catalog, table, comparer, pages, problems).Run();
}

}  // namespace fvd
