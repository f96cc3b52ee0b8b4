// What fvd sql and fvd dump print in each mode (JSON lines, CSV, TSV, an aligned table),
// NULL told apart from an empty text in each, statements read from standard input with the
// shell's commands, and a dump --sql read back into an empty dossier giving the same dump and
// the same definitions (defaults, counters, unique indexes).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/tests/ToolFixture.h"

using namespace fvd::test;

namespace {

// A small table with a null, an accent, a comma, a quote, a line end and a number.
std::string ModesDossier() {
    const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Template(), "modes.fvd");
    ToolRun r = Fvd({"sql", path,
                     "CREATE TABLE M (Id INTEGER NOT NULL, Lib VARCHAR(20), Mt FLOAT, PRIMARY KEY (Id));"
                     "INSERT INTO M (Id, Lib, Mt) VALUES (1, 'Café, \"noir\"', 2850), (2, NULL, 0.5),"
                     " (3, 'deux\nlignes', NULL)"});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

}  // namespace

TEST(OutputModes, EachModePrintsTheSameRowsWithNullToldApart) {
    const std::string path = ModesDossier();
    const char* select = "SELECT Id, Lib, Mt FROM M ORDER BY Id";
    struct Case {
        std::vector<std::string> options;
        const char* out;
    };
    const Case cases[] = {
        {{}, "{\"Id\":1,\"Lib\":\"Café, \\\"noir\\\"\",\"Mt\":2850}\n{\"Id\":2,\"Lib\":null,\"Mt\":0.5}\n"
             "{\"Id\":3,\"Lib\":\"deux\\nlignes\",\"Mt\":null}\n"},
        {{"--csv"}, "Id,Lib,Mt\r\n1,\"Café, \"\"noir\"\"\",2850\r\n2,,0.5\r\n3,\"deux\nlignes\",\r\n"},
        {{"--tsv", "--no-header"}, "1\tCafé, \"noir\"\t2850\n2\t\\N\t0.5\n3\tdeux\\nlignes\t\\N\n"},
        {{"--table"},
         "+----+--------------+------+\n"
         "| Id | Lib          | Mt   |\n"
         "+----+--------------+------+\n"
         "|  1 | Café, \"noir\" | 2850 |\n"
         "|  2 | NULL         |  0.5 |\n"
         "|  3 | deux lignes  | NULL |\n"
         "+----+--------------+------+\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"sql"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        args.push_back(select);
        ToolRun r = Fvd(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << (c.options.empty() ? "json" : c.options[0]);
    }
    ToolRun csv = Fvd({"dump", "--csv", path, "M"});
    EXPECT_EQ(csv.out, "Id,Lib,Mt\r\n1,\"Café, \"\"noir\"\"\",2850\r\n2,,0.5\r\n3,\"deux\nlignes\",\r\n");
}

TEST(OutputModes, StatementsAndShellCommandsComeFromStandardInput) {
    const std::string path = ModesDossier();
    const std::string outFile = (ToolFiles::Get().dir / "shell-output.csv").string();
    ToolRun r = FvdWithInput({"sql", path},
                             "SELECT COUNT(*)\n  FROM M;\n"
                             ".tables\n"
                             ".mode csv\n"
                             ".output " + outFile + "\n"
                             "SELECT Id FROM M WHERE Id < 3;\n"
                             ".output\n"
                             ".headers off\n"
                             "SELECT Lib FROM M WHERE Id = 1; SELECT 'x;y' AS T FROM M WHERE Id = 2;\n"
                             ".quit\n"
                             "SELECT Id FROM M;\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("{\"COUNT(*)\":3}\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nM\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"Café, \"\"noir\"\"\"\r\nx;y\r\n"), std::string::npos) << r.out;
    std::ifstream file(outFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "Id\r\n1\r\n2\r\n");

    // From a stream, the first failure ends the run.
    ToolRun failed = FvdWithInput({"sql", path}, "SELEC 1;\nDELETE FROM M;\n");
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(Fvd({"sql", path, "SELECT COUNT(*) AS N FROM M"}).out, "{\"N\":3}\n");
}

// A table with what a definition holds beyond names and types: a counter, defaults of each
// kind (one with a quote), a unique descending index besides the key, a required field.
std::string DefinitionsDossier() {
    const std::string path = (ToolFiles::Get().dir / "definitions.fvd").string();
    std::filesystem::remove(path);
    EXPECT_EQ(Fvd({"create", path}).status, 0);
    ToolRun r = Fvd({"sql", path,
                     "CREATE TABLE [D t] (Id AUTOINC, Code INTEGER NOT NULL,"
                     " Lib VARCHAR(20) DEFAULT 'l''été' NOT NULL, N INTEGER DEFAULT -7, J DATE DEFAULT '2024-02-29',"
                     " T DATETIME DEFAULT '2024-02-29 13:45:30', Mt FLOAT DEFAULT -1.25, B BOOLEAN DEFAULT TRUE,"
                     " PRIMARY KEY (Id));"
                     "CREATE UNIQUE INDEX I_Code ON [D t] (Code DESC);"
                     "INSERT INTO [D t] (Code) VALUES (10), (20), (30);"
                     "INSERT INTO [D t] (Code, Lib, N) VALUES (40, 'autre', NULL);"
                     "DELETE FROM [D t] WHERE Code = 20"});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

TEST(OutputModes, ADumpAsSqlReadBackIntoAnEmptyDossierGivesTheSameDump) {
    const auto& files = ToolFiles::Get();
    // Then the same rows added to both: the copy gives the same defaults and counter values,
    // and still refuses a duplicate of the unique index.
    const std::string more = "INSERT INTO [D t] (Code) VALUES (50)";
    const std::string duplicate = "INSERT INTO [D t] (Code) VALUES (10)";
    for (const std::string& source : {files.Filled(), ModesDossier(), DefinitionsDossier()}) {
        SCOPED_TRACE(source);
        ToolRun sql = Fvd({"dump", "--sql", source});
        ASSERT_EQ(sql.status, 0) << sql.err;
        const std::string copy = (files.dir / "roundtrip.fvd").string();
        std::filesystem::remove(copy);
        ASSERT_EQ(Fvd({"create", copy}).status, 0);
        ToolRun load = FvdWithInput({"sql", copy}, sql.out);
        ASSERT_EQ(load.status, 0) << load.err;
        EXPECT_EQ(Fvd({"dump", copy}).out, Fvd({"dump", source}).out);
        EXPECT_EQ(Fvd({"dump", "--sql", copy}).out, sql.out);
        EXPECT_EQ(Fvd({"check", copy}).status, 0);
        if (source.find("definitions") == std::string::npos) continue;
        for (const std::string& path : {source, copy}) {
            EXPECT_EQ(Fvd({"sql", path, more}).status, 0) << path;
            EXPECT_EQ(Fvd({"sql", path, duplicate}).status, 2) << path;
        }
        EXPECT_EQ(Fvd({"tables", copy}).out, Fvd({"tables", source}).out);
        // (A row may take the place a deleted one left, so the rows are compared in key order.)
        const char* const byKey = "SELECT * FROM [D t] ORDER BY Id";
        const std::string rows = Fvd({"sql", copy, byKey}).out;
        EXPECT_EQ(rows, Fvd({"sql", source, byKey}).out);
        EXPECT_NE(rows.find("{\"Id\":5,\"Code\":50,\"Lib\":\"l'été\",\"N\":-7,\"J\":\"2024-02-29\","
                            "\"T\":\"2024-02-29T13:45:30\",\"Mt\":-1.25,\"B\":true}"),
                  std::string::npos)
            << rows;
    }
}
