// fvd sql over dossier files: the statements the dossier preparation runs, results as JSON
// lines, refused statements (duplicate key, parse error) leaving the file as it was, and
// wide changes (memos deleted, an indexed field updated) after which check finds nothing.
#include <gtest/gtest.h>

#include "tools/tests/ToolFixture.h"

using namespace fvd::test;

// The cases run in order on one copy of the template, and each expects the state the earlier ones
// left. The first DELETE affects 0 rows and the last affects 1 because of the USD row inserted
// between them. The SELECT shows Type as null for the row inserted with ''.
TEST(Sql, RunsTheDossierPreparationStatements) {
    const auto& files = ToolFiles::Get();
    const std::string path = files.Copy(files.Template(), "sql.fvd");
    struct Case {
        const char* statement;
        const char* out;
    };
    const Case cases[] = {
        {"DELETE FROM Devise WHERE Code <> 'EUR'", "0 row(s) affected\n"},
        {"UPDATE Param SET Vn1 = 0 WHERE Code = 'AFF_CONTREVALEUR'", "1 row(s) affected\n"},
        {"INSERT INTO Param (Code, Type, Lib, Vn1) VALUES ('DER_CODE_ECRI', '', 'Dernier code écriture utilisé', 42)",
         "1 row(s) affected\n"},
        {"INSERT INTO Devise (Code, Lib) VALUES ('USD', 'Dollar US')", "1 row(s) affected\n"},
        {"SELECT Code, Type, Lib, Vn1 FROM Param ORDER BY Code",
         "{\"Code\":\"AFF_CONTREVALEUR\",\"Type\":null,\"Lib\":\"Affichage de la contre-valeur\",\"Vn1\":0}\n"
         "{\"Code\":\"DER_CODE_ECRI\",\"Type\":null,\"Lib\":\"Dernier code écriture utilisé\",\"Vn1\":42}\n"
         "{\"Code\":\"DER_CODE_RUB\",\"Type\":null,\"Lib\":\"Dernier code rubrique utilisé\",\"Vn1\":0}\n"},
        {"DELETE FROM Devise WHERE Code <> 'EUR'", "1 row(s) affected\n"},
        {"SELECT COUNT(*) AS N FROM Devise", "{\"N\":1}\n"},
    };
    // Each statement runs in its own fvd process, so each case also reopens the file that the
    // previous case wrote.
    for (const auto& c : cases) {
        ToolRun r = Fvd({"sql", path, c.statement});
        EXPECT_EQ(r.status, 0) << c.statement << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.statement;
    }
    // The check runs once, after all the cases, and expects status 0.
    ToolRun check = Fvd({"check", path});
    EXPECT_EQ(check.status, 0) << check.out;
}

// Each case must end with status 2, a standard error that contains the piece, and a file that is
// byte for byte the one read before. The three cases are a duplicate key on Devise, a parse error
// and an unknown table.
TEST(Sql, ARefusedStatementLeavesTheFileAsItWas) {
    const auto& files = ToolFiles::Get();
    const std::string path = files.Copy(files.Template(), "refused.fvd");
    const auto before = ReadFileBytes(path);
    struct Case {
        const char* statement;
        const char* err;
    };
    const Case cases[] = {
        {"INSERT INTO Devise (Code, Lib) VALUES ('EUR', 'encore')", "idxPrimaryKey"},
        {"SELEC * FROM Devise", "demande refusée : SQL token expected, but 'SELEC' found"},
        {"SELECT * FROM Nulle", "Nulle"},
    };
    for (const auto& c : cases) {
        ToolRun r = Fvd({"sql", path, c.statement});
        EXPECT_EQ(r.status, 2) << c.statement;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_TRUE(ReadFileBytes(path) == before) << c.statement;
    }
}

// On the filled dossier, Code > 200 and Code <= 150 are disjoint, so the 200 updated rows all
// survive the delete. The count of 'Autre' rows stays 200.
TEST(Sql, WideChangesKeepEveryStructureConsistent) {
    const auto& files = ToolFiles::Get();
    const std::string path = files.Copy(files.Filled(), "wide.fvd");
    ToolRun update = Fvd({"sql", path, "UPDATE Tiers SET Lib = 'Autre', Abrev = 'A' WHERE Code > 200"});
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_EQ(update.out, "200 row(s) affected\n");
    ToolRun remove = Fvd({"sql", path, "DELETE FROM Tiers WHERE Code <= 150"});
    ASSERT_EQ(remove.status, 0) << remove.err;
    EXPECT_EQ(remove.out, "150 row(s) affected\n");
    ToolRun count = Fvd({"sql", path, "SELECT COUNT(*) AS N FROM Tiers WHERE Lib = 'Autre'"});
    EXPECT_EQ(count.out, "{\"N\":200}\n");
    ToolRun check = Fvd({"check", path});
    EXPECT_EQ(check.status, 0) << check.out;
    // rfind with position 0 only matches at the start, so this tests that the check output begins
    // with the summary.
    EXPECT_EQ(check.out.rfind("ok: 20 tables, 256 rows", 0), 0u) << check.out;
}
