// Values crossing the dataset boundary: field conversions (UTF-8 texts over Windows-1252,
// sizes, nulls, dates), query parameter markers and the engine error texts.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "engine/access/components/Database.h"
#include "engine/access/components/DatasetParams.h"
#include "engine/access/components/Table.h"
#include "engine/access/tests/DatasetTestBackend.h"
#include "engine/access/values/DatabaseError.h"
#include "engine/access/values/EngineError.h"

namespace fvd {
namespace {

// The fake table has one field for each conversion being checked. S is a varchar of size 5 and C
// is a char of size 3.
TEST(DatasetValuesTest, FieldConversions) {
    memdb::MemDatabase mem;
    memdb::MemTable& t = mem.Create("T");
    t.fields = {{"S", bftVarchar, 5, false}, {"C", bftChar, 3, false}, {"I", bftSignedInt32, 0, false},
                {"D", bftDate, 0, false}, {"DT", bftDateTime, 0, false}, {"F", bftDouble, 0, false},
                {"M", bftClob, 0, false}};
    // Naming the file by process id keeps test processes running at the same time from sharing it.
    std::string file = (std::filesystem::temp_directory_path() / ("values_" + std::to_string(::getpid()) + ".fvd")).string();
    std::ofstream(file) << "x";
    // The opener captures mem by reference, so it must be reset while mem is still alive.
    TFVDDatabase::SetOpener([&](const DatasetOpenParams&) { return std::make_unique<memdb::MemHandle>(mem); });
    {
        // Scoping the components destroys them before the opener is reset and the file is removed.
        TFVDDatabase db("dbCible");
        db.SetDatabaseName("dbnValeurs");
        db.SetDatabaseFileName(file);
        TFVDTable tab("tT");
        tab.SetDatabaseName("dbnValeurs");
        tab.SetTableName("T");
        tab.Open();
        tab.Insert();
        tab.FieldByName("S").SetAsString("Chèque!");         // cut to 5 characters
        tab.FieldByName("C").SetAsString("");                 // empty text: null
        tab.FieldByName("I").SetAsString("42");
        tab.FieldByName("D").SetAsDateTime(37622.75);         // 2003-01-01 18:00, date only
        tab.FieldByName("DT").SetAsDateTime(37622.75);
        tab.FieldByName("F").SetAsInteger(3);
        tab.FieldByName("M").SetAsString(std::string(10000, 'm') + "é");
        tab.Post();

        // Reads the single stored row directly from the fake, bypassing the component.
        const auto& row = mem.Find("T")->rows.begin()->second;
        // The two UTF-8 bytes of è become one byte, so five characters take five bytes.
        EXPECT_EQ(row[0].RawBytes(), "Ch\xE8qu");  // stored in Windows-1252
        EXPECT_EQ(tab.FieldByName("S").AsString(), "Chèqu");
        EXPECT_TRUE(tab.FieldByName("C").IsNull());
        EXPECT_EQ(tab.FieldByName("C").AsString(), "");
        EXPECT_EQ(tab.FieldByName("C").AsInteger(), 0);
        EXPECT_EQ(tab.FieldByName("I").AsInteger(), 42);
        EXPECT_EQ(tab.FieldByName("I").AsString(), "42");
        EXPECT_DOUBLE_EQ(tab.FieldByName("D").AsDateTime(), 37622.0);
        EXPECT_DOUBLE_EQ(tab.FieldByName("DT").AsDateTime(), 37622.75);
        EXPECT_DOUBLE_EQ(tab.FieldByName("F").AsFloat(), 3.0);
        // 10000 letters plus a two-byte UTF-8 "é" give 10002 bytes. The memo is not cut, and it is
        // read back as UTF-8.
        EXPECT_EQ(tab.FieldByName("M").AsString().size(), 10002u);
        // An unknown field name throws rather than returning a null field.
        EXPECT_THROW(tab.FieldByName("Inconnu"), EDatabaseError);

        tab.Edit();
        tab.FieldByName("I").Clear();
        tab.FieldByName("F").SetValue(TFVDVariant(bftDouble));  // a null value clears
        tab.Post();
        EXPECT_TRUE(tab.FieldByName("I").IsNull());
        EXPECT_TRUE(tab.FieldByName("F").IsNull());
        tab.Edit();
        // Text that is not a number cannot go into an integer field. Cancel then discards the
        // edit.
        EXPECT_THROW(tab.FieldByName("I").SetAsString("douze"), EFVDException);
        tab.Cancel();
    }
    // Later tests would otherwise open through a handle on a MemDatabase that no longer exists.
    TFVDDatabase::ResetOpener();
    std::filesystem::remove(file);
}

TEST(DatasetValuesTest, ParameterMarkers) {
    struct Case { const char* sql; std::vector<std::string> names; };
    const Case cases[] = {
        {"UPDATE Param SET Vn1 = :Valeur WHERE Code = 'DER_CODE_ECRI'", {"Valeur"}},
        {"SELECT * FROM T WHERE a = :p1 AND b = :P1 OR c = :p_2", {"p1", "p_2"}},
        {"SELECT * FROM T WHERE s = ':non' AND t = \"a:b\" AND u = :oui", {"oui"}},
        {"SELECT '12::30', x FROM T WHERE y = : ", {}},
        {"", {}},
    };
    // These cases show that a repeated name is kept once in its first spelling (p1 and P1), that
    // markers inside single or double quotes are skipped, that "::" and a bare colon are not
    // markers, and that empty text gives no names.
    for (const auto& c : cases) EXPECT_EQ(TParams::MarkerNames(c.sql), c.names) << c.sql;

    // Re-parsing keeps the value of each name found again, drops names that are gone, and adds new
    // names as null. ParamByName ignores case, so "A" finds :a.
    TParams params;
    params.ParseSQL("UPDATE T SET a = :a WHERE b = :b");
    params.ParamByName("A").SetAsInteger(5);
    params.ParseSQL("UPDATE T SET a = :a WHERE c = :c");  // values of kept names stay
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.ParamByName("a").AsInteger(), 5);
    EXPECT_TRUE(params.ParamByName("c").IsNull());
    // A dropped name gives nullptr from FindParam.
    EXPECT_EQ(params.FindParam("b"), nullptr);
}

TEST(DatasetValuesTest, EngineErrorTexts) {
    struct Case { int code; const char* detail; const char* text; };
    const Case cases[] = {
        {-1, "", "Dossier Engine Error # -1 Error adding record"},
        {-4, "ignored", "Dossier Engine Error # -4 Error updating record - record was modified by other process"},
        {-7, "", "Dossier Engine Error # -7 Error deleting record - record was deleted by other process"},
        {-8, "Constraint 'PK' violated. Value in field 'Code' cannot be null - Native error: 30330",
         "Dossier Engine Error # -8 Constraint 'PK' violated. Value in field 'Code' cannot be null - Native error: 30330"},
        {-13, "", "Dossier Engine Error # -13 Table is locked"},
    };
    // Each text is "Dossier Engine Error # " followed by the code and a fixed text for that code.
    // For -8 the detail itself is the text, while the detail given with -4 is left out.
    for (const auto& c : cases) {
        EFVDEngineError e(c.code, c.detail);
        EXPECT_STREQ(e.what(), c.text);
        EXPECT_EQ(e.ErrorCode(), c.code);
    }
}

}  // namespace
}  // namespace fvd
