// The run builds its temporary dossier in the engine's private mode (write-back cache, one
// sync); the dossier must be the very one a commit-per-post run makes: same tables, rows in
// the same physical order, indexes, page counts and free-space maps, and the same answers
// from the file check and the balance check. A generated household, small enough for CI.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/cli/tests/Mny2fvdRun.h"

namespace fvd::test {
namespace {

namespace fs = std::filesystem;
const std::string kBin = FVD_BIN_DIR;

std::string Execute(const std::string& commandLine, int& status) {
    const std::string outFile = CheminTemporaire("equiv-out.txt");
    const int raw = std::system((commandLine + " > '" + outFile + "' 2>&1").c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::stringstream s;
    s << std::ifstream(outFile).rdbuf();
    fs::remove(outFile);
    return s.str();
}

std::string Contenu(const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

// What fvd says of the dossier: every table's shape and rows in file order, then the check.
// What records when the run happened (creation and change times) and the dossier's random
// identifier differ from run to run by design.
std::string Description(const std::string& dossier) {
    int status = 0;
    std::string tables = Execute("'" + kBin + "/fvd' tables '" + dossier + "'", status);
    EXPECT_EQ(status, 0) << tables;
    std::string d = tables;
    std::istringstream lines(tables);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == ' ' || line.find(" (") == std::string::npos) continue;
        const std::string name = line.substr(0, line.find(" ("));
        if (name.find(' ') != std::string::npos || name.find(':') != std::string::npos) continue;
        d += "== " + name + "\n" + Execute("'" + kBin + "/fvd' dump '" + dossier + "' '" + name + "'", status);
    }
    d += Execute("'" + kBin + "/fvd' check '" + dossier + "'", status);
    EXPECT_EQ(status, 0) << d;
    return std::regex_replace(d, std::regex("\"(DtCreat|Dtcreat|Dtmodif|ID)\":[^,}]*"), "\"$1\":-");
}

// The header's page counters and the first free-space maps (PFS page 0, EAM page 1) without
// their page headers, whose write counters start at random values.
std::string EtatEspaceLibre(const std::string& dossier) {
    const std::string bytes = Contenu(dossier);
    constexpr size_t kFirstPage = 380, kPage = 4096, kPageHeader = 40;
    EXPECT_GE(bytes.size(), kFirstPage + 2 * kPage);
    if (bytes.size() < kFirstPage + 2 * kPage) return {};
    return bytes.substr(30, 8) + bytes.substr(kFirstPage + kPageHeader, kPage - kPageHeader) +
           bytes.substr(kFirstPage + kPage + kPageHeader, kPage - kPageHeader) + std::to_string(bytes.size());
}

TEST(PrivateBuild, TheDossierOfAPrivateBuildIsTheOneCommitPerPostMakes) {
    Repertoire dir;
    int status = 0;
    const std::string gen = Execute("'" + kBin + "/mnygen' --seed 7 --transactions 3000 '" + (dir / "m.mny") + "'", status);
    ASSERT_EQ(status, 0) << gen;

    std::string description[2], espace[2], controle[2];
    for (int prive = 0; prive < 2; ++prive) {
        const std::string dossier = dir / (prive ? "prive.fvd" : "poste.fvd");
        std::istringstream in;
        std::ostringstream out, err;
        TdmBase dm;
        dm.bConstructionPriveePermise = prive == 1;
        const int s = LanceMny2fvd(dm, {"--mny", dir / "m.mny", "--out", dossier, "--yes"}, in, out, err);
        ASSERT_LE(s, 1) << out.str() << err.str();
        description[prive] = Description(dossier);
        espace[prive] = EtatEspaceLibre(dossier);
        controle[prive] = Contenu(dossier.substr(0, dossier.size() - 4) + "_controle.csv");
    }
    EXPECT_GT(description[0].size(), 100000u);  // thousands of rows compared, not an empty dossier
    EXPECT_TRUE(description[0] == description[1]) << "fvd tables/dump/check differ between the two modes";
    EXPECT_TRUE(espace[0] == espace[1]) << "page counters or free-space maps differ";
    EXPECT_FALSE(controle[0].empty());
    EXPECT_EQ(controle[0], controle[1]);
}

}  // namespace
}  // namespace fvd::test
