// The template dossier against the dossier schema: every table with exactly its fields,
// types, sizes, required flags and indexes; the Param rows and the one currency; what
// `fvd tables` and `fvd check` say of it; and the copy the build leaves beside the programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "data/DossierSchema.h"
#include "tools/TableRecords.h"
#include "tools/TemplateWriter.h"
#include "tools/tests/ToolFixture.h"

using namespace fvd;
using namespace fvd::test;

namespace {

// The pair of engine field types that one schema field type must map to.
struct EngineType {
    TFVDAdvancedFieldType advanced;
    TFVDBaseFieldType base;
};

// Integer and AutoInc share the signed 32-bit base type and differ only in the advanced type. A
// value outside the listed cases falls through to the unknown pair.
EngineType EngineTypeFor(SchemaFieldType t) {
    switch (t) {
    case SchemaFieldType::Integer: return {aftInteger, bftSignedInt32};
    case SchemaFieldType::SmallInt: return {aftSmallint, bftSignedInt16};
    case SchemaFieldType::Float: return {aftDouble, bftDouble};
    case SchemaFieldType::String: return {aftString, bftVarchar};
    case SchemaFieldType::Memo: return {aftMemo, bftClob};
    case SchemaFieldType::Date: return {aftDate, bftDate};
    case SchemaFieldType::DateTime: return {aftDateTime, bftDateTime};
    case SchemaFieldType::AutoInc: return {aftAutoInc, bftSignedInt32};
    }
    return {aftUnknown, bftUnknown};
}

// A field counts as required when some ctNotNull constraint names it exactly. std::string equality
// makes the name match case-sensitive.
bool Required(const TFVDTableData& t, const std::string& field) {
    for (const auto& c : t.ConstraintDefs())
        if (c.Type == ctNotNull && c.TargetName == field) return true;
    return false;
}

}  // namespace

TEST(Template, HoldsEverySchemaTableWithExactlyItsFieldsAndIndexes) {
    auto database = OpenDossier(ToolFiles::Get().Template());
    std::vector<std::string> names;
    for (const auto& t : DossierSchema()) names.push_back(t.sName);
    // Vector equality, so the template must hold exactly the schema's tables and in the schema's
    // order.
    EXPECT_EQ(database->TableNames(), names);

    for (const auto& schema : DossierSchema()) {
        SCOPED_TRACE(schema.sName);
        TableHandle table(*database, schema.sName);
        const auto& fields = table->FieldDefs();
        // Fields are then matched by position, so their order matters as well as their count.
        ASSERT_EQ(fields.size(), schema.fields.size());
        for (size_t k = 0; k < schema.fields.size(); ++k) {
            const auto& s = schema.fields[k];
            const auto& f = fields[k];
            EXPECT_EQ(f.Name, s.sName);
            EXPECT_EQ(f.AdvancedFieldType, EngineTypeFor(s.type).advanced) << s.sName;
            EXPECT_EQ(f.BaseFieldType, EngineTypeFor(s.type).base) << s.sName;
            // Only strings have their FieldSize compared with the schema; other types' sizes are
            // not checked.
            if (s.type == SchemaFieldType::String) {
                EXPECT_EQ(f.FieldSize, s.iSize) << s.sName;
            }
            EXPECT_EQ(Required(*table, s.sName), s.bRequired) << s.sName;
        }
        ASSERT_EQ(table->IndexDefs().size(), schema.indexes.size());
        for (size_t k = 0; k < schema.indexes.size(); ++k) {
            const auto& s = schema.indexes[k];
            const auto& i = table->IndexDefs()[k];
            EXPECT_EQ(i.Name, s.sName);
            EXPECT_EQ(i.Primary, s.bPrimary) << s.sName;
            EXPECT_EQ(i.Unique, s.bUnique) << s.sName;
            EXPECT_GE(i.RootPageNo, 0) << s.sName;
            ASSERT_EQ(i.Columns.size(), s.fields.size()) << s.sName;
            for (size_t c = 0; c < s.fields.size(); ++c) {
                EXPECT_EQ(i.Columns[c].FieldName, s.fields[c]) << s.sName;
                // The descending and case-insensitive flags are kept once per schema index, so
                // every column of that index must carry the same value.
                EXPECT_EQ(i.Columns[c].Descending, s.bDescending) << s.sName;
                EXPECT_EQ(i.Columns[c].CaseInsensitive, s.bCaseInsensitive) << s.sName;
            }
        }
        // Only Param (2 rows) and Devise (1 row) are seeded; 2 + 1 gives the 3 rows the check
        // report below expects.
        const int64_t rows = schema.sName == "Param" ? 2 : schema.sName == "Devise" ? 1 : 0;
        EXPECT_EQ(table->RecordCount(), rows);
    }
}

TEST(Template, HoldsTheParamRowsAndTheEuro) {
    const auto& t = ToolFiles::Get();
    ToolRun param = Fvd({"dump", t.Template(), "Param"});
    ASSERT_EQ(param.status, 0) << param.err;
    // One JSON object per row and per line, with fields in table order and null for null fields.
    EXPECT_EQ(param.out,
              "{\"Code\":\"AFF_CONTREVALEUR\",\"Type\":null,\"Lib\":\"Affichage de la contre-valeur\",\"Vn1\":1}\n"
              "{\"Code\":\"DER_CODE_RUB\",\"Type\":null,\"Lib\":\"Dernier code rubrique utilisé\",\"Vn1\":0}\n");
    // The table is named in capitals here, yet the dump must still find Devise.
    ToolRun devise = Fvd({"dump", t.Template(), "DEVISE"});
    ASSERT_EQ(devise.status, 0) << devise.err;
    EXPECT_EQ(devise.out,
              "{\"Code\":\"EUR\",\"Lib\":\"Euro\",\"Abrev\":\"EUR\",\"Symb\":\"€\",\"Pays\":null,\"Zoneuro\":\"O\","
              "\"Nbdec\":2,\"CodeISO\":\"EUR\"}\n");
}

TEST(Template, TablesListsTheSchemaFieldByFieldAndCheckFindsNothing) {
    const auto& t = ToolFiles::Get();
    ToolRun tables = Fvd({"tables", t.Template()});
    ASSERT_EQ(tables.status, 0) << tables.err;
    for (const auto& schema : DossierSchema()) {
        std::string block = schema.sName;
        block += " (";
        // A table's block is its name followed by " (", searched for anywhere in the output.
        const size_t at = tables.out.find(block);
        ASSERT_NE(at, std::string::npos) << schema.sName;
        std::string expected;
        for (const auto& f : schema.fields) {
            expected += "  ";
            expected += f.sName;
            expected += ' ';
            expected += SchemaFieldTypeName(f.type);
            if (f.type == SchemaFieldType::String) {
                expected += '(';
                expected += std::to_string(f.iSize);
                expected += ')';
            }
            expected += f.bRequired ? " required\n" : "\n";
        }
        // Field lines start right after the header line's newline and must match byte for byte in
        // schema order. Each line is two spaces, the name, the type name, the size in parentheses
        // for strings, then an optional " required".
        const size_t fieldsAt = tables.out.find('\n', at) + 1;
        EXPECT_EQ(tables.out.substr(fieldsAt, expected.size()), expected) << schema.sName;
    }
    // Index lines are checked on two samples only: two spaces, "index", the name, the columns in
    // parentheses, then the flags.
    EXPECT_NE(tables.out.find("  index I_DtEchInv (Dtech) case-insensitive descending\n"), std::string::npos);
    EXPECT_NE(tables.out.find("  index idxPrimaryKey (Devise1, Devise2, Dtmaj) primary unique\n"), std::string::npos);

    ToolRun check = Fvd({"check", t.Template()});
    EXPECT_EQ(check.status, 0) << check.out;
    // rfind at position 0 tests only that the report starts with this prefix; the rest of the line
    // is not checked.
    EXPECT_EQ(check.out.rfind("ok: 20 tables, 3 rows, ", 0), 0u) << check.out;
}

TEST(Template, WritingReplacesTheTargetAndFailsCleanly) {
    // Its own subfolder, so counting entries there sees only this test's files.
    const auto dir = ToolFiles::Get().dir / "replace";
    std::filesystem::create_directories(dir);
    const std::string target = (dir / "Fintrove9.fvm").string();
    // A 3-byte file already occupies the target, and --force must replace it with a dossier that
    // passes the check.
    WriteFileBytes(target, {'o', 'l', 'd'});
    ToolRun made = Fvd({"create-template", "--force", target});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(Fvd({"check", target}).status, 0);
    // Exactly one entry means the new dossier is there and nothing else was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file is left";

    // The parent folder does not exist, so the command must exit with status 2, print an error and
    // create nothing.
    ToolRun nowhere = Fvd({"create-template", (dir / "missing" / "x.fvm").string()});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_FALSE(nowhere.err.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(Template, TheBuildLeavesACheckedTemplateBesideThePrograms) {
    const std::string bin = FVD_BIN_DIR;
    ASSERT_TRUE(std::filesystem::exists(bin + "/Fintrove9.fvm"));
    // The paths are quoted so that folders with spaces still work. Output goes to /dev/null, which
    // needs a POSIX shell, and only the exit status is checked.
    const std::string command = "\"" + bin + "/fvd\" check \"" + bin + "/Fintrove9.fvm\" > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
}
