// fvd sql beyond one statement: a dossier flagged for repair refuses every text that holds a
// writing statement, wherever it stands; several statements print each result in order;
// result columns are named by their expression; numbers print as people read them; a text
// the dossier cannot hold as written is warned, with its own exit status; a select printed as
// it reads gives the rows a whole result gives.
#include <gtest/gtest.h>

#include "engine/storage/file/DBHeader.h"
#include "tools/tests/ToolFixture.h"

using namespace fvd;
using namespace fvd::test;

namespace {

void SetFlag(const std::string& path, uint8_t state) {
    auto bytes = ReadFileBytes(path);
    bytes[size_t(TFVDDBHeader::kWriteChangesStateOffset)] = state;
    WriteFileBytes(path, bytes);
}

// A template copy with a table of numbers: Id, Mt (float), Lib.
std::string NumbersDossier(const std::string& name) {
    const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Template(), name);
    const ToolRun r = Fvd({"sql", path,
                           "CREATE TABLE N (Id INTEGER NOT NULL, Mt FLOAT, Lib VARCHAR(10), PRIMARY KEY (Id));"
                           "INSERT INTO N (Id, Mt) VALUES (1, 2850), (2, 0.1), (3, 33791259.3292), (4, 1e20),"
                           " (5, 0.30000000000000004), (6, -0.00001), (7, 1234567.891)"});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

}  // namespace

TEST(SqlStatements, AFlaggedDossierRefusesEveryTextThatWritesWhereverTheStatementStands) {
    const std::string flagged = ToolFiles::Get().Copy(ToolFiles::Get().Filled(), "flagged_kinds.fvd");
    // The dossier holds an index and a second table to drop.
    ASSERT_EQ(Fvd({"sql", flagged, "CREATE INDEX I_Ville ON Tiers (Ville); CREATE TABLE Vide (Id INTEGER)"}).status, 0);
    SetFlag(flagged, kWriteChangesWriting);
    const auto before = ReadFileBytes(flagged);
    const char* const writes[] = {
        "INSERT INTO Devise (Code, Lib) VALUES ('USD', 'Dollar')",
        "UPDATE Tiers SET Lib = 'x' WHERE Code = 1",
        "DELETE FROM Tiers",
        "SELECT Code + 900000 AS Code, Lib INTO Tiers FROM Tiers",
        "CREATE TABLE Autre (Id INTEGER)",
        "CREATE INDEX I_Abrev ON Tiers (Abrev)",
        "DROP TABLE Vide",
        "DROP INDEX Tiers.I_Ville",
        "ALTER TABLE Tiers ADD Extra VARCHAR(10)",
        "TRUNCATE TABLE Tiers",
        "RENAME TABLE Vide TO Vide2",
    };
    for (const char* statement : writes) {
        // Alone, after a reading statement, and before one.
        for (const std::string& text : {std::string(statement), "SELECT Code FROM Tiers WHERE Code=1; " + std::string(statement),
                                       std::string(statement) + ";\nSELECT COUNT(*) FROM Tiers"}) {
            ToolRun r = Fvd({"sql", flagged, text});
            EXPECT_EQ(r.status, 2) << text;
            EXPECT_NE(r.err.find("refusée"), std::string::npos) << text << "\n" << r.err;
            EXPECT_TRUE(r.out.empty()) << text << ": nothing runs, not even the reading part\n" << r.out;
            EXPECT_TRUE(ReadFileBytes(flagged) == before) << text;
        }
    }
    // Statements given as separate operands are one text.
    ToolRun operands = Fvd({"sql", flagged, "SELECT COUNT(*) FROM Tiers", "DELETE FROM Tiers"});
    EXPECT_EQ(operands.status, 2);
    EXPECT_TRUE(operands.out.empty()) << operands.out;
    EXPECT_TRUE(ReadFileBytes(flagged) == before);
    // Reading texts still run, with the warning.
    ToolRun read = Fvd({"sql", flagged, "SELECT COUNT(*) AS N FROM Tiers; (SELECT Code FROM Devise)"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "{\"N\":400}\n{\"Code\":\"EUR\"}\n");
    EXPECT_NE(read.err.find("Attention"), std::string::npos);
    EXPECT_TRUE(ReadFileBytes(flagged) == before);
}

TEST(SqlStatements, EachStatementPrintsItsResultInOrder) {
    const std::string path = ToolFiles::Get().Copy(ToolFiles::Get().Template(), "several.fvd");
    ToolRun r = Fvd({"sql", path,
                     "SELECT Code FROM Devise; INSERT INTO Devise (Code, Lib) VALUES ('USD', 'Dollar');"
                     "SELECT COUNT(*) AS N FROM Devise; DELETE FROM Devise WHERE Code = 'USD'"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"Code\":\"EUR\"}\n1 row(s) affected\n{\"N\":2}\n1 row(s) affected\n");
    // Statements given as separate operands run the same way.
    ToolRun operands = Fvd({"sql", path, "SELECT COUNT(*) AS N FROM Devise", "SELECT Code FROM Devise"});
    EXPECT_EQ(operands.out, "{\"N\":1}\n{\"Code\":\"EUR\"}\n");
}

TEST(SqlStatements, UnnamedColumnsAreNamedByTheirTextAndNumbersReadAsWritten) {
    const std::string path = NumbersDossier("numbers.fvd");
    struct Case {
        const char* statement;
        const char* out;
    };
    const Case cases[] = {
        // Stored values: the shortest text that reads back the same double, no exponent for
        // ordinary magnitudes.
        {"SELECT Id, Mt FROM N ORDER BY Id",
         "{\"Id\":1,\"Mt\":2850}\n{\"Id\":2,\"Mt\":0.1}\n{\"Id\":3,\"Mt\":33791259.3292}\n{\"Id\":4,\"Mt\":1e+20}\n"
         "{\"Id\":5,\"Mt\":0.30000000000000004}\n{\"Id\":6,\"Mt\":-0.00001}\n{\"Id\":7,\"Mt\":1234567.891}\n"},
        // Computed values: 15 significant digits at most; names from the expression's text.
        {"SELECT COUNT(*), SUM(Mt) FROM N WHERE Id IN (2, 5)", "{\"COUNT(*)\":2,\"SUM(Mt)\":0.4}\n"},
        {"SELECT Mt * 3 AS Triple, Mt+1 FROM N WHERE Id = 2", "{\"Triple\":0.3,\"Mt + 1\":1.1}\n"},
        {"SELECT SUM(Mt) AS S FROM N WHERE Id IN (1, 3, 7)", "{\"S\":35028677.2202}\n"},
    };
    for (const auto& c : cases) {
        ToolRun r = Fvd({"sql", path, c.statement});
        EXPECT_EQ(r.status, 0) << c.statement << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.statement;
    }
    // The dump reads stored fields the same way.
    ToolRun dump = Fvd({"dump", path, "N"});
    EXPECT_NE(dump.out.find("\"Mt\":2850,"), std::string::npos) << dump.out;
}

TEST(SqlStatements, ATextTheDossierCannotHoldAsWrittenIsWarnedWithItsOwnStatus) {
    const std::string path = NumbersDossier("texts.fvd");
    struct Case {
        const char* statement;
        int status;
        std::vector<const char*> said;  // pieces of standard error, empty for nothing said
        const char* stored;             // Lib of row 1 afterwards
    };
    const Case cases[] = {
        {"UPDATE N SET Lib = 'Łódź' WHERE Id = 1", 3, {"N.Lib", "« Łódź »", "« ?ód? »", "Windows-1252"}, "?ód?"},
        {"INSERT INTO N (Id, Lib) VALUES (10, 'Złoty')", 3, {"N.Lib", "« Złoty »", "« Z?oty »"}, "?ód?"},
        {"SELECT Id FROM N WHERE Lib = 'Łódź'", 3, {"le texte « Łódź »", "« ?ód? »"}, "?ód?"},
        // The engine refuses a text longer than its field: the message names it.
        {"UPDATE N SET Mt = 2, Lib = 'Montpellier-sur-mer' WHERE Id = 1", 2,
         {"trop long pour N.Lib", "« Montpellier-sur-mer »"}, "?ód?"},
        // ... and one computed too long for it: the cause in French, the row unchanged.
        {"UPDATE N SET Lib = Lib + Lib + Lib WHERE Id = 1", 2,
         {"valeur trop longue pour son champ"}, "?ód?"},
        {"UPDATE N SET Lib = 'Gérard' WHERE Id = 1", 0, {}, "Gérard"},
    };
    for (const auto& c : cases) {
        ToolRun r = Fvd({"sql", path, c.statement});
        EXPECT_EQ(r.status, c.status) << c.statement << "\n" << r.err;
        for (const char* piece : c.said) EXPECT_NE(r.err.find(piece), std::string::npos) << piece << "\n" << r.err;
        if (c.said.empty()) {
            EXPECT_EQ(r.err, "") << c.statement;
        }
        EXPECT_EQ(Fvd({"sql", path, "SELECT Lib FROM N WHERE Id = 1"}).out, std::string("{\"Lib\":\"") + c.stored + "\"}\n")
            << c.statement;
    }
}

TEST(SqlStatements, ASelectOfOneTablePrintsAsItReadsTheSameRowsAsAWholeResult) {
    const std::string path = NumbersDossier("streamed.fvd");
    // Printed as read (one table, no order) and through a whole result (ORDER BY): the same
    // rows, with WHERE, expressions and row numbers.
    const std::string select = "SELECT Id, Mt * 2 AS D, ROWNUM() AS R, UPPER(Lib) FROM N WHERE Id > 2 AND Id <> 5";
    for (const char* mode : {"--json", "--csv", "--tsv", "--table"}) {
        SCOPED_TRACE(mode);
        const ToolRun read = Fvd({"sql", mode, path, select});
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, Fvd({"sql", mode, path, select + " ORDER BY Id"}).out);
        EXPECT_NE(read.out.find("67582518.6584"), std::string::npos) << read.out;
    }
    // A text that reads a table, then changes it, then reads it again; a table copied into
    // itself (its reading is whole before the first row goes in).
    const ToolRun text = Fvd({"sql", "--csv", "--no-header", path,
                              "SELECT Id FROM N WHERE Id < 3; DELETE FROM N WHERE Id = 1; SELECT COUNT(*) FROM N;"
                              "INSERT INTO N (Id, Mt) SELECT Id + 100, Mt FROM N; SELECT COUNT(*) FROM N"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "1\r\n2\r\n6\r\n12\r\n");
    EXPECT_EQ(Fvd({"check", path}).status, 0);
}
