// Table indexes: key layout, uniqueness, column options, ties of truncated strings settled
// on full values, and the tree kept whole under many inserts and deletes of equal keys.
#include "engine/storage/btree/BTreeRecordIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "engine/storage/btree/BTreeMemoryPageSource.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;

namespace {

// Every index and tree call in this file runs under this one session number.
constexpr int32_t kSession = 1;
// Column type codes written into TFVDIndexKeyColumn::DataType; kClob is used only to check that
// such a column is refused.
constexpr uint8_t kVarchar = 3, kInt32 = 7, kClob = 19;

using Value = std::optional<std::string>;  // nullopt = null; an int column takes 4 raw bytes

// Copies the four bytes of v as they lie in memory; Key() then passes size() + 1, so an int
// reaches MakeKey as 5 bytes, the last being the string terminator.
Value Int(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// MemoryDataSize counts the terminator, so Varchar(40) gives 41 bytes in memory, and those memory
// sizes decide the key sizes checked in KeyPartsFollowTheFieldSizes.
TFVDIndexKeyColumn Varchar(int size, bool descending = false, bool caseInsensitive = false) {
    TFVDIndexKeyColumn c;
    c.FieldName = "Nom";
    c.DataType = kVarchar;
    c.MemoryDataSize = uint16_t(size + 1);
    c.Descending = descending;
    c.CaseInsensitive = caseInsensitive;
    return c;
}

TFVDIndexKeyColumn Int32Column(bool descending = false) {
    TFVDIndexKeyColumn c;
    c.FieldName = "Code";
    c.DataType = kInt32;
    c.MemoryDataSize = 4;
    c.Descending = descending;
    return c;
}

// A table seen by the index: the full key of every stored record.
struct Table : TFVDIndexRecordSource {
    // Full key bytes of each stored record, keyed by (PageNo, PageItemNo); Insert adds an entry,
    // Delete erases it, and a missing entry makes the record unreadable to the index.
    std::map<std::pair<int32_t, uint16_t>, std::vector<uint8_t>> fullKeys;
    // Copies the whole stored full key into the caller's buffer, which must be at least that long;
    // returns false when the record has no entry so the index can report the read failure.
    bool GetRecordFullKey(int32_t, const TFVDPageItemID& id, const TFVDRecordKeyRef&, uint8_t* fullKey) override {
        auto it = fullKeys.find({id.PageNo, id.PageItemNo});
        if (it == fullKeys.end()) return false;
        std::memcpy(fullKey, it->second.data(), it->second.size());
        return true;
    }
};

// Members are built in declaration order, so pages and table exist before index takes them in its
// constructor.
struct Indexed {
    TFVDBTreeMemoryPageSource pages;
    Table table;
    TFVDBTreeRecordIndex index;

    // 4056 is the page data size of a 4096-byte page that the tree tests also use (4096 - 40).
    Indexed(const std::vector<TFVDIndexKeyColumn>& columns, bool primary, bool unique, uint16_t dataSize = 4056)
        : pages(dataSize), index(pages, table, "IdxTest", columns, primary, unique) {
        index.CreateIndex(kSession);
    }
    // Data points into the caller's strings, which stay alive until MakeKey returns; a nullopt
    // value leaves its TFVDKeyValue default-constructed.
    TFVDIndexKey Key(const std::vector<Value>& values) {
        std::vector<TFVDKeyValue> kv;
        for (const auto& v : values) {
            TFVDKeyValue x;
            if (v) {
                x.Data = reinterpret_cast<const uint8_t*>(v->c_str());
                x.Size = v->size() + 1;  // with its terminator
                x.IsNull = false;
            }
            kv.push_back(x);
        }
        return index.MakeKey(kv);
    }
    // Stores the record and indexes it, as the table layer does; false when refused.
    bool Insert(const std::vector<Value>& values, TFVDPageItemID id) {
        // Uniqueness is checked first, so a refused key leaves both the table and the index
        // untouched.
        TFVDIndexKey k = Key(values);
        if (!index.CanInsertRecord(kSession, k)) return false;
        // The full key is stored before InsertRecord, so any read of this record's full key during
        // the insert finds it.
        table.fullKeys[{id.PageNo, id.PageItemNo}] = k.Full;
        index.InsertRecord(kSession, k, id);
        return true;
    }
    // The index entry is removed while the table still holds the full key, so ties can still be
    // settled on full values while the entry is located.
    void Delete(const std::vector<Value>& values, TFVDPageItemID id) {
        index.DeleteRecord(kSession, Key(values), id);
        table.fullKeys.erase({id.PageNo, id.PageItemNo});
    }
    // Walks every leaf entry from the first to the last and collects the record identifier at each
    // position.
    std::vector<TFVDPageItemID> InOrder() {
        std::vector<TFVDPageItemID> ids;
        TFVDKeyPath path;
        for (bool ok = index.Tree().GetFirstPosition(kSession, path); ok; ok = index.Tree().Next(kSession, path))
            ids.push_back(index.RecordIDAt(kSession, path));
        return ids;
    }
};

TFVDPageItemID Id(int32_t page, uint16_t item = 0) { return {page, item}; }

}  // namespace

// Short size is 1 marker byte plus the memory size when that is under 21 bytes; Varchar(20) has 21
// bytes, so short = 1 + 20 + 2 = 23 while full = 1 + 21 = 22.
TEST(BTreeRecordIndex, KeyPartsFollowTheFieldSizes) {
    struct Case { TFVDIndexKeyColumn column; uint16_t shortSize, fullSize, added; };
    const Case cases[] = {
        {Int32Column(), 5, 5, 0},
        {Varchar(10), 12, 12, 0},
        {Varchar(19), 21, 21, 0},   // 20 bytes in memory: not smaller than 20, kept whole
        {Varchar(20), 23, 22, 2},   // 21 bytes: cut to 20 characters plus 2 added bytes
        {Varchar(40), 23, 42, 2},
    };
    for (const auto& c : cases) {
        TFVDRecordKeyRef ref({c.column});
        EXPECT_EQ(ref.FShortKeySize, c.shortSize) << c.column.MemoryDataSize;
        EXPECT_EQ(ref.FFullKeySize, c.fullSize) << c.column.MemoryDataSize;
        EXPECT_EQ(ref.Parts[0].AddedSize, c.added) << c.column.MemoryDataSize;
    }

    // Two columns: offsets accumulate; a null part is its marker alone.
    Indexed t({Varchar(40), Int32Column()}, false, false);
    // Short key: marker 0, the first 20 letters, the two added bytes, then marker 0 and the int's
    // bytes as passed, which read 4, 3, 2, 1 on a little-endian host; 1 + 20 + 2 + 1 + 4 = 28
    // bytes.
    TFVDIndexKey k = t.Key({std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), Int(0x01020304)});
    std::vector<uint8_t> expected = {0};
    for (char c = 'A'; c <= 'T'; ++c) expected.push_back(uint8_t(c));
    expected.insert(expected.end(), {0, 0, 0, 4, 3, 2, 1});
    EXPECT_EQ(k.Short, expected);
    // Full key is 1 + 41 bytes for the varchar part plus 5 for the int part.
    EXPECT_EQ(k.Full.size(), 42u + 5u);
    // The full key keeps all 26 letters and the terminator after the marker byte.
    EXPECT_EQ(0, std::memcmp(k.Full.data() + 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 27));
    TFVDIndexKey nulls = t.Key({std::nullopt, std::nullopt});
    std::vector<uint8_t> nullShort(28, 0);
    nullShort[0] = 1;
    // The second part starts at offset 23, the short size of the first part, so the two null
    // markers sit at offsets 0 and 23 of the 28 zero bytes.
    nullShort[23] = 1;
    EXPECT_EQ(nulls.Short, nullShort);

    TFVDIndexKeyColumn memo = Varchar(10);
    memo.DataType = kClob;
    memo.FieldName = "Memo";
    std::string message;
    // Building the key layout itself fails for a CLOB column, before any index exists.
    EXPECT_EQ(NativeCodeOf([&] { TFVDRecordKeyRef r({memo}); }, &message), 20295);
    EXPECT_EQ(message.substr(0, 32), "Cannot index BLOB field 'Memo'. ");
}

TEST(BTreeRecordIndex, UniqueAndPrimaryIndexesRefuseEqualKeys) {
    // Both strings begin with the same 20 characters, so a unique index tells them apart only by
    // reading the full values from the table.
    const std::string longA = "Compte courant joint numero 1";  // same first 20 characters
    const std::string longB = "Compte courant joint numero 2";
    struct Case { const char* what; bool primary, unique, caseInsensitive; Value first, second; bool secondAccepted; };
    const Case cases[] = {
        {"unique, same value", false, true, false, "abc", "abc", false},
        {"primary without unique flag", true, false, false, "abc", "abc", false},
        {"not unique", false, false, false, "abc", "abc", true},
        {"unique, other value", false, true, false, "abc", "abd", true},
        {"two nulls are equal", false, true, false, std::nullopt, std::nullopt, false},
        {"null and a value", false, true, false, std::nullopt, "", true},
        {"equal on the stored 20 characters only", false, true, false, longA, longB, true},
        {"case-insensitive", false, true, true, "abc", "ABC", false},
        {"case-sensitive", false, true, false, "abc", "ABC", true},
    };
    for (const auto& c : cases) {
        Indexed t({Varchar(40, false, c.caseInsensitive)}, c.primary, c.unique);
        ASSERT_TRUE(t.Insert({c.first}, Id(3, 1))) << c.what;
        EXPECT_EQ(t.Insert({c.second}, Id(3, 2)), c.secondAccepted) << c.what;
        // IsUniqueKey is true for a primary index even without the unique flag.
        EXPECT_EQ(t.index.IsUniqueKey(), c.primary || c.unique) << c.what;
        // An update onto an existing key is refused the same way; onto its own key it is not.
        if (!c.secondAccepted) {
            // The old key was never inserted; only the new key matters, and it equals the stored
            // first value.
            EXPECT_FALSE(t.index.CanUpdateRecord(kSession, t.Key({"zzz"}), t.Key({c.second}))) << c.what;
            // Updating a record onto its own unchanged key is allowed even though that key is
            // present.
            EXPECT_TRUE(t.index.CanUpdateRecord(kSession, t.Key({c.first}), t.Key({c.first}))) << c.what;
        }
    }
}

// Each case lists (value, page) rows and the pages in the order the index walks them.
TEST(BTreeRecordIndex, ColumnOptionsDecideTheOrder) {
    struct Row { Value v; int32_t page; };
    struct Case { const char* what; TFVDIndexKeyColumn column; std::vector<Row> rows; std::vector<int32_t> order; };
    // Ascending: null (page 2), -1 (page 3), 2 (page 4), 3 (page 1); descending reverses this, so
    // nulls come last.
    const Case cases[] = {
        {"ascending, nulls first", Int32Column(), {{Int(3), 1}, {std::nullopt, 2}, {Int(-1), 3}, {Int(2), 4}}, {2, 3, 4, 1}},
        {"descending, nulls last", Int32Column(true), {{Int(3), 1}, {std::nullopt, 2}, {Int(-1), 3}, {Int(2), 4}}, {1, 4, 3, 2}},
        {"binary text", Varchar(10), {{"b", 1}, {"A", 2}, {"a", 3}, {"B", 4}}, {2, 4, 3, 1}},
        // Equal ignoring case: then by record identifier.
        {"case-insensitive", Varchar(10, false, true), {{"b", 1}, {"A", 4}, {"a", 3}, {"B", 2}}, {3, 4, 1, 2}},
        {"case-insensitive accents", Varchar(10, false, true), {{"\xC9t\xE9", 2}, {"\xE9t\xE9", 1}}, {1, 2}},
        {"descending text", Varchar(10, true), {{"b", 1}, {"a", 2}, {"c", 3}}, {3, 1, 2}},
    };
    for (const auto& c : cases) {
        Indexed t({c.column}, false, false);
        for (const auto& r : c.rows) ASSERT_TRUE(t.Insert({r.v}, Id(r.page)));
        std::vector<int32_t> pages;
        for (const auto& id : t.InOrder()) pages.push_back(id.PageNo);
        EXPECT_EQ(pages, c.order) << c.what;
        EXPECT_NO_THROW(t.index.CheckIntegrity(kSession)) << c.what;
    }
}

// Five entries share key 42; they sort by PageNo then PageItemNo, compared as numbers, so page 300
// comes last.
TEST(BTreeRecordIndex, EqualKeysFollowRecordIdentifiers) {
    Indexed t({Int32Column()}, false, false);
    const TFVDPageItemID ids[] = {Id(7, 3), Id(2, 9), Id(7, 1), Id(300, 0), Id(2, 10)};
    for (const auto& id : ids) ASSERT_TRUE(t.Insert({Int(42)}, id));
    const std::vector<TFVDPageItemID> expected = {Id(2, 9), Id(2, 10), Id(7, 1), Id(7, 3), Id(300, 0)};
    EXPECT_EQ(t.InOrder(), expected);
    TFVDPageItemID found;
    ASSERT_TRUE(t.index.FindRecord(kSession, t.Key({Int(42)}), found));
    // With ties, FindRecord gives the lowest record identifier.
    EXPECT_EQ(found, Id(2, 9)) << "the first of the equal keys";
    EXPECT_FALSE(t.index.FindRecord(kSession, t.Key({Int(41)}), found));
    // Record numbers count from 1 in index order, and both lookups agree with the walk.
    for (int64_t recNo = 1; recNo <= 5; ++recNo) {
        EXPECT_EQ(t.index.GetRecordIDByRecNo(kSession, recNo), expected[recNo - 1]);
        EXPECT_EQ(t.index.GetRecNoByRecordID(kSession, t.Key({Int(42)}), expected[recNo - 1]), recNo);
    }
    // Record number 6 is one past the last of the five entries.
    EXPECT_EQ(NativeCodeOf([&] { t.index.GetRecordIDByRecNo(kSession, 6); }), 20113);
    std::string message;
    // (7, 2) has key 42 but was never indexed, so the delete fails instead of removing another
    // tied entry.
    EXPECT_EQ(NativeCodeOf([&] { t.index.DeleteRecord(kSession, t.Key({Int(42)}), Id(7, 2)); }, &message), 20027);
    EXPECT_EQ(message, "Index error: cannot delete entry. Entry not found");
    Indexed empty({Int32Column()}, false, false);
    // An empty index refuses record number 1 with its own error code.
    EXPECT_EQ(NativeCodeOf([&] { empty.index.GetRecordIDByRecNo(kSession, 1); }), 20074);
}

TEST(BTreeRecordIndex, UpdateMovesTheEntryOnlyWhenTheKeyChanges) {
    Indexed t({Varchar(40)}, false, true);
    ASSERT_TRUE(t.Insert({"Dupont"}, Id(4, 1)));
    ASSERT_TRUE(t.Insert({"Martin"}, Id(4, 2)));
    // TableState is read before the updates to show whether any of them changed the index.
    int32_t state = t.index.TableState();
    // Same old and new key: neither call may move the entry or change TableState.
    t.index.UpdateRecord(kSession, t.Key({"Dupont"}), t.Key({"Dupont"}), Id(4, 1), true);
    t.index.UpdateRecord(kSession, t.Key({"Dupont"}), t.Key({"Dupont"}), Id(4, 1), false);
    EXPECT_EQ(t.index.TableState(), state) << "same key: nothing to do";

    ASSERT_TRUE(t.index.CanUpdateRecord(kSession, t.Key({"Dupont"}), t.Key({"Zola"})));
    t.index.UpdateRecord(kSession, t.Key({"Dupont"}), t.Key({"Zola"}), Id(4, 1), true);
    // Between the two UpdateRecord calls the table's stored full key is switched to the new value,
    // so any read of record (4, 1) after this point gives the new name.
    t.table.fullKeys[{4, 1}] = t.Key({"Zola"}).Full;
    t.index.UpdateRecord(kSession, t.Key({"Dupont"}), t.Key({"Zola"}), Id(4, 1), false);
    EXPECT_GT(t.index.TableState(), state);
    TFVDPageItemID found;
    EXPECT_FALSE(t.index.FindRecord(kSession, t.Key({"Dupont"}), found));
    ASSERT_TRUE(t.index.FindRecord(kSession, t.Key({"Zola"}), found));
    EXPECT_EQ(found, Id(4, 1));
    // After the move the other record's name sorts first, so (4, 2) now leads.
    EXPECT_EQ(t.InOrder(), (std::vector<TFVDPageItemID>{Id(4, 2), Id(4, 1)}));
}

TEST(BTreeRecordIndex, ManyEqualAndTruncatedKeysStayFindableThroughSplitsAndMerges) {
    // Names share their first 20 characters in groups, so that the order and the
    // uniqueness rest on the full values, and many entries have equal keys.
    // Small pages (5 entries) make a deep tree.
    const uint16_t dataSize = 18 + 29 * 5;
    std::mt19937 rng(11);
    Indexed t({Varchar(30), Int32Column()}, false, false, dataSize);
    // Same names in a unique index: a second record with a name already held must be refused.
    Indexed unique({Varchar(30)}, false, true, dataSize);
    // 18 + 11 * 5 = 73 bytes: five 11-byte entries a page, so the codes 0, 1, 2 each span many
    // leaves of equal keys.
    Indexed codes({Int32Column()}, false, false, 18 + 11 * 5);  // three values over many leaves
    struct Row { std::string name; int32_t code; TFVDPageItemID id; };
    std::vector<Row> rows;
    std::map<std::string, TFVDPageItemID> owners;  // name -> record holding it in the unique index
    uint16_t nextItem = 0;
    // The 23-character prefix is longer than the 20 stored characters, so every name pair ties on
    // the short key; n % 7 and n % 13 give 7 * 13 = 91 distinct names for n in 0..999.
    auto nameOf = [&](int n) { return std::string("Fournisseur de service ") + char('A' + n % 7) + std::to_string(n % 13); };
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 250; ++i) {
            int n = int(rng() % 1000);
            // Codes fall in 0..2 and pages in 0..49; nextItem rises with every row, so no two rows
            // share an identifier.
            Row r{nameOf(n), int32_t(rng() % 3), Id(int32_t(rng() % 50), nextItem++)};
            ASSERT_TRUE(t.Insert({r.name, Int(r.code)}, r.id));
            ASSERT_TRUE(codes.Insert({Int(r.code)}, r.id));
            // A name is fresh when no live record owns it in the unique index, including after its
            // owner was deleted.
            bool fresh = !owners.count(r.name);
            ASSERT_EQ(unique.Insert({r.name}, r.id), fresh) << r.name;
            if (fresh) owners[r.name] = r.id;
            rows.push_back(r);
        }
        std::shuffle(rows.begin(), rows.end(), rng);
        // Two thirds are deleted each round: the first round keeps 250 / 3 = 83 rows and deletes
        // 167.
        size_t keep = rows.size() / 3;
        for (size_t i = keep; i < rows.size(); ++i) {
            t.Delete({rows[i].name, Int(rows[i].code)}, rows[i].id);
            codes.Delete({Int(rows[i].code)}, rows[i].id);
            // The unique index holds a name once, under the record that took it first.
            auto owner = owners.find(rows[i].name);
            // Only the owner's deletion touches the unique index; other records with that name
            // were refused there and have no entry.
            if (owner != owners.end() && owner->second == rows[i].id) {
                unique.Delete({rows[i].name}, rows[i].id);
                owners.erase(owner);
            }
        }
        rows.resize(keep);
        ASSERT_NO_THROW(t.index.CheckIntegrity(kSession));
        ASSERT_NO_THROW(unique.index.CheckIntegrity(kSession));
        for (const auto& [name, id] : owners) {
            TFVDPageItemID found;
            ASSERT_TRUE(unique.index.FindRecord(kSession, unique.Key({name}), found)) << name;
            ASSERT_EQ(found, id) << name;
        }
        // Every remaining record found by its key and identifier; the order is the full order.
        for (const auto& r : rows) {
            // GetRecNoByRecordID throws when it cannot locate the entry for this key and
            // identifier.
            ASSERT_NO_THROW(t.index.GetRecNoByRecordID(kSession, t.Key({r.name, Int(r.code)}), r.id)) << r.name;
        }
        std::vector<Row> sorted = rows;
        // Expected order: full name, then code, then page number, then item number; ties on the
        // stored 20 characters are settled by the full names.
        std::sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
            if (a.name != b.name) return a.name < b.name;
            if (a.code != b.code) return a.code < b.code;
            if (a.id.PageNo != b.id.PageNo) return a.id.PageNo < b.id.PageNo;
            return a.id.PageItemNo < b.id.PageItemNo;
        });
        std::vector<TFVDPageItemID> expected;
        for (const auto& r : sorted) expected.push_back(r.id);
        ASSERT_EQ(t.InOrder(), expected);
        ASSERT_NO_THROW(codes.index.CheckIntegrity(kSession));
        // The codes index orders by code alone, then by record identifier.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
            if (a.code != b.code) return a.code < b.code;
            if (a.id.PageNo != b.id.PageNo) return a.id.PageNo < b.id.PageNo;
            return a.id.PageItemNo < b.id.PageItemNo;
        });
        expected.clear();
        for (const auto& r : sorted) expected.push_back(r.id);
        ASSERT_EQ(codes.InOrder(), expected);
        // No page may stay pinned once every insert, delete, walk and check of the round has
        // returned.
        ASSERT_EQ(t.pages.PinnedCount(), 0);
    }
}

TEST(BTreeRecordIndex, UnreadableRecordStopsATieInsteadOfGuessing) {
    Indexed t({Varchar(40)}, false, false);
    // The prefix is 27 characters, so any two names that start with it tie on the 20 stored
    // characters.
    const std::string prefix = "Caisse regionale de credit ";
    ASSERT_TRUE(t.Insert({prefix + "Nord"}, Id(2, 0)));
    // Removing the full key makes record (2, 0) unreadable to the index while its entry stays in
    // the tree.
    auto lost = t.table.fullKeys.extract({2, 0});  // its record can no longer be read
    std::string message;
    // The new key ties with the unreadable record on the short key, so the insert stops with an
    // error instead of choosing a side.
    EXPECT_EQ(NativeCodeOf([&] { t.index.InsertRecord(kSession, t.Key({prefix + "Sud"}), Id(2, 1)); }, &message),
              20170);
    EXPECT_EQ(message, "Cannot retrieve record for index");
    // This key differs within the first 20 characters, so the insert never needs the unreadable
    // record.
    EXPECT_TRUE(t.Insert({"Autre"}, Id(2, 2))) << "keys that differ early need no record";
    t.table.fullKeys.insert(std::move(lost));
    // The failed insert left no entry behind: only the two accepted records are walked.
    EXPECT_EQ(t.InOrder(), (std::vector<TFVDPageItemID>{Id(2, 2), Id(2, 0)}));
    EXPECT_NO_THROW(t.index.CheckIntegrity(kSession));
}

TEST(BTreeRecordIndex, PositionsAndRangeCounts) {
    Indexed t({Int32Column()}, false, false, 18 + 11 * 5);  // five entries a page: several leaves
    // Record i has key i / 3 and page i, so keys 0..19 each hold three entries.
    for (int32_t i = 0; i < 60; ++i) ASSERT_TRUE(t.Insert({Int(i / 3)}, Id(i)));  // keys 0..19, three each
    struct Range { int32_t from, to; int64_t count; };
    // Both bounds count: 5..7 covers 3 keys * 3 = 9 entries, 19..40 only key 19, and a reversed
    // range such as 7..5 counts nothing.
    const Range ranges[] = {{0, 19, 60}, {5, 5, 3}, {5, 7, 9}, {-10, 0, 3}, {19, 40, 3}, {20, 30, 0}, {7, 5, 0}};
    for (const auto& r : ranges)
        EXPECT_EQ(t.index.GetApproxRangeRecordCount(kSession, t.Key({Int(r.from)}), t.Key({Int(r.to)})), r.count)
            << r.from << ".." << r.to;
    TFVDKeyPath path;
    ASSERT_TRUE(t.index.Tree().FindByCondition(kSession, false, path, scEqual, {t.Key({Int(12)}).Short.data()}));
    // Key 12 holds entries 37 to 39 counting from 1; passing false selects the last match, so the
    // position is 39.
    EXPECT_EQ(t.index.GetIndexPosition(kSession, path), 39);

    // This index holds no record; the keys passed carry their full values, which settle the first
    // pair.
    Indexed names({Varchar(40)}, false, false);
    const std::string prefix = "Caisse regionale de credit ";
    struct Order { std::string a; TFVDPageItemID idA; std::string b; TFVDPageItemID idB; int expected; };
    const Order orders[] = {
        {prefix + "Sud", Id(1), prefix + "Nord", Id(2), 1},  // settled on the full names
        {"Banque", Id(9), "Banque", Id(3), 1},               // equal keys: by record
        {"Banque", Id(3, 1), "Banque", Id(3, 2), -1},
        {"Banque", Id(3), "Caisse", Id(1), -1},
    };
    for (const auto& o : orders)
        EXPECT_EQ(names.index.CompareRecordPositionsInIndex(names.Key({o.a}), o.idA, names.Key({o.b}), o.idB), o.expected)
            << o.a << " / " << o.b;
}
