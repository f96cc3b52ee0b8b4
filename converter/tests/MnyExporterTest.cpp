// The exporter gives old layouts the columns the queries read and leaves no file when names are reserved or rows lost.
#include "converter/MnyDatabase.h"
#include "converter/MnyError.h"
#include "converter/MnyExporter.h"
#include "MnyFixtures.h"
#include "MnyTestFile.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace fvd;
using namespace fvd::test;

namespace {

class RecordingListener : public ExportListener {
public:
    void TablesFound(size_t count) override { found = count; }
    void TableDone(const std::string& name, size_t rows) override { done.push_back(name + ":" + std::to_string(rows)); }
    size_t found = 0;
    std::vector<std::string> done;
};

Bytes I32(int32_t v) { Bytes b; Append32(b, static_cast<uint32_t>(v)); return b; }

// An old-layout file: a catalogue (page 2) naming one table TRN (page 15) whose payee
// column is still hpay and which lacks hbillHead; no BILL table. Page 16 holds both usage
// maps, 17 the TRN rows, 18 the catalogue rows.
Bytes OldLayoutFile(const std::u16string& tableName = u"TRN") {
    Bytes def = TableDefinition(2, RowWord(16, 0),
                                {{kMnyLong, 0, 0, false, 4, u"htrn"}, {kMnyLong, 1, 1, false, 4, u"hpay"},
                                 {kMnyCurrency, 2, 2, false, 8, u"amt"}, {kMnyText, 3, 3, false, 26, u"szId"}});
    def.resize(kMnyPageSize, 0);
    auto map = [](uint32_t page) { Bytes m = {0x00}; Append32(m, page); m.push_back(0x01); return m; };
    Bytes amt = I32(-455000);
    Append32(amt, 0xFFFFFFFF);
    Bytes rows = DataPage(15, {{Row(4, {I32(10), I32(7), amt, Utf16(u"V Virement ")}, {0, 1, 2, 3})},
                               {Row(4, {I32(11), {}, I32(0), {}}, {0})}});
    Bytes catalogue = DataPage(2, {{CatalogueRow(15, tableName)},
                                   {CatalogueRow(2, u"MSysObjects", 1, 0x80000000u)},
                                   {CatalogueRow(0x0F000001, u"Tables", 3)}});
    return MoneyFile("", {def, DataPage(15, {{map(17)}, {map(18)}}), rows, catalogue},
                     CatalogueDefinition(3, RowWord(16, 1)));
}

std::string Query(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return "error: " + std::string(sqlite3_errmsg(db));
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char* text = sqlite3_column_text(st, i);
            if (i) out += '|';
            out += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        out += ";";
    }
    sqlite3_finalize(st);
    return out;
}

}  // namespace

TEST(MnyExporter, OldLayoutGetsTheColumnsAndTablesTheQueriesRead) {
    TempDir dir;
    MnyDatabase db(MnyFile::FromBytes(OldLayoutFile(), ""));
    ASSERT_EQ(db.tables().size(), 1u);  // system table and container left out
    RecordingListener listener;
    MnyExportSummary summary = ExportMnyDatabase(db, dir / "out.db", "old.mny", listener);
    EXPECT_EQ(summary.tables, 2u);
    EXPECT_EQ(summary.layout, "unknown");  // no DHD table
    EXPECT_EQ(listener.found, 2u);
    EXPECT_EQ(listener.done, (std::vector<std::string>{"TRN:2", "BILL:0"}));

    sqlite3* out = nullptr;
    ASSERT_EQ(sqlite3_open(( dir / "out.db").c_str(), &out), SQLITE_OK);
    EXPECT_EQ(Query(out, "SELECT htrn, hpay, amt, szId, lHpay, hbillHead, iinst FROM TRN ORDER BY rowid"),
              "10|7|-455000|V Virement |7|NULL|NULL;11|NULL|NULL|NULL|NULL|NULL|NULL;");
    EXPECT_EQ(Query(out, "SELECT typeof(amt), typeof(szId) FROM TRN WHERE htrn = 10"), "integer|text;");
    EXPECT_EQ(Query(out, "SELECT count(*) FROM BILL"), "0;");
    EXPECT_EQ(Query(out, "SELECT count(*) FROM pragma_table_info('BILL')"), "19;");
    EXPECT_EQ(Query(out, "SELECT key, value FROM _export WHERE key LIKE 'adjustment:%' ORDER BY key"),
              "adjustment:BILL|table added, empty;adjustment:TRN.hbillHead|column added, left null;"
              "adjustment:TRN.iinst|column added, left null;adjustment:TRN.lHpay|column added, filled from hpay;");
    EXPECT_EQ(Query(out, "SELECT value FROM _export WHERE key IN ('source', 'tables') ORDER BY key"), "old.mny;2;");
    sqlite3_close(out);
}

// Table names come from the file; they are quoted, and names SQLite or the export keep
// for themselves are refused. A table whose pages hold fewer rows than its definition
// records is refused too, and nothing is left at the export path.
TEST(MnyExporter, RefusesReservedNamesAndLostRowsLeavingNoFile) {
    TempDir dir;
    struct Case { std::u16string name; bool accepted; };
    const Case cases[] = {{u"A \"quoted\"; DROP TABLE x", true}, {u"sqlite_master", false}, {u"_EXPORT", false}};
    for (const auto& c : cases) {
        MnyDatabase db(MnyFile::FromBytes(OldLayoutFile(c.name), ""));
        RecordingListener listener;
        std::string target = dir / "out.db";
        try {
            ExportMnyDatabase(db, target, "x.mny", listener);
            EXPECT_TRUE(c.accepted);
            std::filesystem::remove(target);
        } catch (const MnyError& e) {
            EXPECT_FALSE(c.accepted) << e.what();
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
    Bytes lost = OldLayoutFile();
    Put32(lost, 15 * kMnyPageSize + 16, 3);  // the definition now records 3 rows
    MnyDatabase db(MnyFile::FromBytes(lost, ""));
    RecordingListener listener;
    EXPECT_THROW(ExportMnyDatabase(db, dir / "out.db", "x.mny", listener), MnyError);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}
