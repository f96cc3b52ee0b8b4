// mny2fvd killed with SIGKILL at random moments, with and without a dossier at the destination:
// the destination then holds nothing, the earlier dossier byte for byte or the complete new
// one, and nothing of the run stays in the temporary folder or beside the dossier. Also: two
// runs on one dossier, a dossier held by another program, a publication that fails, the dossier
// refused to fvd while a run replaces it, a kill of the run's whole process group, and a full
// disk met by the export or by the template copy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "data/ExportScript.h"
#include "data/TdmBase.h"
#include "data/tests/DossierComplet.h"
#include "data/tests/ExportFixture.h"

extern char** environ;

namespace fvd {
namespace {

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;

const std::string kBin = FVD_BIN_DIR;

// A scratch folder with the destination folder out/ and the run's private TMPDIR tmp/.
struct Banc {
    std::string sDir = test::CheminTemporaire("crash");
    std::string sOut = sDir + "/out", sTmp = sDir + "/tmp";
    Banc() {
        fs::create_directories(sOut);
        fs::create_directories(sTmp);
    }
    ~Banc() { fs::remove_all(sDir); }
    std::string Dossier() const { return sOut + "/Demo.fvd"; }
    std::string Erreurs() const { return sDir + "/stderr.txt"; }
    // The runs' registry of what they must not leave (XDG_CACHE_HOME of the runs).
    std::string Registre() const { return sDir + "/cache/mny2fvd/runs"; }
    // Entries left in tmp/, hidden entries left in out/ and entries left in the registry.
    std::vector<std::string> Restes() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(sTmp)) v.push_back(e.path().string());
        for (const auto& e : fs::directory_iterator(sOut))
            if (e.path().filename().string()[0] == '.') v.push_back(e.path().string());
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Registre(), ec)) v.push_back(e.path().string());
        return v;
    }
};

// mny2fvd with TMPDIR set to the bench's, standard input from stdinText, stderr to a file;
// in a process group of its own when asked, as a terminal's foreground job is; with a file
// size limit when asked, so that writes beyond it fail as on a full disk.
pid_t Demarre(const Banc& b, const std::vector<std::string>& args, const std::string& stdinText = "",
              bool groupe = false, rlim_t limiteFichier = 0) {
    const std::string entree = b.sDir + "/stdin.txt";
    std::ofstream(entree) << stdinText;
    std::vector<std::string> argv{kBin + "/mny2fvd"}, env;
    argv.insert(argv.end(), args.begin(), args.end());
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TMPDIR=", 0) != 0 && std::string(*e).rfind("XDG_CACHE_HOME=", 0) != 0)
            env.push_back(*e);
    env.push_back("TMPDIR=" + b.sTmp);
    env.push_back("XDG_CACHE_HOME=" + b.sDir + "/cache");
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    for (auto& s : env) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    const std::string erreurs = b.Erreurs();
    const pid_t pid = fork();
    if (pid == 0) {
        if (groupe) setpgid(0, 0);
        if (limiteFichier > 0) {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limite {limiteFichier, limiteFichier};
            setrlimit(RLIMIT_FSIZE, &limite);
        }
        const int in = open(entree.c_str(), O_RDONLY);
        const int err = open(erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nul = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(nul, 1);
        dup2(err, 2);
        execve(a[0], a.data(), e.data());
        _exit(127);
    }
    if (groupe) setpgid(pid, pid);
    return pid;
}

int Attend(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

template <typename F>
bool AttendQue(F condition, int ms = 3000) {
    const auto fin = Horloge::now() + std::chrono::milliseconds(ms);
    while (Horloge::now() < fin) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

bool Complet(const std::string& dossier) {
    const std::string cmd = "'" + kBin + "/fvd' check '" + dossier + "' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    return test::ALaLigneDossier(dossier);
}

// Finished: the run had ended before the kill came. Export: the kill came while the converter
// was working (counted apart, on top of the outcome).
enum class Issue { Rien, Ancien, Nouveau, Abime, Fini, Export };

Issue Constate(const std::string& dossier, const std::string& ancien) {
    if (!fs::exists(dossier)) return Issue::Rien;
    if (!ancien.empty() && test::LitFichier(dossier) == ancien) return Issue::Ancien;
    return Complet(dossier) ? Issue::Nouveau : Issue::Abime;
}

// A converter of this build still running in the bench's temporary folder (other tests may
// run theirs at the same time, elsewhere).
bool ConvertisseurVivant(const Banc& b) {
    std::error_code ec;
    for (const auto& p : fs::directory_iterator("/proc", ec)) {
        std::error_code e2;
        if (fs::read_symlink(p.path() / "exe", e2).string() != kBin + "/mnyexport") continue;
        if (fs::read_symlink(p.path() / "cwd", e2).string().rfind(b.sTmp + "/", 0) != 0) continue;
        std::ifstream stat(p.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z') return true;
    }
    return false;
}

// One killed run per random moment: returns the outcomes seen. With viseExport, every other
// kill waits for the converter to start and comes a random moment after (the export is short
// beside the rest of a run, and it is when the decrypted data is being written).
std::map<Issue, int> Campagne(Banc& b, const std::vector<std::string>& args, const std::string& stdinText,
                              const std::string& ancien, int nbTues, double dureeMs, std::mt19937& alea,
                              bool viseExport = false) {
    std::map<Issue, int> issues;
    std::uniform_real_distribution<double> moment(0.0, dureeMs * 1.1);
    std::uniform_real_distribution<double> pendantExport(0.0, 20.0);
    for (int i = 0; i < nbTues; ++i) {
        if (ancien.empty()) fs::remove(b.Dossier());
        else std::ofstream(b.Dossier(), std::ios::binary | std::ios::trunc) << ancien;
        const bool export_ = viseExport && i % 2 == 1;
        const double ms = export_ ? pendantExport(alea) : moment(alea);
        const pid_t pid = Demarre(b, args, stdinText);
        if (export_) AttendQue([&] { return ConvertisseurVivant(b); }, 2000);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(ms * 1000)));
        if (ConvertisseurVivant(b)) ++issues[Issue::Export];
        kill(pid, SIGKILL);
        const bool tue = Attend(pid) == -SIGKILL;
        EXPECT_TRUE(AttendQue([&] { return b.Restes().empty(); }))
            << "left after a kill at " << ms << " ms: " << b.Restes()[0];
        EXPECT_TRUE(AttendQue([&] { return !ConvertisseurVivant(b); })) << "converter outlived its parent";
        const Issue issue = Constate(b.Dossier(), ancien);
        EXPECT_NE(issue, Issue::Abime) << "damaged dossier after a kill at " << ms << " ms";
        if (!ancien.empty()) {
            EXPECT_NE(issue, Issue::Rien) << "earlier dossier lost after a kill at " << ms << " ms";
        }
        ++issues[tue ? issue : Issue::Fini];
    }
    return issues;
}

std::string Resume(const std::map<Issue, int>& m) {
    auto n = [&](Issue i) { return m.count(i) ? m.at(i) : 0; };
    return "killed while running: nothing " + std::to_string(n(Issue::Rien)) + ", old " +
           std::to_string(n(Issue::Ancien)) + ", new " + std::to_string(n(Issue::Nouveau)) + ", damaged " +
           std::to_string(n(Issue::Abime)) + "; ended before the kill " + std::to_string(n(Issue::Fini)) +
           "; during the export " + std::to_string(n(Issue::Export));
}

// A full run's length (the shortest of three: the machine may be busy), which bounds the
// moments of the kills; leaves its dossier in place.
double DureeRun(const Banc& b, const std::vector<std::string>& args, const std::string& stdinText = "") {
    std::vector<double> durees;
    for (int i = 0; i < 3; ++i) {
        const auto debut = Horloge::now();
        const int statut = Attend(Demarre(b, args, stdinText));
        EXPECT_LE(statut, 1) << test::LitFichier(b.Erreurs());
        durees.push_back(std::chrono::duration<double, std::milli>(Horloge::now() - debut).count());
    }
    return *std::min_element(durees.begin(), durees.end());
}

struct Export {
    std::string sPath;
    explicit Export(const Banc& b) : sPath(b.sDir + "/demo.db") {
        const std::string demo = std::string(FVD_SOURCE_DIR) + "/data/demo/";
        ConstruitBaseExportee({demo + "schema.sql", demo + "demo.sql"}, sPath);
    }
};

TEST(Mny2fvdCrash, KilledRunsFromAnExportLoseNothingAndLeaveNothing) {
    Banc b;
    Export ex(b);
    const std::vector<std::string> args = {"--from-export", ex.sPath, "--out", b.Dossier(), "--yes"};
    const double duree = DureeRun(b, args);
    ASSERT_TRUE(Complet(b.Dossier()));
    const std::string ancien = test::LitFichier(b.Dossier());
    std::mt19937 alea(20261213);
    const auto sans = Campagne(b, args, "", "", 40, duree, alea);
    const auto avec = Campagne(b, args, "", ancien, 40, duree, alea);
    std::cout << "[ figures  ] full run " << static_cast<int>(duree) << " ms; 40 kills without a dossier: "
              << Resume(sans) << "; 40 kills over a dossier: " << Resume(avec) << "\n";
}

TEST(Mny2fvdCrash, KilledRunsFromAMoneyFileLeaveNoExportAndNoConverter) {
    const std::string mny = std::string(FVD_SHARED_DIR) + "/fixtures/money2002.mny";
    if (!fs::exists(mny)) GTEST_SKIP() << "Money sample files not found; test skipped";
    if (!fs::exists(kBin + "/mnyexport")) GTEST_SKIP() << "mnyexport not built beside the tests";
    Banc b;
    const std::vector<std::string> args = {"--mny", mny, "--password-stdin", "--out", b.Dossier(), "--yes"};
    const double duree = DureeRun(b, args, "\n");
    fs::remove(b.Dossier());
    std::mt19937 alea(13);
    const auto issues = Campagne(b, args, "\n", "", 30, duree, alea, true);
    std::cout << "[ figures  ] full run " << static_cast<int>(duree) << " ms; 30 kills: " << Resume(issues) << "\n";
}

TEST(Mny2fvdCrash, CtrlCDuringTheExportIsACancellation) {
    const std::string mny = std::string(FVD_SHARED_DIR) + "/fixtures/money2002.mny";
    if (!fs::exists(mny)) GTEST_SKIP() << "Money sample files not found; test skipped";
    if (!fs::exists(kBin + "/mnyexport")) GTEST_SKIP() << "mnyexport not built beside the tests";
    Banc b;
    const pid_t pid = Demarre(b, {"--mny", mny, "--password-stdin", "--out", b.Dossier()}, "\n", true);
    // Ctrl+C reaches the whole foreground group once the converter is working.
    ASSERT_TRUE(AttendQue([&] { return ConvertisseurVivant(b); }));
    kill(-pid, SIGINT);
    EXPECT_EQ(Attend(pid), 3) << test::LitFichier(b.Erreurs());
    const std::string erreurs = test::LitFichier(b.Erreurs());
    EXPECT_NE(erreurs.find("Confirmez-vous l'annulation du traitement ?"), std::string::npos) << erreurs;
    EXPECT_EQ(erreurs.find("irrécupérable"), std::string::npos) << erreurs;
    EXPECT_NE(test::LitFichier(b.sOut + "/Demo_log.txt").find("Traitement annul"), std::string::npos);
    EXPECT_FALSE(fs::exists(b.Dossier()));
    EXPECT_TRUE(AttendQue([&] { return !ConvertisseurVivant(b); }));
    EXPECT_TRUE(b.Restes().empty());
}

// The run's temporary dossier exists once it holds the lock.
bool DossierTemporaire(const Banc& b) {
    for (const auto& e : fs::directory_iterator(b.sOut)) {
        const std::string nom = e.path().filename().string();
        if (nom.rfind(".Demo.fvd.", 0) == 0 && nom.find(".log.") == std::string::npos && nom.size() > 4 &&
            nom.compare(nom.size() - 4, 4, ".tmp") == 0)
            return true;
    }
    return false;
}

TEST(Mny2fvdCrash, ASecondRunOnTheSameDossierIsRefusedAndTheFirstPublishes) {
    Banc b;
    Export ex(b);
    const std::vector<std::string> args = {"--from-export", ex.sPath, "--out", b.Dossier(), "--yes"};
    const pid_t premier = Demarre(b, args);
    ASSERT_TRUE(AttendQue([&] { return DossierTemporaire(b); }));
    // Held still while the second run tries, so that it cannot finish first on a fast machine.
    kill(premier, SIGSTOP);
    Banc autre;   // its own TMPDIR and stderr
    const pid_t second = Demarre(autre, args);
    EXPECT_EQ(Attend(second), 2);
    kill(premier, SIGCONT);
    EXPECT_NE(test::LitFichier(autre.Erreurs()).find("Le dossier " + b.Dossier() + " est utilisé par un autre programme"),
              std::string::npos)
        << test::LitFichier(autre.Erreurs());
    EXPECT_EQ(Attend(premier), 0) << test::LitFichier(b.Erreurs());
    EXPECT_TRUE(Complet(b.Dossier()));
    EXPECT_TRUE(b.Restes().empty());
    const std::string rapport = test::LitFichier(b.sOut + "/Demo_log.txt");
    // The report is in the Windows code page: the accent-free part of its last line.
    EXPECT_NE(rapport.find("Aucune transaction rejet"), std::string::npos) << "the refused run left the report alone";
}

TEST(Mny2fvdCrash, ADossierOpenElsewhereIsRefusedUntouched) {
    Banc b;
    Export ex(b);
    fs::copy_file(kBin + "/Fintrove9.fvm", b.Dossier());
    const std::string avant = test::LitFichier(b.Dossier());
    TdmBase dm;
    dm.OuvreBaseFVD(b.Dossier());
    const int statut = Attend(Demarre(b, {"--from-export", ex.sPath, "--out", b.Dossier(), "--yes"}));
    dm.FermeBaseFVD();
    EXPECT_EQ(statut, 2);
    EXPECT_NE(test::LitFichier(b.Erreurs()).find("est utilisé par un autre programme"), std::string::npos)
        << test::LitFichier(b.Erreurs());
    EXPECT_EQ(test::LitFichier(b.Dossier()), avant);
    EXPECT_TRUE(b.Restes().empty());
    EXPECT_FALSE(fs::exists(b.sOut + "/Demo_log.txt")) << "refused before the report";
}

TEST(Mny2fvdCrash, APublicationThatFailsLeavesTheDestinationAsItWas) {
    Banc b;
    Export ex(b);
    // A folder where the dossier should go: the final rename cannot replace it.
    fs::create_directories(b.Dossier());
    std::ofstream(b.Dossier() + "/garde.txt") << "à garder";
    const int statut = Attend(Demarre(b, {"--from-export", ex.sPath, "--out", b.Dossier(), "--yes"}));
    EXPECT_EQ(statut, 2);
    EXPECT_NE(test::LitFichier(b.Erreurs()).find("Le nouveau dossier n'a pas pu être mis en place."), std::string::npos)
        << test::LitFichier(b.Erreurs());
    EXPECT_EQ(test::LitFichier(b.Dossier() + "/garde.txt"), "à garder");
    EXPECT_TRUE(b.Restes().empty());
}

TEST(Mny2fvdCrash, TheDossierBeingReplacedIsRefusedToFvdUntilTheNewOneIsInPlace) {
    Banc b;
    Export ex(b);
    const std::vector<std::string> args = {"--from-export", ex.sPath, "--out", b.Dossier(), "--yes"};
    ASSERT_EQ(Attend(Demarre(b, args)), 0) << test::LitFichier(b.Erreurs());
    const std::string ancien = test::LitFichier(b.Dossier());
    const pid_t run = Demarre(b, args);
    ASSERT_TRUE(AttendQue([&] { return DossierTemporaire(b); }));
    kill(run, SIGSTOP);   // held in the middle of its work
    const std::string sortie = b.sDir + "/fvd.txt";
    const std::string cmd = "'" + kBin + "/fvd' sql '" + b.Dossier() +
                            "' \"UPDATE Param SET Vn1 = 7 WHERE Code = 'AFF_CONTREVALEUR'\" > '" + sortie + "' 2>&1";
    const int statut = std::system(cmd.c_str());
    kill(run, SIGCONT);
    EXPECT_EQ(WEXITSTATUS(statut), 2) << "a change the publication would then lose";
    EXPECT_NE(test::LitFichier(sortie).find("utilisé par un autre programme"), std::string::npos)
        << test::LitFichier(sortie);
    EXPECT_EQ(test::LitFichier(b.Dossier()), ancien);
    EXPECT_EQ(Attend(run), 0) << test::LitFichier(b.Erreurs());
    EXPECT_TRUE(Complet(b.Dossier()));
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "free again once the run has ended: " << test::LitFichier(sortie);
    EXPECT_TRUE(b.Restes().empty());
}

TEST(Mny2fvdCrash, AKillOfTheRunsWholeProcessGroupLeavesNothing) {
    const std::string mny = std::string(FVD_SHARED_DIR) + "/fixtures/money2002.mny";
    if (!fs::exists(mny)) GTEST_SKIP() << "Money sample files not found; test skipped";
    if (!fs::exists(kBin + "/mnyexport")) GTEST_SKIP() << "mnyexport not built beside the tests";
    Banc b;
    const std::vector<std::string> args = {"--mny", mny, "--password-stdin", "--out", b.Dossier(), "--yes"};
    std::mt19937 alea(24);
    std::uniform_int_distribution<int> moment(0, 30);
    int pendantExport = 0;
    for (int i = 0; i < 6; ++i) {
        // A group of its own, as a terminal's job: the kill reaches every process in it. Half
        // the kills come while the converter writes the export, half once the dossier is begun.
        const pid_t pid = Demarre(b, args, "\n", true);
        if (i % 2 == 0) {
            ASSERT_TRUE(AttendQue([&] { return ConvertisseurVivant(b); })) << test::LitFichier(b.Erreurs());
        } else {
            ASSERT_TRUE(AttendQue([&] { return DossierTemporaire(b); })) << test::LitFichier(b.Erreurs());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(alea)));
        if (ConvertisseurVivant(b)) ++pendantExport;
        kill(-pid, SIGKILL);
        EXPECT_EQ(Attend(pid), -SIGKILL);
        EXPECT_TRUE(AttendQue([&] { return b.Restes().empty(); })) << "left after a group kill: " << b.Restes()[0];
        EXPECT_FALSE(fs::exists(b.Dossier()));
    }
    std::cout << "[ figures  ] 6 group kills, " << pendantExport << " while the converter was writing the export\n";
}

TEST(Mny2fvdCrash, AFullDiskIsNamedInFrenchWhicheverStepMeetsIt) {
    const std::string mny = std::string(FVD_SHARED_DIR) + "/fixtures/money2002.mny";
    Banc b;
    Export ex(b);
    struct Cas {
        const char* quoi;
        std::vector<std::string> args;
        std::string entree;
        rlim_t limite;   // bytes a file may hold: the export, or the template copy, goes beyond
    };
    std::vector<Cas> cas = {
        {"template copy", {"--from-export", ex.sPath, "--out", b.Dossier(), "--yes"}, "",
         static_cast<rlim_t>(fs::file_size(kBin + "/Fintrove9.fvm") / 2)},
    };
    if (fs::exists(mny) && fs::exists(kBin + "/mnyexport"))
        cas.push_back({"export", {"--mny", mny, "--password-stdin", "--out", b.Dossier(), "--yes"}, "\n", 64 * 1024});
    for (const auto& c : cas) {
        const int statut = Attend(Demarre(b, c.args, c.entree, false, c.limite));
        const std::string erreurs = test::LitFichier(b.Erreurs());
        const std::string rapport = test::LitFichier(b.sOut + "/Demo_log.txt");
        EXPECT_EQ(statut, 2) << c.quoi << ": " << erreurs;
        EXPECT_NE(erreurs.find("Le disque est plein"), std::string::npos) << c.quoi << ": " << erreurs;
        EXPECT_EQ(erreurs.find("Mot de passe"), std::string::npos) << c.quoi << ": " << erreurs;
        EXPECT_NE(rapport.find("Le disque est plein"), std::string::npos) << c.quoi << ": the report names it too";
        EXPECT_FALSE(fs::exists(b.Dossier())) << c.quoi;
        EXPECT_TRUE(AttendQue([&] { return b.Restes().empty(); })) << c.quoi << ": " << b.Restes()[0];
        fs::remove(b.sOut + "/Demo_log.txt");
    }
}

}  // namespace
}  // namespace fvd
