/*
 * Repairs a dossier's tables in two steps that DatabaseChecker::Repair calls in turn. First,
 * leftovers of an interrupted ALTER TABLE are dropped or renamed. Then the indexes that the
 * check's problem lines name are dropped from the table metadata and rebuilt from the records.
 * Each table is handled in its own try block, so an EFVDException only skips that table, and each
 * step returns one report line per change it made.
 */
#include "engine/storage/check/DossierRepair.h"

#include <cctype>

#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tables/DiskTableData.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/tables/TableHandle.h"
#include "engine/storage/catalogue/TableMetadata.h"

namespace fvd {

namespace {

// The table a passing ALTER table was made for, or "" when the name is no such table's.
std::string AlteredTableOf(const std::string& name) {
    // Digits are stripped from the upper-cased name, but the result is cut from the original name,
    // so its case is kept. Example: for 'Orders_alter3', end stops at 12, '_ALTER' matches at 6,
    // and 'Orders' is returned.
    const std::string upper = Cp1252UpperName(name);
    size_t end = upper.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(upper[end - 1]))) --end;
    static const std::string suffix = "_ALTER";
    // end must exceed the suffix length, so a bare '_ALTER' with no table name before it gives "",
    // as does any name not ending in the suffix.
    if (end <= suffix.size() || upper.compare(end - suffix.size(), suffix.size(), suffix) != 0) return "";
    // A digit run that begins with 0, as in 'T_ALTER07', is refused; 'T_ALTER' with no digits
    // passes, since end then equals the size.
    if (end != upper.size() && upper[end] == '0') return "";  // the numbers start from 2
    return name.substr(0, end - suffix.size());
}

// Its constraints, when they name a table, name the one it was made for.
bool MadeFor(TFVDDiskDatabaseData& database, const std::string& passing, const std::string& altered) {
    // Opening and decoding may throw EFVDException; RemoveAlterLeftovers catches it and leaves the
    // table as it is.
    TFVDTableListItem item = database.Catalog().TableList().OpenTable(passing);
    TFVDTableMetadata md = TFVDTableMetadata::Decode(database.Catalog().ReadTableMetadata(item));
    // Constraints with an empty TableName are ignored, so a table with no constraints counts as
    // made for altered; names are compared after Cp1252UpperName, so case does not matter.
    for (const auto& c : md.Constraints)
        if (!c.TableName.empty() && Cp1252UpperName(c.TableName) != Cp1252UpperName(altered)) return false;
    return true;
}

}  // namespace

std::vector<std::string> RemoveAlterLeftovers(TFVDDiskDatabaseData& database) {
    std::vector<std::string> done;
    for (const auto& name : database.TableNames()) {
        const std::string altered = AlteredTableOf(name);
        try {
            // A name that is no ALTER leftover, or whose constraints point at another table, is
            // left untouched.
            if (altered.empty() || !MadeFor(database, name, altered)) continue;
            if (database.TableExists(altered)) {
                database.DeleteTable(name);
                done.push_back("table \xab " + name + " \xbb laiss\xe9" "e par un ALTER TABLE interrompu de \xab " + altered + " \xbb : supprim\xe9" "e");
            } else {
                database.RenameTable(name, altered);
                done.push_back("table \xab " + name + " \xbb renomm\xe9" "e \xab " + altered + " \xbb : l'ALTER TABLE interrompu en avait copi\xe9 toutes les lignes");
            }
        } catch (const EFVDException&) {
            // a table that cannot be read is left as it is; the check names it
        }
    }
    return done;
}

std::vector<std::string> RebuildDamagedIndexes(TFVDDiskDatabaseData& database, const std::vector<std::string>& problems) {
    std::vector<std::string> done;
    for (const auto& name : database.TableNames()) {
        // A problem line counts only when it starts with this exact prefix; the closing quote
        // keeps table 'T' from matching lines about table 'TX'.
        const std::string owner = "table '" + name + "'";
        std::vector<std::string> named;
        try {
            TFVDTableListItem item = database.Catalog().TableList().OpenTable(name);
            const std::vector<uint8_t> original = database.Catalog().ReadTableMetadata(item);
            TFVDTableMetadata md = TFVDTableMetadata::Decode(original);
            std::vector<TFVDIndexDef> damaged;
            // erase returns the next element, so it is advanced by hand only when the index stays;
            // each damaged definition is copied before it is erased.
            for (auto it = md.Indexes.begin(); it != md.Indexes.end();) {
                bool bad = false;
                for (const auto& p : problems)
                    bad |= p.rfind(owner, 0) == 0 && p.find("index '" + it->Name + "'") != std::string::npos;
                if (!bad) {
                    ++it;
                    continue;
                }
                damaged.push_back(*it);
                it = md.Indexes.erase(it);
            }
            if (damaged.empty()) continue;
            // The metadata is written without the damaged indexes first, so the table opened below
            // no longer carries them when AddIndex adds each back.
            database.Catalog().WriteTableMetadata(item, md.Encode());
            try {
                TableHandle table(database, name);
                for (TFVDIndexDef index : damaged) {
                    // The copy's root is reset to -1, so the new definition does not point at the
                    // old tree, whose pages are left to the lost-page reclaim.
                    index.RootPageNo = -1;
                    table->AddIndex(index);
                    named.push_back("index \xab " + index.Name + " \xbb de la table \xab " + name + " \xbb reconstruit \xe0 partir de ses lignes");
                }
            } catch (const EFVDException&) {
                // records that cannot make the index (a duplicate key in a unique one): the
                // definitions go back as they were, for the check to name
                database.Catalog().WriteTableMetadata(item, original);
                // named is cleared so that, once the old metadata is back, no line reports an
                // index of this table as rebuilt.
                named.clear();
            }
            done.insert(done.end(), named.begin(), named.end());
        } catch (const EFVDException&) {
        }
    }
    return done;
}

}  // namespace fvd
