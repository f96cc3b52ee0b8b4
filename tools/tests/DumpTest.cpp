// fvd dump: rows as JSON lines with texts in UTF-8, memos decompressed, dates as ISO text,
// nulls as null; errors for unknown tables, damaged metadata (the file left as it was) and
// wrong command lines.
#include <gtest/gtest.h>

#include "engine/access/values/Cp1252.h"
#include "engine/access/values/DateTimeValues.h"
#include "engine/storage/base/LittleEndian.h"
#include "tools/TableRecords.h"
#include "tools/RecordValues.h"
#include "tools/tests/ToolFixture.h"

using namespace fvd;
using namespace fvd::test;

namespace {

// Collects only text that ends in '\n', so a final piece without a line end is dropped and an
// empty output gives no lines. For example, "a\nb\n" gives {"a","b"} but "a\nb" gives only {"a"};
// each dumped row ends in '\n', so each one is counted.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    return lines;
}

// Memo bytes are written raw into the record, so the UTF-8 test text is first turned into Cp1252;
// the dump must turn it back into the same UTF-8, "Œuvre" included.
std::vector<uint8_t> Bytes(const std::string& utf8) {
    const std::string text = Cp1252::FromUtf8(utf8);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The new row's id is not needed. Because this helper returns void, ASSERT_TRUE can be used here;
// on failure it leaves only this helper, not the calling test.
void Insert(TFVDTableData& table, std::vector<uint8_t>& rec) {
    TFVDPageItemID id;
    ASSERT_TRUE(table.InsertRecord(rec.data(), id));
}

}  // namespace

TEST(Dump, PrintsEveryRowWithItsMemoDecompressed) {
    ToolRun r = Fvd({"dump", ToolFiles::Get().Filled(), "tiers"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), size_t(kTiersRows));
    for (int code : {1, 3, 6, 7, 400}) {
        const std::string& line = lines[size_t(code - 1)];
        // rfind with position 0 only matches at the start, so this checks a prefix: Code, Lib and
        // a null Abrev come first.
        EXPECT_EQ(line.rfind("{\"Code\":" + std::to_string(code) + ",\"Lib\":\"Tiers " + std::to_string(code) +
                                 "\",\"Abrev\":null,",
                             0),
                  0u)
            << line;
        // A row without a memo must print null, not an empty string.
        const std::string memo = TiersMemo(code).empty() ? "null" : JsonString(TiersMemo(code));
        EXPECT_NE(line.find(",\"Rmq\":" + memo + ","), std::string::npos) << "code " << code;
    }
}

TEST(Dump, WritesDatesTextsAndNumbersAsJson) {
    const auto& files = ToolFiles::Get();
    // Works on a private copy, so the shared template file is never written.
    const std::string path = files.Copy(files.Template(), "values.fvd");
    {
        // The block closes the database before the fvd process reads the file.
        auto database = OpenDossier(path);
        TableHandle cours(*database, "Cours");
        const auto& c = cours->FieldDefs();
        auto rec = NewRecord(*cours);
        SetIntegerValue(c, rec.data(), 0, -7);
        // A leap day and 250 ms, expected back as "2024-02-29T13:45:30.250".
        SetDateValue(c, rec.data(), 1, DayNumberFromCivil(2024, 2, 29), MsFromClock(13, 45, 30, 250));
        SetFloatValue(c, rec.data(), 2, 0.1);
        SetFloatValue(c, rec.data(), 3, -1234567.5);
        // Field 4 is left unset and must print as Mtplub null; 1e21 prints as 1e+21.
        SetFloatValue(c, rec.data(), 5, 1e21);
        cours->WriteBlob(rec.data(), 6, Bytes("dit \"oui\"\\non\r\n\tfin \x01 Œuvre"));
        Insert(*cours, rec);

        TableHandle ecri(*database, "Ecri");
        const auto& e = ecri->FieldDefs();
        auto row = NewRecord(*ecri);
        SetIntegerValue(e, row.data(), 0, 12);
        // Expected back as the date text alone, with no time part.
        SetDateValue(e, row.data(), 3, DayNumberFromCivil(1899, 12, 30));
        SetTextValue(e, row.data(), 13, Cp1252::FromUtf8("Société Générale à Noël"));
        Insert(*ecri, row);
    }
    ToolRun cours = Fvd({"dump", path, "Cours"});
    ASSERT_EQ(cours.status, 0) << cours.err;
    EXPECT_EQ(cours.out,
              "{\"Titre\":-7,\"Dtmaj\":\"2024-02-29T13:45:30.250\",\"Mtouv\":0.1,\"Mtpluh\":-1234567.5,"
              "\"Mtplub\":null,\"Mtclo\":1e+21,\"Rmq\":\"dit \\\"oui\\\"\\\\non\\r\\n\\tfin \\u0001 Œuvre\"}\n");
    ToolRun ecri = Fvd({"dump", path, "Ecri"});
    ASSERT_EQ(ecri.status, 0) << ecri.err;
    EXPECT_NE(ecri.out.find("\"Dt\":\"1899-12-30\""), std::string::npos) << ecri.out;
    EXPECT_NE(ecri.out.find("\"Tiers\":\"Société Générale à Noël\""), std::string::npos) << ecri.out;
    EXPECT_EQ(Fvd({"check", path}).status, 0);
}

TEST(Dump, ADamagedMetadataStreamIsAClearErrorAndChangesNothing) {
    const auto& files = ToolFiles::Get();
    const std::string path = files.Copy(files.Filled(), "metadata.fvd");
    // The database opened here lives only until the end of this statement, so the file is closed
    // before its bytes are read.
    const int32_t metadataPage = OpenDossier(path)->Catalog().TableList().OpenTable("Tiers").MetaDataFilePageNo;
    auto bytes = ReadFileBytes(path);
    // Flips 16 bytes in the metadata page of Tiers, 70 bytes past the page start, by XOR with
    // 0xA5.
    for (int k = 0; k < 16; ++k) bytes[size_t(PageOffset(metadataPage) + 40 + 30 + k)] ^= 0xA5;
    WriteFileBytes(path, bytes);

    for (const char* command : {"dump", "tables"}) {
        SCOPED_TRACE(command);
        // Both commands must fail with status 2 and report the damage on stderr.
        ToolRun r = std::string(command) == "dump" ? Fvd({"dump", "--verbose", path, "Tiers"}) : Fvd({"tables", "--verbose", path});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Native error"), std::string::npos) << r.err;
        // Checked after each command: a failed read must not write anything back.
        EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the file changed";
    }
    {
        auto database = OpenDossier(path);
        // The same damage seen in-process: opening the table throws instead of returning a handle.
        EXPECT_THROW(TableHandle(*database, "Tiers"), EFVDException);
    }
    EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the file changed";
    // The damage stays local to Tiers: another table still dumps.
    EXPECT_EQ(Fvd({"dump", path, "Param"}).status, 0) << "the other tables stay readable";
}

TEST(Dump, WrongTablesAndCommandLinesAreRefused) {
    const std::string tmpl = ToolFiles::Get().Template();
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // Each case must exit with status 2, show its message on stderr and print nothing on stdout.
    const Case cases[] = {
        {{"dump", tmpl, "Nope"}, "Table not found, table name = Nope"},
        {{"dump", "--tsv", tmpl}, "fvd dump écrit du JSON, du CSV (--csv) ou du SQL (--sql)"},
        {{}, "fvd --help"},
        {{"frobnicate", tmpl}, "fvd --help"},
        {{"check"}, "Usage : fvd check"},
        {{"sql", tmpl}, "aucune instruction SQL donnée"},
    };
    for (const auto& c : cases) {
        ToolRun r = Fvd(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}
