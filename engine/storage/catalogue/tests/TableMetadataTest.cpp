// Table definitions round-trip through their stored bytes, are validated before creation, and refuse any damage.
#include <functional>
#include <gtest/gtest.h>

#include "engine/storage/catalogue/DatabaseCatalog.h"
#include "engine/storage/base/FVDException.h"
#include "engine/storage/file/PinnedPage.h"
#include "engine/storage/catalogue/TableMetadata.h"
#include "engine/storage/tests/BlobTestSupport.h"
#include "engine/storage/tests/StorageTestFiles.h"

using namespace fvd;
using fvd::test::NativeCodeOf;

namespace {

// Builds a field whose stored base type is derived from the advanced type through
// StoredBaseTypeOf, so a test names only the advanced type; every other member keeps its default,
// which the byte-level test below spells out.
TFVDFieldDef Field(const char* name, int32_t id, TFVDAdvancedFieldType type, int32_t size = 0) {
    TFVDFieldDef f;
    f.Name = name;
    f.ObjectID = id;
    f.AdvancedFieldType = type;
    f.BaseFieldType = StoredBaseTypeOf(type);
    f.FieldSize = size;
    return f;
}

// Fills every identifying member of a constraint; type-specific parts such as bounds or columns
// are set by the caller afterwards.
TFVDConstraintDef Constraint(TFVDConstraintType type, const char* name, int32_t id, int32_t schema, int32_t table,
                             int32_t target, const char* schemaName, const char* tableName, const char* targetName) {
    TFVDConstraintDef c;
    c.Type = type;
    c.Name = name;
    c.ObjectID = id;
    c.SchemaObjectID = schema;
    c.TableObjectID = table;
    c.TargetObjectID = target;
    c.SchemaName = schemaName;
    c.TableName = tableName;
    c.TargetName = targetName;
    return c;
}

TFVDIndexColumn Column(const char* name, bool descending, bool caseInsensitive, int32_t maxSize) {
    TFVDIndexColumn c;
    c.FieldName = name;
    c.Descending = descending;
    c.CaseInsensitive = caseInsensitive;
    c.MaxIndexedSize = maxSize;
    return c;
}

TFVDIndexDef Index(const char* name, int32_t id, bool unique, bool primary, int32_t root, std::vector<TFVDIndexColumn> columns) {
    TFVDIndexDef d;
    d.Name = name;
    d.ObjectID = id;
    d.Unique = unique;
    d.Primary = primary;
    d.RootPageNo = root;
    d.Columns = std::move(columns);
    return d;
}

// A table shaped like the dossier's: an auto-increment code, a text, a memo, a date.
TFVDTableMetadata SampleTable() {
    // Three fields of fixed size plus a memo, three indexes of which the last is temporary, and
    // one not-null, one check and one primary-key constraint; the two roots are page numbers that
    // the round-trip test reads back unchanged.
    TFVDTableMetadata m;
    m.Fields.push_back(Field("Code", 1, aftAutoInc));
    m.Fields.back().AutoincInitialValue = 100;
    m.Fields.push_back(Field("Libelle", 2, aftString, 40));
    m.Fields.back().DefaultValue = {bftVarchar, false, {'?', 0}};
    m.Fields.push_back(Field("Memo", 3, aftMemo));
    m.Fields.back().BLOBCompressionAlgorithm = acaZLIB;
    m.Fields.back().BLOBCompressionMode = 6;
    m.Fields.back().BLOBBlockSize = 65536;
    m.Fields.push_back(Field("Dtope", 4, aftDate));
    m.Indexes.push_back(Index("PK_Ecri", 5, true, true, 17, {Column("Code", false, false, 20)}));
    // The second column names the field 'dtope' while the field is 'Dtope': field names are
    // matched without regard to case, as FindFieldDef shows at the end of the validation test.
    m.Indexes.push_back(Index("IxLib", 6, false, false, 23, {Column("Libelle", true, true, 12), Column("dtope", false, false, 20)}));
    m.Indexes.push_back(Index("Tmp", 7, false, false, 40, {Column("Code", false, false, 20)}));
    m.Indexes.back().Temporary = true;
    auto notNull = Constraint(ctNotNull, "NN_Lib", 8, 0, 99, 2, "", "Ecri", "Libelle");
    auto check = Constraint(ctCheck, "CK_Code", 9, 0, 99, 1, "", "Ecri", "Code");
    // The check's minimum is 1 as a little-endian int32; its maximum is stored as null, and the
    // round-trip test expects it to come back null.
    check.MinValue = {bftSignedInt32, false, {1, 0, 0, 0}};
    check.MaxValue = {bftSignedInt32, true, {}};
    auto pk = Constraint(ctPK, "PK", 10, 0, 99, 5, "", "Ecri", "PK_Ecri");
    pk.Columns = {{1, "Code"}};
    m.Constraints = {notNull, check, pk};
    m.RecordPageIndexRoot = 12;
    m.BlobPageIndexRoot = 31;
    return m;
}

}  // namespace

TEST(TFVDTableMetadata, RoundTripsDefinitionsAndComputesOffsets) {
    auto m = SampleTable();
    // The byte-level test shows no offsets among a field's stored bytes, so the offsets checked
    // below are computed while decoding, from the field list.
    auto back = TFVDTableMetadata::Decode(m.Encode());
    ASSERT_EQ(back.Fields.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.Fields[i].Name, m.Fields[i].Name);
        EXPECT_EQ(back.Fields[i].BaseFieldType, m.Fields[i].BaseFieldType);
        EXPECT_EQ(back.Fields[i].AdvancedFieldType, m.Fields[i].AdvancedFieldType);
        EXPECT_EQ(back.Fields[i].DefaultValue, m.Fields[i].DefaultValue);
        EXPECT_EQ(back.Fields[i].AutoincInitialValue, m.Fields[i].AutoincInitialValue);
    }
    EXPECT_EQ(back.Fields[2].BLOBBlockSize, 65536);
    EXPECT_EQ(back.Fields[2].BLOBCompressionMode, 6);
    // 1 bitmap byte, then int32 (4), varchar 40 (41), memo (6 on disk, 10 in memory), date.
    struct Offsets { int32_t disk, memory; };
    // Traced: Code at 1 takes 4 bytes, so Libelle starts at 5; 5 + 41 puts Memo at 46; the memo's
    // 6 disk bytes put Dtope at 52 on disk, its 10 memory bytes at 56 in memory.
    const Offsets expected[] = {{1, 1}, {5, 5}, {46, 46}, {52, 56}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.Fields[i].DiskOffset, expected[i].disk) << i;
        EXPECT_EQ(back.Fields[i].MemoryOffset, expected[i].memory) << i;
    }
    ASSERT_EQ(back.Indexes.size(), 2u);  // the temporary index is not stored
    EXPECT_EQ(back.Indexes[1].Columns[0].MaxIndexedSize, 12);
    EXPECT_TRUE(back.Indexes[1].Columns[0].Descending && back.Indexes[1].Columns[0].CaseInsensitive);
    EXPECT_EQ(back.Indexes[0].RootPageNo, 17);
    ASSERT_EQ(back.Constraints.size(), 3u);
    EXPECT_EQ(back.Constraints[0].TargetName, "Libelle");
    EXPECT_EQ(back.Constraints[1].MinValue, m.Constraints[1].MinValue);
    EXPECT_TRUE(back.Constraints[1].MaxValue.IsNull);
    EXPECT_EQ(back.Constraints[2].Columns[0].ColumnName, "Code");
    EXPECT_EQ(back.RecordPageIndexRoot, 12);
    EXPECT_EQ(back.BlobPageIndexRoot, 31);
    auto blobs = back.BlobFields();
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_EQ(blobs[0].FieldNo, 2);
    EXPECT_EQ(blobs[0].MemoryOffset, 46u);
}

TEST(TFVDTableMetadata, StoredBytesOfOneFieldAndOneConstraint) {
    TFVDTableMetadata m;
    m.Fields.push_back(Field("Memo", 5, aftMemo));
    m.Constraints.push_back(Constraint(ctNotNull, "N", 9, 1, 2, 3, "S", "T", "Memo"));
    auto bytes = m.Encode();
    // Counts and identifiers are little-endian int32, and the field's members that Field leaves
    // unset appear with their defaults; in the constraint, the type byte comes first, then the
    // name as a short string and the object, schema, table and target identifiers 9, 1, 2 and 3.
    const std::vector<uint8_t> expected = {
        1, 0, 0, 0,                                  // one field
        4, 'M', 'e', 'm', 'o', 5, 0, 0, 0,           // name, object identifier
        19, 33, 0, 0, 0, 0,                          // bftClob, aftMemo, size 0
        0, 0, 0, 0x90, 1, 0,                         // acaNone, mode 0, block size 102400
        1, 0, 0, 0, 0, 0, 0, 0,                      // increment 1
        0, 0, 0, 0, 0, 0, 0, 0,                      // initial value
        0, 0, 0, 0, 0, 0, 0, 0,                      // minimum
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,  // maximum
        0,                                           // not cycled
        0, 1,                                        // default: type 0, null
        0, 0, 0, 0,                                  // no index
        1, 0, 0, 0,                                  // one constraint
        3, 1, 'N', 9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
        2, 1, 'S', 2, 1, 'T', 5, 4, 'M', 'e', 'm', 'o',  // names: length + 1, then short strings
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // both page index roots -1
    };
    EXPECT_EQ(bytes, expected);
}

TEST(TFVDTableMetadata, DamagedContentIsRefusedAtEveryLength) {
    auto bytes = SampleTable().Encode();
    // Every strict prefix, from empty up to one byte short, must be refused with a non-zero native
    // code.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        EXPECT_NE(NativeCodeOf([&] { TFVDTableMetadata::Decode(cut); }), 0) << n;
    }
    struct Case { const char* what; std::function<void(std::vector<uint8_t>&)> damage; int code; };
    auto m = SampleTable();
    // Offset 4 + 5 + 4 skips the field count, the first name 'Code' as a length byte and four
    // characters, and its object identifier, landing on the first field's base type byte; the next
    // byte is its advanced type.
    const Case cases[] = {
        {"unknown base type", [](auto& b) { b[4 + 5 + 4] = 77; }, 30008},
        {"unknown advanced type", [](auto& b) { b[4 + 5 + 4 + 1] = 99; }, 30007},
    };
    for (const auto& c : cases) {
        auto b = bytes;
        c.damage(b);
        EXPECT_EQ(NativeCodeOf([&] { TFVDTableMetadata::Decode(b); }), c.code) << c.what;
    }
    auto huge = bytes;
    PutLE<int32_t>(huge.data(), 0x7FFFFFFF);  // a count far beyond the content: an error, no huge allocation
    EXPECT_NE(NativeCodeOf([&] { TFVDTableMetadata::Decode(huge); }), 0);
    TFVDTableMetadata fk;
    fk.Fields.push_back(Field("A", 1, aftInteger));
    // Encoding refuses a foreign-key constraint outright, so the decoder's refusal is tested on
    // bytes assembled by hand below.
    fk.Constraints.push_back(Constraint(ctFK, "F", 1, 0, 0, 0, "", "", ""));
    EXPECT_EQ(NativeCodeOf([&] { fk.Encode(); }), 30040);
    auto raw = fk.Fields.empty() ? std::vector<uint8_t>{} : TFVDTableMetadata{fk.Fields, {}, {}, -1, -1}.Encode();
    // Encoded with no constraints, the content ends with a four-byte constraint count of zero and
    // the two four-byte page index roots, so the count's low byte sits 12 bytes from the end.
    raw[raw.size() - 12] = 1;  // one constraint ...
    // Only the type byte 1 and a one-character name are inserted before the roots; the expected
    // code shows the type is refused before the missing identifiers would be read.
    raw.insert(raw.end() - 8, {1, 1, 'F'});  // ... of the refused foreign-key type
    EXPECT_EQ(NativeCodeOf([&] { TFVDTableMetadata::Decode(raw); }), 30316);
}

TEST(TFVDTableMetadata, ValidationBeforeCreatingATable) {
    struct Case { const char* what; std::function<void(TFVDTableMetadata&)> change; int code; };
    // The sample table is valid as it stands; each case changes one thing and expects Validate's
    // native code, 0 meaning nothing was thrown.
    const Case cases[] = {
        {"valid", [](auto&) {}, 0},
        {"no fields", [](auto& m) { m.Fields.clear(); }, 20142},
        {"duplicate name", [](auto& m) { m.Fields[3].Name = "LIBELLE"; }, 10424},
        {"mode 0 with zlib", [](auto& m) { m.Fields[2].BLOBCompressionMode = 0; }, 20257},
        {"mode 10 with zlib", [](auto& m) { m.Fields[2].BLOBCompressionMode = 10; }, 20257},
        {"mode 0 uncompressed", [](auto& m) { m.Fields[2].BLOBCompressionAlgorithm = acaNone; m.Fields[2].BLOBCompressionMode = 0; }, 0},
    };
    for (const auto& c : cases) {
        auto m = SampleTable();
        c.change(m);
        EXPECT_EQ(NativeCodeOf([&] { m.Validate("Ecri"); }), c.code) << c.what;
    }
    // Lookup ignores case and returns the zero-based field position.
    EXPECT_EQ(FindFieldDef(SampleTable().Fields, "libELLE"), 1);
    EXPECT_EQ(AdvancedTypeOf(bftBlob), aftBlob);
    EXPECT_EQ(AdvancedTypeOf(bftSignedInt32), aftInteger);
}

TEST(TFVDTableMetadata, StoredAsOneZlibStreamAtLevelOne) {
    fvd::testing::DossierFile file;
    TFVDDatabaseCatalog catalog(*file.pm);
    catalog.CreateDatabase(10);
    auto m = SampleTable();
    auto item = catalog.CreateTableFiles("Ecri", 99, m.Encode(), {});
    {
        // In the page data, byte 9 holds the compression algorithm, the int32 at 5 the
        // uncompressed size (the encoded length), and the zlib stream starts at byte 10.
        PinnedPage page(file.pm->GetPage(kSystemSessionID, item.MetaDataFilePageNo, false, ptTableMetaData));
        const uint8_t* data = page->Data();
        EXPECT_EQ(data[9], acaZLIB);
        EXPECT_EQ(GetLE<int32_t>(data + 5), int32_t(m.Encode().size()));
        EXPECT_EQ(data[10], 0x78);
        EXPECT_EQ(data[11], 0x01);  // zlib header of level 1
    }
    auto back = TFVDTableMetadata::Decode(catalog.ReadTableMetadata(item));
    EXPECT_EQ(back.Encode(), m.Encode());
    {
        PinnedPage page(file.pm->GetPage(kSystemSessionID, item.MetaDataFilePageNo, false, ptTableMetaData));
        // Inverting byte 20 damages the compressed stream itself; the page is marked dirty and the
        // change applied so the next read sees the damaged bytes.
        page->Data()[20] ^= 0xFF;
        page->SetDirty();
    }
    file.pm->ApplyChanges(kSystemSessionID);
    try {
        catalog.ReadTableMetadata(item);
        ADD_FAILURE() << "damaged metadata was read";
    } catch (const EFVDException& e) {
        EXPECT_EQ(e.NativeCode(), 20189);
        // rfind at position 0 returning 0 tests that the message starts with this text; the rest
        // of the message is not checked.
        EXPECT_EQ(std::string(e.what()).rfind("Table file decompression error. Possible table corruption (", 0), 0u);
    }
}

TEST(TFVDTableMetadata, RandomDamageNeverEscapesAsAnythingButAnEngineError) {
    const auto good = SampleTable().Encode();
    // A fixed seed makes the 500 rounds repeat the same damage on every run.
    uint32_t seed = 7;
    for (int round = 0; round < 500; ++round) {
        auto bytes = good;
        for (int k = 0; k < 1 + round % 3; ++k) {
            // A linear congruential step; the bits from 8 up pick the position and the top 8 bits
            // the new byte value, changing one to three bytes per round.
            seed = seed * 1664525u + 1013904223u;
            bytes[(seed >> 8) % bytes.size()] = uint8_t(seed >> 24);
        }
        // Decoding may accept or refuse damaged bytes, but a refusal must be an EFVDException: any
        // other exception escapes the try and fails the test, and whatever decodes must also
        // encode.
        try {
            auto m = TFVDTableMetadata::Decode(bytes);
            m.Encode();
        } catch (const EFVDException&) {
        }
    }
}
