// Index keys compare texts in the French locale order and every other type as the binary comparer does.
#include "engine/access/values/CollatingKeyComparer.h"
#include "engine/access/values/Collation.h"
#include "engine/storage/btree/BTreeMemoryPageSource.h"
#include "engine/storage/btree/BTreeRecordIndex.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/records/FieldTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace fvd {
namespace {

// A key part of `size` value bytes: the null marker then the text, zero-padded.
std::vector<uint8_t> TextKey(const char* text, size_t size) {
    // size+1 bytes: byte 0 is the null marker, set to 1 for a null key; longer text is cut at size
    // bytes, and shorter text leaves zero padding.
    std::vector<uint8_t> k(size + 1, 0);
    if (!text) {
        k[0] = 1;
        return k;
    }
    std::memcpy(k.data() + 1, text, std::min(size, std::strlen(text)));
    return k;
}

// Each UTF-16 unit goes low byte first after the marker; u"ab" with 10 units fills bytes 1 to 4
// and leaves 16 zero bytes.
std::vector<uint8_t> WideKey(const char16_t* text, size_t units) {
    std::vector<uint8_t> k(2 * units + 1, 0);
    for (size_t i = 0; text[i] && i < units; ++i) {
        k[1 + 2 * i] = uint8_t(text[i] & 0xFF);
        k[2 + 2 * i] = uint8_t(text[i] >> 8);
    }
    return k;
}

TFVDKeyPart Part(TFVDBaseFieldType type, uint16_t valueSize, bool ci, bool descending = false) {
    TFVDKeyPart p;
    p.DataType = uint8_t(type);
    // Both sizes count the marker byte, so a 20-byte value gives a 21-byte part, matching
    // TextKey(..., 20).
    p.ShortSize = p.FullSize = uint16_t(valueSize + 1);
    p.CaseInsensitive = ci;
    p.Descending = descending;
    return p;
}

TEST(CollatingKeyComparer, TextKeysFollowTheLocaleOrder) {
    const auto& cmp = TFVDCollatingKeyComparer::Instance();
    struct Case { const char* a; const char* b; bool ci; bool desc; int expected; };
    const Case cases[] = {
        {"\xE9t\xE9", "f", false, false, -1},     // é sorts with e, before f (not after z as bytes would)
        {"abc", "ABC", true, false, 0},
        {"abc", "ABC", false, false, -1},
        {"Courant", "courant", true, false, 0},
        {nullptr, "a", false, false, -1},          // null first
        {nullptr, nullptr, false, false, 0},
        {nullptr, "a", false, true, 1},            // descending: nulls last
        {"b", "a", false, true, -1},
    };
    // Each case builds both keys with 20 value bytes and expects the exact sign -1, 0 or 1.
    for (const auto& c : cases) {
        TFVDKeyPart p = Part(bftVarchar, 20, c.ci, c.desc);
        auto a = TextKey(c.a, 20), b = TextKey(c.b, 20);
        EXPECT_EQ(CompareKeyPart(cmp, p, a.data(), b.data(), true), c.expected)
            << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
    }
    // Case-insensitive wide keys: É and é compare equal, and plain ecole sorts before école.
    TFVDKeyPart wide = Part(bftWideVarchar, 20, true);
    auto wa = WideKey(u"\u00C9COLE", 10), wb = WideKey(u"\u00E9cole", 10), wc = WideKey(u"ecole", 10);
    EXPECT_EQ(CompareKeyPart(cmp, wide, wa.data(), wb.data(), true), 0);
    EXPECT_EQ(CompareKeyPart(cmp, wide, wc.data(), wb.data(), true), -1);
}

TEST(CollatingKeyComparer, OtherTypesAsTheBinaryComparer) {
    const auto& cmp = TFVDCollatingKeyComparer::Instance();
    TFVDKeyPart p = Part(bftSignedInt32, 4, false);
    // Marker 0, then the int32 in host byte order; -5 must sort before 3, although its raw bytes
    // are larger.
    std::vector<uint8_t> a(5, 0), b(5, 0);
    int32_t x = -5, y = 3;
    std::memcpy(a.data() + 1, &x, 4);
    std::memcpy(b.data() + 1, &y, 4);
    EXPECT_EQ(CompareKeyPart(cmp, p, a.data(), b.data(), true), -1);
    // A type code outside the known field types must make the comparer throw.
    TFVDKeyPart bad = Part(TFVDBaseFieldType(99), 4, false);
    EXPECT_THROW(CompareKeyPart(cmp, bad, a.data(), b.data(), true), EFVDException);
}

// The table behind an index: full keys of the stored records.
struct FullKeys : TFVDIndexRecordSource {
    // Full keys by record number, which the test passes to the index as the PageNo of each item
    // ID.
    std::map<int32_t, std::vector<uint8_t>> keys;
    bool GetRecordFullKey(int32_t, const TFVDPageItemID& id, const TFVDRecordKeyRef&, uint8_t* fullKey) override {
        auto it = keys.find(id.PageNo);
        // Answers false for a record never stored.
        if (it == keys.end()) return false;
        std::memcpy(fullKey, it->second.data(), it->second.size());
        return true;
    }
};

TEST(CollatingKeyComparer, TableIndexWalksNamesInFrenchOrder) {
    // Names longer than the indexed 20 characters tie on their short keys and are settled
    // on the full values.
    std::vector<std::string> names = {
        "z\xE8" "bre", "\xE9toile", "Eau", "eau", "abc", "Abc", "\xC9" "cole", "ecole", "c\xF4te", "cote",
        "Compte courant principal 2", "Compte courant principal 1", "Compte-titres", "Compte titres", "\x80uro",
    };
    // The same walk is checked once with a case-sensitive and once with a case-insensitive key
    // column.
    for (bool ci : {false, true}) {
        TFVDIndexKeyColumn column;
        column.FieldName = "Lib";
        column.DataType = uint8_t(bftVarchar);
        column.MemoryDataSize = 41;
        column.CaseInsensitive = ci;
        TFVDBTreeMemoryPageSource pages;
        FullKeys table;
        TFVDBTreeRecordIndex index(pages, table, "I_Lib", {column}, false, false, TFVDCollatingKeyComparer::Instance());
        index.CreateIndex(1);
        for (size_t i = 0; i < names.size(); ++i) {
            TFVDKeyValue v;
            v.Data = reinterpret_cast<const uint8_t*>(names[i].c_str());
            // The size includes the string's terminating zero byte.
            v.Size = names[i].size() + 1;
            v.IsNull = false;
            TFVDIndexKey key = index.MakeKey({v});
            // The full key is kept under the record number given to the index, so the index can
            // fetch it when short keys tie.
            table.keys[int32_t(i + 1)] = key.Full;
            index.InsertRecord(1, key, {int32_t(i + 1), 0});
        }
        std::vector<std::string> walked;
        TFVDKeyPath path;
        // Walks the tree from its first position and maps each record number back to its name.
        for (bool ok = index.Tree().GetFirstPosition(1, path); ok; ok = index.Tree().Next(1, path))
            walked.push_back(names[size_t(index.RecordIDAt(1, path).PageNo - 1)]);
        std::vector<std::string> expected = names;
        // Equal names stay in record order, as the index keeps them.
        std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
            return CompareAnsiText(a, b, ci) < 0;
        });
        EXPECT_EQ(walked, expected) << "case-insensitive=" << ci;
    }
}

}  // namespace
}  // namespace fvd
