/*
 * Wraps one table of an open dossier as a set of engine managers: records over a record page
 * index, an index manager fed by a record source, a BLOB manager over its own page index, and a
 * counters file. Create assigns object IDs and writes the table files with no index roots. It then
 * builds each tree and stores the roots back into the metadata, and on any failure cancels the
 * session and deletes the files. The constructor rebuilds the same managers from the stored
 * metadata and counters. Insert passes the table itself to TableRowWriter as the TableRowParts
 * whose overrides write BLOBs, index keys and counters.
 */
#include "tools/DossierTable.h"

#include <cstring>

#include "engine/access/CollatingKeyComparer.h"
#include "engine/storage/FVDException.h"
#include "engine/storage/RecordPageIndexDirectory.h"
#include "engine/storage/StreamCompressedBlob.h"
#include "engine/storage/StreamMemory.h"

namespace fvd {

namespace {

// Row operations of the tool run in one session; catalogue changes use the system one.
constexpr int32_t kToolSession = 0;

// Counters for a table with no rows yet: one last auto-increment value per field, each 0; the
// other members keep their defaults.
TFVDTableCounters EmptyCounters(size_t fieldCount) {
    TFVDTableCounters c;
    c.LastAutoIncValues.assign(fieldCount, 0);
    return c;
}

}  // namespace

// Each field contributes its base type and size in definition order, so field k of the layout is
// field k of the definitions.
RecordLayout LayoutOf(const std::vector<TFVDFieldDef>& fields) {
    std::vector<RecordLayout::FieldDecl> decls;
    for (const auto& f : fields) decls.push_back({f.BaseFieldType, f.FieldSize});
    return RecordLayout(decls);
}

// Columns keep the index's own order and are matched to fields by name; the first unknown name
// raises 20237, and no partial list is returned.
std::vector<TFVDIndexKeyColumn> ResolveIndexColumns(const TFVDIndexDef& index, const std::vector<TFVDFieldDef>& fields,
                                                   const RecordLayout& layout) {
    std::vector<TFVDIndexKeyColumn> columns;
    for (const auto& c : index.Columns) {
        int no = FindFieldDef(fields, c.FieldName);
        if (no < 0)
            throw EFVDException(20237, "Index '%s' names an unknown field '%s'", index.Name, c.FieldName);
        columns.push_back(IndexColumnOf(layout, no, fields[size_t(no)].Name, c.Descending, c.CaseInsensitive,
                                        c.MaxIndexedSize));
    }
    return columns;
}

void DossierTable::Create(DossierFile& file, const std::string& name, TFVDTableMetadata definitions) {
    auto& pm = file.PageManager();
    // Validation and offsets come before any object ID is drawn, so a refused definition draws no
    // ID.
    definitions.Validate(name);
    RecalcFieldOffsets(definitions.Fields);
    // IDs are drawn in a fixed order: the table, then every field, index and constraint, each in
    // list order.
    const int32_t tableID = pm.GetNextObjectID();
    for (auto& f : definitions.Fields) f.ObjectID = pm.GetNextObjectID();
    for (auto& i : definitions.Indexes) i.ObjectID = pm.GetNextObjectID();
    for (auto& c : definitions.Constraints) {
        c.ObjectID = pm.GetNextObjectID();
        c.TableObjectID = tableID;
        c.TableName = name;
        // A constraint's target and columns are linked to field IDs by name; a name matching no
        // field leaves that ID unchanged.
        int field = FindFieldDef(definitions.Fields, c.TargetName);
        if (field >= 0) c.TargetObjectID = definitions.Fields[size_t(field)].ObjectID;
        for (auto& col : c.Columns) {
            int f = FindFieldDef(definitions.Fields, col.ColumnName);
            if (f >= 0) col.ColumnObjectID = definitions.Fields[size_t(f)].ObjectID;
        }
    }

    // The files first, with no roots; the trees are then made and their roots stored.
    TFVDTableMetadata empty = definitions;
    // -1 marks each index as having no tree yet; the real roots are known only after the files
    // exist.
    for (auto& i : empty.Indexes) i.RootPageNo = -1;
    TFVDTableListItem item = file.Catalog().CreateTableFiles(name, tableID, empty.Encode(),
                                                             EmptyCounters(definitions.Fields.size()));
    try {
        RecordLayout layout = LayoutOf(definitions.Fields);
        TFVDDiskRecordManager records(&pm, tableID, RecordPageIndexFactory(pm));
        // The layout must be set before the record page index is created in the tool session.
        records.Init(layout);
        records.CreateRecordPageIndex(kToolSession);
        definitions.RecordPageIndexRoot = records.RecordPageIndex()->RootPageNo();
        // A BLOB page index is made only for tables with BLOB fields; otherwise BlobPageIndexRoot
        // keeps the value it came with.
        if (definitions.HasBlobFields()) {
            TFVDBlobPageIndexOnBTree blobIndex(pm);
            blobIndex.CreateIndex(kToolSession);
            definitions.BlobPageIndexRoot = blobIndex.RootPageNo();
        }
        // The indexes are built over the record manager just created, so they read its records
        // through this source.
        TFVDRecordManagerIndexSource source(records, layout);
        TFVDBaseIndexManager indexes(pm, source, TFVDCollatingKeyComparer::Instance());
        for (auto& i : definitions.Indexes) {
            auto& index = indexes.CreateIndex(kToolSession, {i.Name, i.Primary, i.Unique,
                                                             ResolveIndexColumns(i, definitions.Fields, layout)});
            i.RootPageNo = index.RootPageNo();
        }
        // The session's page changes are applied before the final metadata is written, so the
        // roots written are those of trees already applied.
        pm.ApplyChanges(kToolSession);
        file.Catalog().WriteTableMetadata(item, definitions.Encode());
    } catch (...) {
        try {
            pm.CancelChanges(kToolSession);
            file.Catalog().DeleteTableFiles(name);
        } catch (...) {
            // the first failure is the one to report
        }
        throw;
    }
}

// The order matters: the metadata gives the layout, the counters feed both the field manager and
// the record manager, and the index source needs the record manager and layout before any index
// opens.
DossierTable::DossierTable(DossierFile& file, const std::string& name) : LFile(file) {
    auto& pm = file.PageManager();
    FItem = file.Catalog().TableList().OpenTable(name);
    FName = FItem.TableName;
    FMetadata = TFVDTableMetadata::Decode(file.Catalog().ReadTableMetadata(FItem));
    FLayout = std::make_unique<RecordLayout>(LayoutOf(FMetadata.Fields));
    FFields = std::make_unique<TFVDBaseFieldManager>(FMetadata.Fields);

    FCounters = std::make_unique<TFVDTableMostUpdatedFile>(pm);
    FCounters->OpenFile(FItem.MostUpdatedFilePageNo);
    TFVDTableCounters counters = FCounters->Load(kToolSession);
    FFields->LoadMostUpdated(counters);

    FRecords = std::make_unique<TFVDDiskRecordManager>(&pm, FItem.TableID, RecordPageIndexFactory(pm));
    FRecords->Init(*FLayout);
    // LoadMetadata takes the record page index root packed as a 4-byte little-endian int32.
    uint8_t root[4];
    PutLE<int32_t>(root, FMetadata.RecordPageIndexRoot);
    FRecords->LoadMetadata(root);
    // An 8-byte block, read from offset 0: table state in bytes 0–3, then record count in bytes
    // 4–7, each a little-endian int32.
    uint8_t most[8];
    PutLE<int32_t>(most, counters.TableState);
    PutLE<int32_t>(most + 4, counters.RecordCount);
    FRecords->LoadMostUpdated(most, 0);

    FIndexSource = std::make_unique<TFVDRecordManagerIndexSource>(*FRecords, *FLayout);
    FIndexes = std::make_unique<TFVDBaseIndexManager>(pm, *FIndexSource, TFVDCollatingKeyComparer::Instance());
    for (const auto& i : FMetadata.Indexes)
        FIndexes->OpenIndex({i.Name, i.Primary, i.Unique, ResolveIndexColumns(i, FMetadata.Fields, *FLayout),
                             i.RootPageNo});

    if (FMetadata.HasBlobFields()) {
        FBlobIndex = std::make_unique<TFVDBlobPageIndexOnBTree>(pm);
        // A negative stored root leaves the BLOB index created but unopened.
        if (FMetadata.BlobPageIndexRoot >= 0) FBlobIndex->OpenIndex(FMetadata.BlobPageIndexRoot);
    }
    // FBlobIndex stays null for a table without BLOB fields.
    FBlobs = std::make_unique<TFVDDiskBlobManager>(pm, FBlobIndex.get(), FMetadata.BlobFields());
}

DossierTable::~DossierTable() {
    try {
        // Destroy can throw, and a destructor must not, so its error is dropped.
        FBlobs->Destroy();
    } catch (...) {
        // cache entries of records the caller still holds: freed with the manager
    }
}

std::vector<uint8_t> DossierTable::NewRecord() const {
    // The buffer is zero-filled, every field is flagged null, and defaults are applied last over
    // that all-null record.
    std::vector<uint8_t> rec(size_t(FLayout->MemoryRecordSize()), 0);
    for (int32_t f = 0; f < FLayout->FieldCount(); ++f) RecordLayout::SetNull(rec.data(), f, true);
    FFields->ApplyDefaultValuesToRecordBuffer(rec.data());
    return rec;
}

bool DossierTable::Insert(std::vector<uint8_t>& memoryRecord) {
    // Auto-increment values are filled before the unique check, so the key compared includes them.
    FFields->ApplyAutoincsToRecordBuffer(memoryRecord.data());
    // A unique index already holding the key returns false before anything is written.
    if (FIndexes->FindIndexRefusingInsert(kToolSession, memoryRecord.data())) return false;
    TableRowWriter writer(LFile.PageManager(), *FRecords, *this);
    TFVDPageItemID id;
    // A writer failure raises 20141 with the table name and the record manager's last error.
    if (!writer.InsertRecord(kToolSession, memoryRecord.data(), id))
        throw EFVDException(20141, "Cannot add record to table '%s': %s", FName, FRecords->LastError());
    return true;
}

// Builds the value in a memory stream compressed with the field's own block size, algorithm and
// mode, then hands that stream to the BLOB manager to place in the record buffer.
void DossierTable::SetBlob(std::vector<uint8_t>& memoryRecord, int32_t fieldNo, const std::string& bytes) {
    const auto& settings = FBlobs->Field(fieldNo).Settings;
    TFVDMemoryStream stored;
    TFVDBLOBDescriptor d;
    d.BlockSize = settings.BlockSize;
    d.CompressionAlgorithm = settings.CompressionAlgorithm;
    d.CompressionMode = settings.CompressionMode;
    TFVDCompressedBLOBStream value(stored, false, true, d);
    value.Write(bytes.data(), int64_t(bytes.size()));
    FBlobs->CopyBlobFromStreamToRecordBuffer(memoryRecord.data(), fieldNo, value);
}

std::string DossierTable::ReadBlob(std::vector<uint8_t>& memoryRecord, int32_t fieldNo) {
    // A null field reads as an empty string, the same result as an empty value.
    if (RecordLayout::IsNull(memoryRecord.data(), fieldNo)) return {};
    const auto& settings = FBlobs->Field(fieldNo).Settings;
    TFVDMemoryStream stored;
    TFVDBLOBDescriptor d;
    d.BlockSize = settings.BlockSize;
    d.CompressionAlgorithm = settings.CompressionAlgorithm;
    d.CompressionMode = settings.CompressionMode;
    // The stored value is copied out still compressed, rewound, then read back through a
    // compressed-BLOB stream to get the plain bytes.
    FBlobs->CopyBlobFromRecordBufferToStream(kToolSession, memoryRecord.data(), stored, d, fieldNo);
    stored.SetPosition(0);
    TFVDCompressedBLOBStream value(stored, false, false, d);
    std::string out(size_t(value.Size()), '\0');
    // A short read raises 20162 rather than returning partial bytes.
    if (value.Read(out.data(), value.Size()) != value.Size())
        throw EFVDException(20162, "Cannot read BLOB field value");
    // The BLOB is cleared from the record buffer once its bytes are copied out.
    FBlobs->ClearBlobInRecordBuffer(memoryRecord.data(), fieldNo, true);
    return out;
}

void DossierTable::ForEachRecord(const std::function<void(std::vector<uint8_t>&)>& visit) {
    // One buffer is reused for every record, so visit sees it overwritten on the next call and
    // must copy anything it keeps.
    std::vector<uint8_t> rec(size_t(FLayout->MemoryRecordSize()));
    TFVDNavigationInfo nav;
    nav.FirstPosition = true;
    nav.GetRecordMode = grmNext;
    nav.RecordBuffer = rec.data();
    // The first call starts at the first position, and the flag is cleared after it so later calls
    // step with grmNext. The loop stops on any result other than grrOK, and only grrError raises.
    for (FRecords->GetRecordBuffer(kToolSession, nav); nav.GetRecordResult == grrOK;
         FRecords->GetRecordBuffer(kToolSession, nav)) {
        nav.FirstPosition = false;
        visit(rec);
    }
    if (nav.GetRecordResult == grrError)
        throw EFVDException(20170, "Cannot read the records of table '%s': %s", FName, FRecords->LastError());
}

void DossierTable::WriteBlobs(int32_t SessionID, uint8_t* MemoryRecord) { FBlobs->WriteBlobs(SessionID, MemoryRecord); }

void DossierTable::InsertKeys(int32_t SessionID, const uint8_t* MemoryRecord, const TFVDPageItemID& RecordID) {
    FIndexes->InsertRecord(SessionID, MemoryRecord, RecordID);
}

// Counters are built fresh: auto-increments from the field manager, state and count from the
// record manager, then saved in the given session.
void DossierTable::WriteCounters(int32_t SessionID) {
    TFVDTableCounters c;
    FFields->SaveMostUpdated(c);
    c.TableState = FRecords->TableState();
    c.RecordCount = int32_t(FRecords->RecordCount());
    FCounters->Save(SessionID, c);
}

}  // namespace fvd
