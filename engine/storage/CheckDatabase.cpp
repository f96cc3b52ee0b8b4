/*
 * Checks a database file in one pass. It opens the file, loads the catalogue, claims the page
 * chains of the catalogue structures in one page map, and hands that map to each table's check
 * before comparing it with the free-space maps. Problems are collected as text and the check goes
 * on; only a failure to open the file or its catalogue ends it with an exception. Closer closes
 * the page manager on every exit, exceptions included.
 */
#include "engine/storage/CheckDatabase.h"

#include <set>

#include "engine/storage/CatalogDatabase.h"
#include "engine/storage/CheckPageMap.h"
#include "engine/storage/CheckTable.h"
#include "engine/storage/DiskPageManager.h"
#include "engine/storage/FVDException.h"

namespace fvd {

TFVDCheckResult TFVDDatabaseChecker::Check(const std::string& fileName) {
    TFVDCheckResult result;
    TFVDDiskPageManager pm;
    bool readOnly = false, repairNeeded = false, multiUser = false;
    pm.OpenDatabase(fileName, "", readOnly, repairNeeded, false, multiUser);
    struct Closer {
        TFVDDiskPageManager& pm;
        ~Closer() {
            try {
                pm.CloseDatabase();
            } catch (...) {
                // nothing was written; closing only releases the file
            }
        }
    } closer{pm};
    // repairNeeded is read back after the open call and reported as a problem instead of stopping
    // the check.
    if (repairNeeded) result.Problems.push_back("The database header says the last commit did not complete");

    TFVDDatabaseCatalog catalog(pm);
    catalog.OpenDatabase();
    TFVDCheckPageMap pages(pm, result.Problems);
    result.PageCount = pages.PageCount();

    pages.ClaimChain(TFVDSystemDirectory::kSystemDirectoryPageNo, ptFileSystemDirectory, "system directory");
    pages.ClaimChain(catalog.SystemDirectory().GetFileFirstPageNo(dbftActiveSessionsList), ptActiveSessionList,
                     "active sessions file");
    pages.ClaimChain(catalog.TableList().StartPageNo(), ptTableList, "table list");

    std::set<std::string> names;
    std::set<int32_t> ids;
    for (const auto& name : catalog.TableList().GetTablesList()) {
        // Names are compared in the form Cp1252UpperName gives. A repeated name is reported and
        // skipped, so its table is checked only once.
        if (!names.insert(Cp1252UpperName(name)).second) {
            result.Problems.push_back("The table list names table '" + name + "' twice");
            continue;
        }
        TFVDTableListItem item = catalog.TableList().OpenTable(name);
        // A repeated identifier is reported, but the table is still checked and counted.
        if (!ids.insert(item.TableID).second)
            result.Problems.push_back("Table '" + name + "' shares its identifier " + std::to_string(item.TableID) +
                                      " with another table");
        ++result.TableCount;
        result.RecordCount += CheckTable(pm, catalog, item, LComparer, pages, result.Problems);
    }
    pages.CompareWithFreeSpace();
    return result;
}

}  // namespace fvd
