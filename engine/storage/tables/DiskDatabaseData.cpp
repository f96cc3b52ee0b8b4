/*
 * Runs a database stored in one disk file, through a page manager and a catalog built over it.
 * Create and open close the previous file first. They build the page manager and catalog as locals
 * and move them into the members only once both have succeeded, so a failure leaves the object
 * closed. Table create, rename and delete go through the catalog and the table metadata under
 * FLock, and table data is loaded from catalog entries on demand. Undoing a statement rolls the
 * page manager back and rebuilds the catalog.
 */
#include "engine/storage/tables/DiskDatabaseData.h"

#include "engine/storage/tables/BaseFieldManager.h"
#include "engine/storage/tables/DiskTableData.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/catalogue/TableMetadata.h"

namespace fvd {

TFVDDiskDatabaseData::TFVDDiskDatabaseData(const TFVDKeyValueComparer& comparer)
    : TFVDDatabaseData("DISK"), FComparer(comparer) {}

// Closes the file even while cursors are still open. Only EFVDException is swallowed here.
TFVDDiskDatabaseData::~TFVDDiskDatabaseData() {
    try {
        ForceClose();
    } catch (const EFVDException&) {
    }
}

void TFVDDiskDatabaseData::CreateDatabase(const std::string& FileName, const std::string& Password) {
    std::lock_guard lock(FLock);
    // Throws when cursors are open, and the old database then stays open.
    CloseDatabase();
    auto pm = std::make_unique<TFVDDiskPageManager>();
    pm->SetRollbackJournal(FRollbackJournal);
    pm->SetPrivateBuild(FPrivateBuild);
    pm->CreateAndOpenDatabase(FileName, Password);
    auto catalog = std::make_unique<TFVDDatabaseCatalog>(*pm);
    catalog->CreateDatabase();
    FPageManager = std::move(pm);
    FCatalog = std::move(catalog);
    FDatabaseName = FileName;
}

void TFVDDiskDatabaseData::OpenDatabase(const std::string& FileName, const std::string& Password) {
    std::lock_guard lock(FLock);
    CloseDatabase();
    auto pm = std::make_unique<TFVDDiskPageManager>();
    pm->SetRollbackJournal(FRollbackJournal);
    pm->SetPrivateBuild(FPrivateBuild);
    bool readOnly = false, repair = false, multiUser = false;
    // Opens the file read-write, without repair and single-user; the fifth argument is passed as
    // false.
    pm->OpenDatabase(FileName, Password, readOnly, repair, false, multiUser);
    auto catalog = std::make_unique<TFVDDatabaseCatalog>(*pm);
    catalog->OpenDatabase();
    FPageManager = std::move(pm);
    FCatalog = std::move(catalog);
    FDatabaseName = FileName;
}

void TFVDDiskDatabaseData::CloseDatabase() {
    std::lock_guard lock(FLock);
    if (!FPageManager) return;
    // Cursors point into the table data: they are closed first.
    if (HasOpenCursors()) throw EFVDException(native::CloseDatabaseTablesInUse, FDatabaseName);
    ForceClose();
}

void TFVDDiskDatabaseData::ForceClose() {
    if (!FPageManager) return;
    // Table data and the catalog are released before the page manager they were built over.
    FOpenTables.clear();
    FCatalog.reset();
    // The member is moved out first, so IsOpened reports closed even if ApplyChanges or
    // CloseDatabase throws; pm is destroyed at the end of the scope.
    auto pm = std::move(FPageManager);
    if (pm->IsOpened()) {
        pm->ApplyChanges(kSessionID);
        pm->CloseDatabase();
    }
}

void TFVDDiskDatabaseData::BeginStatement() {
    std::lock_guard lock(FLock);
    // Flushes before the statement starts; skipped for a private build.
    if (IsOpened() && !FPageManager->PrivateBuild()) FPageManager->Flush();
}

bool TFVDDiskDatabaseData::UndoStatement(bool whole) {
    std::lock_guard lock(FLock);
    // Open cursors hold table data read from the file: it cannot be read again under them.
    if (!IsOpened() || !FPageManager->WroteSinceSeal() || HasOpenCursors()) return false;
    // A partial undo happens only when the page manager reports that repair is needed.
    if (!whole && !FPageManager->RepairNeeded()) return false;
    // Table data and the catalog hold state read from the pages about to be restored, so they are
    // dropped first.
    FOpenTables.clear();
    FCatalog.reset();
    bool undone = false;
    try {
        // The result only reports whether anything was undone; the catalog is reopened either way.
        undone = FPageManager->RollBackWindow();
    } catch (...) {
        // Half put back (a full disk refuses the file its old length): nothing may read it
        // now. Closing tries again and otherwise keeps the journal for the next opening.
        auto pm = std::move(FPageManager);
        try {
            pm->CloseDatabase();
        } catch (...) {
        }
        throw;
    }
    auto catalog = std::make_unique<TFVDDatabaseCatalog>(*FPageManager);
    catalog->OpenDatabase();
    FCatalog = std::move(catalog);
    return undone;
}

bool TFVDDiskDatabaseData::IsOpened() const { return FPageManager && FPageManager->IsOpened(); }

void TFVDDiskDatabaseData::RequireOpened() const {
    if (!IsOpened()) throw EFVDException(native::DatabaseNotOpened);
}

void TFVDDiskDatabaseData::CreateTable(const std::string& TableName, const std::vector<TFVDFieldDef>& Fields,
                                       const std::vector<TFVDIndexDef>& Indexes,
                                       const std::vector<TFVDConstraintDef>& constraints) {
    std::lock_guard lock(FLock);
    RequireOpened();
    if (TableExists(TableName)) throw EFVDException(native::CreateTableAlreadyExists, TableName);
    TFVDTableMetadata md;
    md.Fields = Fields;
    md.Indexes = Indexes;
    md.Constraints = constraints;
    md.Validate(TableName);
    // The table's identifier is taken before any others. Fields, indexes and constraints get new
    // identifiers only where theirs is 0, so identifiers already given are kept.
    const int32_t tableID = FPageManager->GetNextObjectID();
    for (auto& f : md.Fields)
        if (f.ObjectID == 0) f.ObjectID = FPageManager->GetNextObjectID();
    for (auto& i : md.Indexes)
        if (i.ObjectID == 0) i.ObjectID = FPageManager->GetNextObjectID();
    // A NOT NULL constraint given by its field's name gets its own and its field's identifier.
    for (auto& c : md.Constraints) {
        if (c.ObjectID == 0) c.ObjectID = FPageManager->GetNextObjectID();
        if (c.Type != ctNotNull || c.TargetObjectID != 0) continue;
        // When no field has that name, TargetObjectID stays 0.
        if (int field = FindFieldDef(md.Fields, c.TargetName); field >= 0)
            c.TargetObjectID = md.Fields[size_t(field)].ObjectID;
    }
    // Unknown index columns are refused before any page is taken.
    for (const auto& i : md.Indexes) ResolveIndexColumns(md.Fields, i);
    // The stored parts are created before the catalog entry. The counters start from a fresh field
    // manager with initial auto-increment values.
    TFVDDiskTableData::CreateStoredParts(*this, tableID, md);
    TFVDBaseFieldManager fields(md.Fields);
    fields.InitLastAutoIncValues();
    TFVDTableCounters counters;
    fields.SaveMostUpdated(counters);
    // The name was checked free above, so the entry cannot clash with another table.
    FCatalog->CreateTableFiles(TableName, tableID, md.Encode(), counters);
}

bool TFVDDiskDatabaseData::TableExists(const std::string& TableName) {
    std::lock_guard lock(FLock);
    RequireOpened();
    return FCatalog->TableList().TableExists(TableName);
}

std::vector<std::string> TFVDDiskDatabaseData::TableNames() {
    std::lock_guard lock(FLock);
    RequireOpened();
    return FCatalog->TableList().GetTablesList();
}

void TFVDDiskDatabaseData::RenameTable(const std::string& TableName, const std::string& newTableName) {
    std::lock_guard lock(FLock);
    RequireOpened();
    if (!TableExists(TableName)) throw EFVDException(native::TableNotFoundByName, TableName);
    // Names are compared by their keys, so a case-only rename such as "orders" to "ORDERS" is
    // refused here. Without this check, the next one would wrongly report that the table already
    // exists.
    if (NameKey(TableName) == NameKey(newTableName)) throw EFVDException(native::CannotRenameTableItself, TableName);
    if (TableExists(newTableName)) throw EFVDException(native::TableAlreadyExists, newTableName);
    FCatalog->RenameTable(TableName, newTableName);
    // The table's constraints name the table they belong to.
    TFVDTableListItem item = FCatalog->TableList().OpenTable(newTableName);
    TFVDTableMetadata md = TFVDTableMetadata::Decode(FCatalog->ReadTableMetadata(item));
    bool renamed = false;
    // Constraints with an empty TableName are left alone, and the metadata is rewritten only if
    // something changed.
    for (auto& c : md.Constraints)
        if (!c.TableName.empty() && c.TableName != newTableName) {
            c.TableName = newTableName;
            renamed = true;
        }
    if (renamed) FCatalog->WriteTableMetadata(item, md.Encode());
    // Open table data moves to the new key, so cursors keep pointing at the same object.
    auto it = FOpenTables.find(NameKey(TableName));
    if (it != FOpenTables.end()) {
        auto table = std::move(it->second);
        FOpenTables.erase(it);
        table->Renamed(newTableName);
        FOpenTables[NameKey(newTableName)] = std::move(table);
    }
}

void TFVDDiskDatabaseData::DeleteTable(const std::string& TableName) {
    std::lock_guard lock(FLock);
    RequireOpened();
    if (!TableExists(TableName)) throw EFVDException(native::TableNotFoundByName, TableName);
    // Table data without cursors can still be in the map, so it is forgotten before its stored
    // parts are dropped.
    if (TFVDTableData* open = FindOpenTableData(TableName); open && open->CursorCount() > 0)
        throw EFVDException(native::DeleteTableInUse, TableName);
    ForgetTableData(TableName);
    // The item is opened before DeleteTableFiles removes the table's entry.
    TFVDDiskTableData::DropStoredParts(*this, FCatalog->TableList().OpenTable(TableName));
    FCatalog->DeleteTableFiles(TableName);
}

// Takes no lock itself: OpenTableData calls it with FLock held.
std::unique_ptr<TFVDTableData> TFVDDiskDatabaseData::LoadTableData(const std::string& TableName) {
    RequireOpened();
    if (!FCatalog->TableList().TableExists(TableName)) return nullptr;
    return std::make_unique<TFVDDiskTableData>(*this, FCatalog->TableList().OpenTable(TableName));
}

}  // namespace fvd
