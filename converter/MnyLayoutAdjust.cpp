/*
 * Maps Money column types to the types the export declares. It also lists the columns and tables
 * the export adds to bring older layouts up to the names the queries expect. Each addition carries
 * its own description, so the export can record it.
 */
#include "converter/MnyLayoutAdjust.h"

#include <strings.h>

namespace fvd {

std::string DeclaredType(uint8_t type, uint16_t length) {
    switch (type) {
    case kMnyBoolean: return "BOOLEAN";
    // Byte, Integer and Long all become INTEGER, and Single and Double both become DOUBLE. OLE,
    // Binary and any unknown type fall through to BLOB.
    case kMnyByte: case kMnyInteger: case kMnyLong: return "INTEGER";
    case kMnyCurrency: return "CURRENCY";
    case kMnySingle: case kMnyDouble: return "DOUBLE";
    case kMnyDateTime: return "DATETIME REAL";
    // The length is in bytes and is halved for the declared size: a length of 100 gives TEXT(50).
    case kMnyText: return "TEXT(" + std::to_string(length / 2) + ")";
    case kMnyMemo: return "MEMO TEXT";
    case kMnyGuid: return "GUID TEXT";
    case kMnyNumeric: return "DECIMAL TEXT";
    default: return "BLOB";
    }
}

namespace {

// The comparison ignores case, so "trn" and "TRN" both match.
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

// Every addition depends on the column being absent from def. A current layout therefore gets an
// empty list, and tables other than TRN, CRNC and BILL always get one.
std::vector<AddedColumn> ColumnsToAdd(const std::string& table, const MnyTableDef& def) {
    std::vector<AddedColumn> added;
    auto addNull = [&](const char* name, const char* type) {
        if (!def.Find(name)) added.push_back({name, type, "", false, "column added, left null"});
    };
    if (SameName(table, "TRN")) {
        // Money 2001 and 2002 name the payee handle hpay; later layouts lHpay.
        if (!def.Find("lHpay") && def.Find("hpay"))
            added.push_back({"lHpay", "INTEGER", def.Find("hpay")->name, false, "column added, filled from hpay"});
        addNull("hbillHead", "INTEGER");
        addNull("iinst", "INTEGER");
    } else if (SameName(table, "CRNC")) {
        // fHidden is added as a Boolean, so it is filled with 0 rather than left null.
        if (!def.Find("fHidden")) added.push_back({"fHidden", "BOOLEAN", "", true, "column added, false"});
    } else if (SameName(table, "BILL")) {
        addNull("cEstInst", "INTEGER");
        addNull("cDaysAutoEnter", "INTEGER");
    }
    return added;
}

const std::vector<AddedTable>& TablesToAddWhenMissing() {
    // The list is built once on first call; the returned reference stays valid for the rest of the
    // program.
    static const std::vector<AddedTable> tables = {
        {"BILL",
         {{"hbill", "INTEGER"}, {"st", "INTEGER"}, {"frq", "INTEGER"}, {"cFrqInst", "DOUBLE"},
          {"dt", "DATETIME REAL"}, {"iinstNextUnpaid", "INTEGER"}, {"dtMax", "DATETIME REAL"},
          {"cInstMax", "INTEGER"}, {"dtSerial", "DATETIME REAL"}, {"itrnLink", "INTEGER"},
          {"hbillHead", "INTEGER"}, {"iinst", "INTEGER"}, {"itrn", "INTEGER"}, {"lHtrn", "INTEGER"},
          {"iinstLastSkipped", "INTEGER"}, {"cEstInst", "INTEGER"}, {"cDaysAutoEnter", "INTEGER"},
          {"sguid", "GUID TEXT"}, {"fUpdated", "BOOLEAN"}}},
    };
    return tables;
}

}  // namespace fvd
