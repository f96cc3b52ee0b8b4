// fvd's command line: create-template and create never replace a file unless told to, lost
// output is a failure, --help and --version answer on standard output, options follow the
// GNU forms, and messages give the French cause first (the native code under --verbose).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tools/tests/ToolFixture.h"

using namespace fvd::test;

TEST(CommandLine, AnExistingFileIsReplacedOnlyWhenForced) {
    const auto& files = ToolFiles::Get();
    const std::string victim = files.Copy(files.Filled(), "victim.fvd");
    const auto before = ReadFileBytes(victim);
    // Both creating commands must refuse with status 2 and the French message, and leave the file
    // byte for byte.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"create-template", victim}, {"create", victim}}) {
        ToolRun r = Fvd(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("existe déjà"), std::string::npos) << r.err;
        EXPECT_TRUE(ReadFileBytes(victim) == before) << args[0] << " changed an existing dossier";
    }
    // Only --force replaces the file, and the new template has an empty Tiers table.
    ToolRun forced = Fvd({"create-template", "--force", victim});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(Fvd({"sql", victim, "SELECT COUNT(*) AS N FROM Tiers"}).out, "{\"N\":0}\n");

    const std::string fresh = (files.dir / "fresh.fvd").string();
    ASSERT_EQ(Fvd({"create", fresh}).status, 0);
    // create writes a dossier with no tables, so tables prints nothing and check passes.
    EXPECT_EQ(Fvd({"tables", fresh}).out, "");
    EXPECT_EQ(Fvd({"check", fresh}).status, 0);
}

TEST(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
    // Every write to /dev/full fails with no space left, so each command's output is lost and must
    // turn into status 2.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string fvd = std::string(FVD_BIN_DIR) + "/fvd";
    const std::string dossier = ToolFiles::Get().Filled();
    const std::string errFile = (ToolFiles::Get().dir / "full.err").string();
    for (const std::string& command : {"dump '" + dossier + "' Tiers", "sql '" + dossier + "' 'SELECT Code FROM Devise'",
                                      "sql --csv '" + dossier + "' 'SELECT * FROM Tiers'", "tables '" + dossier + "'",
                                      "check '" + dossier + "'", "dump --sql '" + dossier + "'", std::string("--help")}) {
        // Runs the built binary through the shell so that its standard output really is /dev/full;
        // quoting keeps paths with spaces whole.
        const int status = std::system(("'" + fvd + "' " + command + " > /dev/full 2> '" + errFile + "'").c_str());
        // WIFEXITED keeps a crash from being read as an exit code.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << command << ": " << status;
        const auto bytes = ReadFileBytes(errFile);
        const std::string err(bytes.begin(), bytes.end());
        // The message reaches standard error, which goes to a normal file, and names the full
        // disk.
        EXPECT_NE(err.find("fvd: sortie impossible à écrire : disque plein"), std::string::npos) << command << "\n" << err;
    }
}

TEST(CommandLine, FollowsTheGnuConventions) {
    const std::string tmpl = ToolFiles::Get().Template();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // a piece of standard output ("" for none)
        const char* err;  // a piece of standard error ("" for none)
    };
    // Each case gives the expected status and a piece of each stream; "" demands that the stream
    // stays empty.
    const Case cases[] = {
        {{"--help"}, 0, "Usage : fvd COMMANDE", ""},
        {{"sql", "--help"}, 0, "Usage : fvd sql", ""},
        {{"--help", "dump"}, 0, "Usage : fvd dump", ""},
        {{"--version"}, 0, "fvd (Fintrove) ", ""},
        {{"sql", "--mode=csv", tmpl, "SELECT Code FROM Devise"}, 0, "Code\r\nEUR\r\n", ""},
        {{"sql", "--csv", "--no-header", "--", tmpl, "SELECT Code FROM Devise"}, 0, "EUR\r\n", ""},
        {{"sql", "--mode=xml", tmpl, "SELECT 1"}, 2, "", "fvd: mode de sortie inconnu « xml »"},
        {{"sql", "--bogus", tmpl, "SELECT 1"}, 2, "", "fvd: option inconnue « --bogus »\nEssayez « fvd --help »."},
        {{"--version=2"}, 2, "", "ne prend pas de valeur"},
        {{}, 2, "", "fvd: commande manquante"},
        {{"frobnicate", tmpl}, 2, "", "fvd: commande inconnue « frobnicate »"},
        {{"check"}, 2, "", "Usage : fvd check"},
        // The French cause first; the engine's native code only under --verbose.
        {{"sql", tmpl, "SELEC * FROM Devise"}, 2, "", ": demande refusée : "},
        {{"sql", "--verbose", tmpl, "SELEC * FROM Devise"}, 2, "", "Native error: 30153"},
        {{"tables", "/nonexistent/x.fvd"}, 2, "", "fvd: /nonexistent/x.fvd : "},
    };
    for (const auto& c : cases) {
        ToolRun r = Fvd(c.args);
        // A short label of the first two arguments for failure messages; "(none)" when no argument
        // is given.
        const std::string line = c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        // An empty expected piece means the stream must be empty, not merely unchecked.
        EXPECT_TRUE(*c.out ? r.out.find(c.out) != std::string::npos : r.out.empty()) << line << "\n" << r.out;
        EXPECT_TRUE(*c.err ? r.err.find(c.err) != std::string::npos : r.err.empty()) << line << "\n" << r.err;
    }
    // Without --verbose, the engine's native code must not appear anywhere on standard error.
    EXPECT_EQ(Fvd({"sql", tmpl, "SELEC * FROM Devise"}).err.find("Native error"), std::string::npos);
}
