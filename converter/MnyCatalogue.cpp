/*
 * Lists the user tables of a Money file by reading the catalogue's table definition from its fixed
 * page and scanning every catalogue row. Each row is kept only when its type marks it as a table
 * and it carries no system flag. The kept rows become name and definition-page pairs, in the order
 * the scan yields them.
 */
#include "converter/MnyCatalogue.h"

#include "converter/MnyError.h"
#include "converter/MnyFormat.h"
#include "converter/MnyTableDef.h"
#include "converter/MnyTableScan.h"

namespace fvd {

namespace {

constexpr uint32_t kCatalogueTdef = kMnyCatalogueTdef;
constexpr int64_t kTypeTable = kMnyObjectTable;
constexpr int64_t kSystemFlags = kMnySystemObjectFlags;

// Finds a catalogue column by exact name. The catalogue must have all four columns the reader
// uses, so a missing one throws Corrupt instead of returning a bad index.
size_t ColumnIndex(const MnyTableDef& def, const char* name) {
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].name == name) return i;
    ThrowCorrupt(std::string("the catalogue has no column ") + name);
}

}  // namespace

std::vector<MnyTableEntry> ReadMnyCatalogue(const MnyFile& file) {
    MnyTableDef def = ReadTableDef(file, kCatalogueTdef);
    size_t id = ColumnIndex(def, "Id"), name = ColumnIndex(def, "Name"), type = ColumnIndex(def, "Type"),
           flags = ColumnIndex(def, "Flags");
    std::vector<MnyTableEntry> tables;
    ScanMnyTable(file, def, [&](const std::vector<MnyValue>& row) {
        if (row[type].isNull() || row[type].integer != kTypeTable) return;
        // A null Flags value counts as a user table; only a set system bit excludes it.
        if (!row[flags].isNull() && (row[flags].integer & kSystemFlags) != 0) return;
        if (row[id].isNull() || row[name].isNull() || row[name].text.empty())
            ThrowCorrupt("a catalogue table row has no id or name");
        // Only the low 24 bits of the id are kept as the definition page, so 0x01000123 yields
        // page 0x123.
        tables.push_back({row[name].text, static_cast<uint32_t>(row[id].integer) & 0x00FFFFFF});
    });
    return tables;
}

}  // namespace fvd
