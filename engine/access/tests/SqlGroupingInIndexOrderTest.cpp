// Statements helped by indexes: a grouping whose index leads with the group fields and holds
// every field the select reads (integers) is walked along that index instead of being read
// and sorted; "field = integer" conditions read only the rows under that key.
// The same statements on a twin table without that index must give the same rows.
#include <gtest/gtest.h>
#include <regex>

#include "engine/access/components/QuerySqlTables.h"
#include "engine/access/sql/SqlProcessor.h"
#include "engine/access/tests/SqlTestDatabase.h"
#include "engine/storage/tables/DiskDatabaseData.h"
#include "engine/storage/tests/StorageTestFiles.h"
#include "engine/storage/tests/TableDataTestTable.h"

namespace fvd {
namespace {

using Rows = std::vector<std::vector<std::string>>;

using test::TestFieldDef;

TFVDIndexDef Index(const std::string& name, std::vector<TFVDIndexColumn> columns, bool primary = false) {
    TFVDIndexDef d;
    d.Name = name;
    d.Primary = d.Unique = primary;
    d.Columns = std::move(columns);
    return d;
}

// Fields: Code 0, A 1, B 2, C 3, E 4.
const std::vector<TFVDFieldDef> kFields = {
    TestFieldDef("Code", aftInteger, bftSignedInt32), TestFieldDef("A", aftInteger, bftSignedInt32),
    TestFieldDef("B", aftInteger, bftSignedInt32), TestFieldDef("C", aftString, bftVarchar, 10),
    TestFieldDef("E", aftInteger, bftSignedInt32)};

class SqlGroupingInIndexOrder : public ::testing::Test {
protected:
    void SetUp() override {
        db.CreateDatabase(file);
        const TFVDIndexDef primary = Index("idxPrimaryKey", {{"Code"}}, true);
        db.CreateTable("Avec", kFields,
                       {primary, Index("I_ABC", {{"A"}, {"B"}, {"C", false, true}}), Index("I_C", {{"C"}}),
                        Index("I_EDesc", {{"E", true}})});
        db.CreateTable("Sans", kFields, {primary});
        db.CreateTable("Vide", kFields, {primary, Index("I_ABC", {{"A"}, {"B"}, {"C", false, true}})});
        // Enough rows for several index leaves; nulls and negative numbers among the group
        // values, texts differing only in case.
        const char* texts[] = {"alpha", "Alpha", "beta", "GAMMA", "delta"};
        for (int i = 0; i < 600; ++i) {
            auto num = [](bool null, int v) { return null ? std::string("NULL") : std::to_string(v); };
            std::string text = "NULL";
            if (i % 8 != 0) text.assign("'").append(texts[i % 5]).append("'");
            std::string values = std::to_string(i + 1);
            for (const std::string& v : {num(i % 13 == 0, (i * 7) % 17 - 5), num(i % 9 == 0, i % 11), text, std::to_string(i % 4)})
                values.append(", ").append(v);
            for (const char* t : {"Avec", "Sans"}) Run(std::string("INSERT INTO ") + t + " VALUES (" + values + ")");
        }
    }
    TFVDSQLTable* Run(const std::string& text) { return testing::RunStatement(sql, text); }
    Rows Select(const std::string& text) { return testing::ResultRows(Run(text)); }
    Rows SelectOn(const std::string& pattern, const std::string& table) {
        return Select(std::regex_replace(pattern, std::regex("\\{T\\}"), table));
    }

    test::ScratchDir dir;
    std::string file = dir.File("dossier.fvd");
    TFVDDiskDatabaseData db;
    FVDQuerySqlDatabase tables{db};
    TFVDSQLProcessor sql{tables};
};

TEST_F(SqlGroupingInIndexOrder, GivesTheRowsOfTheSortedGrouping) {
    const char* statements[] = {
        "SELECT A, COUNT(*), MAX(B), MIN(B), SUM(B) FROM {T} GROUP BY A",
        "SELECT A, B, COUNT(*) N FROM {T} GROUP BY A, B",
        "SELECT A, COUNT(*) FROM {T} WHERE B > 3 GROUP BY A HAVING COUNT(*) > 2",
        "SELECT A, COUNT(*) * 2 + 1 X, MAX(B) - MIN(B) FROM {T} GROUP BY A",
        "SELECT A, COUNT(*) FROM {T} GROUP BY A ORDER BY 2 DESC, 1",
        // These cannot be answered from the index: a text read (its ties differ in case), a
        // field it does not hold, a text group, a group field that does not lead it, no group.
        "SELECT A, COUNT(C), MAX(C), MIN(C) FROM {T} GROUP BY A",
        "SELECT A, SUM(E) FROM {T} GROUP BY A",
        "SELECT A, COUNT(*) FROM {T} WHERE E = 1 GROUP BY A",
        "SELECT C, COUNT(*) FROM {T} GROUP BY C",
        "SELECT B, COUNT(*) FROM {T} GROUP BY B",
        "SELECT COUNT(*), MAX(A), MIN(B) FROM {T}",
    };
    for (const char* s : statements) {
        Rows indexed = SelectOn(s, "Avec");
        EXPECT_FALSE(indexed.empty()) << s;
        EXPECT_EQ(indexed, SelectOn(s, "Sans")) << s;
    }
    // Null groups first, then ascending; each group once.
    Rows groups = Select("SELECT A, COUNT(*) FROM Avec GROUP BY A");
    ASSERT_EQ(groups.size(), 18u);
    EXPECT_EQ(groups.front()[0], "");
    EXPECT_EQ(groups[1][0], "-5");
    EXPECT_EQ(groups.back()[0], "11");

    EXPECT_EQ(Select("SELECT A, COUNT(*) FROM Vide GROUP BY A"), Rows{});
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Vide"), (Rows{{"0"}}));
}

TEST_F(SqlGroupingInIndexOrder, OnlyAnIndexThatOrdersAsStatementsAndHoldsTheFieldsServes) {
    struct Case {
        std::vector<int> order, read;
        bool served;
    };
    const Case cases[] = {
        {{1}, {1, 2}, true},        // leads I_ABC, holds A and B
        {{1, 2}, {1, 2}, true},
        {{1, 2}, {1, 2, 3}, false},  // a text read: rows tied case-insensitively come in key order
        {{2}, {2}, false},          // B does not lead any index
        {{1}, {1, 4}, false},       // E is not in I_ABC
        {{3}, {3}, false},          // text is ordered by the index's collation
        {{4}, {4}, false},          // descending
    };
    for (const Case& c : cases) {
        auto table = tables.OpenTable("Avec", false);
        EXPECT_EQ(table->UseOrder(c.order, c.read), c.served) << c.order.front() << " " << c.read.size();
    }

    // Walking in index order, a row changed or deleted is the whole stored row, not the
    // fields the index held.
    const Rows before = Select("SELECT COUNT(*), SUM(E), SUM(Code) FROM Avec");
    {
        auto table = tables.OpenTable("Avec", false);
        ASSERT_TRUE(table->UseOrder({1}, {1, 2}));
        table->First();
        ASSERT_TRUE(table->Next());
        table->Edit();
        table->SetFieldValue(2, TFVDVariant::Int32(99));
        table->Post();
    }
    EXPECT_EQ(Select("SELECT COUNT(*), SUM(E), SUM(Code) FROM Avec"), before);
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Avec WHERE B = 99"), (Rows{{"1"}}));
}

TEST_F(SqlGroupingInIndexOrder, KeyEqualitiesReadTheirRowsThroughAnIndexWithTheSameResults) {
    const char* statements[] = {
        "SELECT * FROM {T} WHERE A = 3 ORDER BY Code",
        "SELECT Code FROM {T} WHERE A = 3 AND B = 2 ORDER BY Code",
        "SELECT Code FROM {T} WHERE 3 = A AND E = 1 ORDER BY Code",
        "SELECT A, COUNT(*), MAX(B) FROM {T} WHERE A = -5 GROUP BY A",
        "SELECT Code FROM {T} WHERE A = 3 OR B = 2 ORDER BY Code",
        "SELECT Code FROM {T} WHERE A = 3000000000",
    };
    for (const char* s : statements) EXPECT_EQ(SelectOn(s, "Avec"), SelectOn(s, "Sans")) << s;
    for (const char* change : {"UPDATE {T} SET B = B + 100, A = 4 WHERE A = 3 AND B = 2", "DELETE FROM {T} WHERE A = -5"}) {
        for (const char* t : {"Avec", "Sans"}) SelectOn(change, t);
        EXPECT_EQ(SelectOn("SELECT * FROM {T} ORDER BY Code", "Avec"), SelectOn("SELECT * FROM {T} ORDER BY Code", "Sans"))
            << change;
    }
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Avec WHERE A = -5"), (Rows{{"0"}}));

    // The range holds the rows under the key and no others; text and trailing fields are no key.
    const Rows withA4 = Select("SELECT COUNT(*) FROM Sans WHERE A = 4");
    auto table = tables.OpenTable("Avec", false);
    ASSERT_TRUE(table->UseKeyRange({1}, {TFVDVariant::Int32(4)}));
    EXPECT_EQ(std::to_string(table->RecordCount()), withA4[0][0]);
    EXPECT_FALSE(tables.OpenTable("Avec", false)->UseKeyRange({2}, {TFVDVariant::Int32(2)}));
    EXPECT_FALSE(tables.OpenTable("Avec", false)->UseKeyRange({3}, {TFVDVariant::Int32(2)}));
}

}  // namespace
}  // namespace fvd
