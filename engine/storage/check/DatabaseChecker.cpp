#include "engine/storage/check/DatabaseChecker.h"

#include <set>

#include "engine/storage/check/CheckPageMap.h"
#include "engine/storage/check/CheckTable.h"
#include "engine/storage/catalogue/DatabaseCatalog.h"
#include "engine/storage/freespace/DatabaseFreeSpaceManager.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/file/DiskPageManager.h"
#include "engine/storage/tables/DiskTableData.h"
#include "engine/storage/check/DossierRepair.h"
#include "engine/storage/base/FVDException.h"

namespace fvd {

namespace {

// Closes the page manager on every way out; a failing close only releases the file.
struct Closer {
    TFVDDiskPageManager& pm;
    ~Closer() {
        try {
            pm.CloseDatabase();
        } catch (...) {
        }
    }
};

// Walks the catalogue and every table, claiming each page a structure refers to.
void WalkDatabase(TFVDDiskPageManager& pm, TFVDDatabaseCatalog& catalog, const TFVDKeyValueComparer& comparer,
                  TFVDCheckPageMap& pages, TFVDCheckResult& result) {
    catalog.OpenDatabase();
    pages.ClaimChain(TFVDSystemDirectory::kSystemDirectoryPageNo, ptFileSystemDirectory, "system directory");
    pages.ClaimChain(catalog.SystemDirectory().GetFileFirstPageNo(dbftActiveSessionsList), ptActiveSessionList,
                     "active sessions file");
    pages.ClaimChain(catalog.TableList().StartPageNo(), ptTableList, "table list");

    std::set<std::string> names;
    std::set<int32_t> ids;
    for (const auto& name : catalog.TableList().GetTablesList()) {
        if (!names.insert(Cp1252UpperName(name)).second) {
            result.Problems.push_back("The table list names table '" + name + "' twice");
            continue;
        }
        TFVDTableListItem item = catalog.TableList().OpenTable(name);
        if (!ids.insert(item.TableID).second)
            result.Problems.push_back("Table '" + name + "' shares its identifier " + std::to_string(item.TableID) +
                                      " with another table");
        ++result.TableCount;
        result.RecordCount += CheckTable(pm, catalog, item, comparer, pages, result.Problems);
    }
}

}  // namespace

TFVDCheckResult TFVDDatabaseChecker::Check(const std::string& fileName) {
    TFVDCheckResult result;
    TFVDDiskPageManager pm;
    bool readOnly = false, repairNeeded = false, multiUser = false;
    pm.OpenDatabase(fileName, "", readOnly, repairNeeded, false, multiUser);
    Closer closer{pm};
    result.Flagged = pm.RepairNeeded();
    if (result.Flagged) result.Problems.push_back("The database header says the last commit did not complete");
    TFVDDatabaseCatalog catalog(pm);
    TFVDCheckPageMap pages(pm, result.Problems);
    result.PageCount = pages.PageCount();
    WalkDatabase(pm, catalog, LComparer, pages, result);
    pages.CompareWithFreeSpace();
    return result;
}

TFVDCheckResult TFVDDatabaseChecker::Repair(const std::string& fileName) {
    std::vector<std::string> found, repairs;
    try {
        found = Check(fileName).Problems;
    } catch (const EFVDException&) {
        // a file that cannot be opened as a dossier fails again just below
    }
    {
        // What an interrupted ALTER TABLE left goes first, then counters that disagree with
        // their table's record pages are rebuilt, then the indexes the check found damaged.
        TFVDDiskDatabaseData database(LComparer);
        database.OpenDatabase(fileName);
        repairs = RemoveAlterLeftovers(database);
        for (const auto& name : database.Catalog().TableList().GetTablesList()) {
            try {
                TFVDDiskTableData::RepairCounters(database, database.Catalog().TableList().OpenTable(name));
            } catch (const EFVDException&) {
                // a table that cannot be rebuilt is left as it is; the check below names it
            }
        }
        for (auto& line : RebuildDamagedIndexes(database, found)) repairs.push_back(std::move(line));
        database.CloseDatabase();
    }
    {
        TFVDCheckResult walk;
        TFVDDiskPageManager pm;
        bool readOnly = false, repairNeeded = false, multiUser = false;
        pm.OpenDatabase(fileName, "", readOnly, repairNeeded, true, multiUser);
        Closer closer{pm};
        if (readOnly) throw EFVDException(native::CannotOpenFileWriting, fileName);
        TFVDDatabaseCatalog catalog(pm);
        TFVDCheckPageMap pages(pm, walk.Problems);
        WalkDatabase(pm, catalog, LComparer, pages, walk);
        // Only a walk that found everything else sound tells which pages are truly lost.
        if (walk.Problems.empty())
            for (int32_t p : pages.UnreachedPages()) FreeSpaceManager(pm)->FreePage(p);
        pm.Flush();
    }
    TFVDCheckResult result = Check(fileName);
    if (result.Flagged && result.Problems.size() == 1) {
        TFVDDiskPageManager pm;
        bool readOnly = false, repairNeeded = false, multiUser = false;
        pm.OpenDatabase(fileName, "", readOnly, repairNeeded, true, multiUser);
        Closer closer{pm};
        pm.ClearRepairNeeded();
        pm.Flush();
        result.Flagged = false;
        result.Problems.clear();
    }
    result.Repairs = std::move(repairs);
    return result;
}

}  // namespace fvd
