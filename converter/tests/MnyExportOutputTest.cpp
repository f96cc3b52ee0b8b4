// What mnyexport writes and where: never over its Money file (whatever path names it), nor over
// a file that is no export or no log of its own; its log beside the export or where --log says;
// lost standard output an error; the GNU forms of its options.
#include "MnyExportRun.h"
#include "MnyFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace fvd;
using namespace fvd::test;

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

// Sorted so that two snapshots of the same tree compare equal whatever order the directory is
// walked in; comparing them shows that no file was created or removed.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::recursive_directory_iterator(dir)) v.push_back(e.path().string());
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

// The Money file is reached by its own name, through "./", through a symlink and through a hard
// link (in both roles, and as the --log target). An existing file that is not an export and a log
// target that is not a log are also tried. Each case must fail with status 2 and its cause, and
// leave the directory unchanged.
TEST(MnyExportOutput, OutputsThatAreTheMoneyFileOrNotItsOwnAreRefusedUntouched) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    TempDir dir;
    const std::string money = dir / "comptes.mny";
    fs::copy_file(FixturePath("money2002.mny"), money);
    // These give the same file other path strings, so comparing path strings alone would not catch
    // them.
    fs::create_symlink(money, dir / "lien.mny");
    fs::create_hard_link(money, dir / "dur.mny");
    std::ofstream(dir / "lettre.db") << "une lettre";
    std::ofstream(dir / "notes.txt") << "mes notes";
    struct Case {
        std::vector<std::string> args;
        const char* cause;
    };
    const Case cases[] = {
        {{"comptes.mny", "comptes.mny"}, "serait le fichier Money"},
        {{"comptes.mny", "./comptes.mny"}, "serait le fichier Money"},
        {{"comptes.mny", "lien.mny"}, "serait le fichier Money"},
        {{"lien.mny", "dur.mny"}, "serait le fichier Money"},
        {{"comptes.mny", "e.db", "--log=dur.mny"}, "serait le fichier Money"},
        {{"comptes.mny", "lettre.db"}, "n'est pas une exportation"},
        {{"comptes.mny", "e.db", "--log", "notes.txt"}, "n'est pas un journal"},
    };
    const std::string bytes = Read(money);
    // The snapshot is taken once, so every case is compared with the original tree, and a file
    // left behind by one case also fails every later case.
    const std::vector<std::string> before = Entries(dir.path());
    for (const Case& c : cases) {
        RunResult r = RunMnyExport(c.args, dir.path(), "\n");
        EXPECT_EQ(r.status, 2) << c.args[1] << ": " << r.err;
        EXPECT_EQ(r.err.rfind("mnyexport : ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
        EXPECT_EQ(Read(money), bytes) << c.args[1];
        EXPECT_EQ(Read(dir / "lettre.db"), "une lettre");
        EXPECT_EQ(Read(dir / "notes.txt"), "mes notes");
        EXPECT_EQ(Entries(dir.path()), before) << c.args[1] << ": nothing written";
    }
}

TEST(MnyExportOutput, TheLogGoesBesideTheExportOrWhereAsked) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    TempDir dir;
    fs::create_directories(dir / "sortie");
    std::ofstream(dir / "log.txt") << "un journal qui n'est pas le sien";
    // Beside the export by default; an earlier export and its log are replaced.
    for (int run = 0; run < 2; ++run) {
        RunResult r = RunMnyExport({FixturePath("money2002.mny"), "sortie/e.db"}, dir.path(), "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // rfind(x, 0) == 0 checks that the text starts with x.
        EXPECT_EQ(Read(dir / "sortie/e.db.log").rfind("> Adding tables", 0), 0u);
        EXPECT_EQ(Read(dir / "sortie/e.db").rfind("SQLite format 3", 0), 0u);
    }
    EXPECT_EQ(Read(dir / "log.txt"), "un journal qui n'est pas le sien");
    // Where --log says, in either form.
    for (const auto& option : {std::vector<std::string>{"--log", "ailleurs.txt"}, {"--log=ailleurs.txt"}}) {
        std::vector<std::string> args{FixturePath("money2002.mny"), "f.db"};
        args.insert(args.end(), option.begin(), option.end());
        RunResult r = RunMnyExport(args, dir.path(), "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(Read(dir / "ailleurs.txt").find("< DONE"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "f.db.log"));
    }
}

TEST(MnyExportOutput, LostStandardOutputIsAnErrorAndGnuFormsHold) {
    SKIP_WITHOUT_MONEY_FIXTURES();
    TempDir dir;
    for (const auto& args : {std::vector<std::string>{"--tables", FixturePath("money2002.mny")}, {"--help"}}) {
        // Every write to /dev/full fails, so both --tables and --help must report the lost output
        // and exit nonzero.
        RunResult r = RunMnyExport(args, dir.path(), "\n", "/dev/full");
        EXPECT_NE(r.status, 0) << args[0];
        EXPECT_NE(r.err.find("mnyexport : écriture impossible sur la sortie standard"), std::string::npos) << r.err;
    }
    RunResult help = RunMnyExport({"--help"}, dir.path(), "");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--password-stdin"), std::string::npos);
    EXPECT_EQ(help.err, "");
    RunResult version = RunMnyExport({"--version"}, dir.path(), "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("mnyexport (Fintrove) ", 0), 0u);
    // "--" ends the options: a Money file whose name starts with a dash.
    fs::copy_file(FixturePath("money2002.mny"), dir / "-comptes.mny");
    // "--" ends the options, so "-comptes.mny" is taken as the file and not as an option.
    RunResult dash = RunMnyExport({"--check", "--password-stdin", "--", "-comptes.mny"}, dir.path(), "\n");
    EXPECT_EQ(dash.status, 0) << dash.err;
    // The reader's own English text only under --verbose.
    const std::string pwd = FixturePath("money2004-pwd.mny");
    // The wrong password "faux" gives status 4 either way; the reader's English message, which
    // contains "password", appears only with --verbose, and --quiet prints nothing at all.
    RunResult plain = RunMnyExport({"--check", pwd}, dir.path(), "faux\n");
    RunResult verbose = RunMnyExport({"--check", "--verbose", pwd}, dir.path(), "faux\n");
    EXPECT_EQ(plain.status, 4);
    EXPECT_EQ(verbose.status, 4);
    EXPECT_EQ(plain.err.find("password"), std::string::npos) << plain.err;
    EXPECT_NE(verbose.err.find("password"), std::string::npos) << verbose.err;
    EXPECT_EQ(RunMnyExport({"--check", "--quiet", pwd}, dir.path(), "faux\n").err, "");
}
