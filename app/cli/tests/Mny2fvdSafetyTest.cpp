// What mny2fvd never does to the user's files and terminal, and how it talks to scripts: an
// output that is the input or no dossier is refused before anything is written, lost standard
// output is a failure, a protected Money file gets its password asked for (or a clear word on
// which option gives it), Ctrl+C at the password prompt leaves the echo on, and the GNU forms,
// --json and --quiet behave, and progress away from a terminal is plain lines with totals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "app/cli/CliOptions.h"
#include "app/cli/ConsoleView.h"
#include "app/cli/Mny2fvd.h"
#include "app/cli/tests/Mny2fvdRun.h"
#include "data/tests/ExportFixture.h"
#include "engine/access/values/Cp1252.h"
#include "engine/storage/file/DBHeader.h"
#include "platform/tests/PseudoTerminal.h"

namespace fvd {
namespace {

namespace fs = std::filesystem;
using test::Lance;
using test::Repertoire;
using test::Sortie;

// FVD_BIN_DIR is set at build time and names the folder holding the built programs run below.
const std::string kBin = FVD_BIN_DIR;

// A built program with stdinText on its standard input, its two outputs apart; stdoutPath
// replaces the captured standard output (for /dev/full).
Sortie Execute(const std::string& program, const std::vector<std::string>& args, const Repertoire& d,
               const std::string& stdinText = "", const std::string& stdoutPath = "") {
    // The capture files sit in the scratch folder under dot names; when stdoutPath is given,
    // standard output goes there and is never read back.
    const std::string in = d / ".stdin", out = stdoutPath.empty() ? d / ".stdout" : stdoutPath, err = d / ".stderr";
    std::ofstream(in) << stdinText;
    // In the child, the working folder is the scratch folder so relative outputs land there; 126
    // is the exit when chdir fails and 127 when execv returns.
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(d.sDir.c_str()) != 0) _exit(126);
        // Descriptors 0, 1 and 2 are replaced before execv, so the program inherits the files as
        // its standard streams.
        dup2(open(in.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        const std::string path = kBin + "/" + program;
        // execv needs writable char pointers, so the arguments are copied and argv is built from
        // their buffers: program path first, a null pointer last.
        std::vector<std::string> copy(args);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by a signal reports 128 plus the signal number, so a crash never reads as a
    // status the tests accept; SIGINT, signal 2, gives 130.
    Sortie s{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
             stdoutPath.empty() ? test::LitFichier(out) : "", test::LitFichier(err)};
    // Removes the capture files so Contenu sees only what the program wrote; a custom stdoutPath
    // such as /dev/full is left alone.
    for (const auto& f : {in, d / ".stdout", err}) fs::remove(f);
    return s;
}

// A small Money file written by mnygen, protected by `password` when it is not empty.
std::string FichierMoney(const Repertoire& d, const std::string& name, const std::string& password) {
    // A fixed seed and 20 transactions give the same small file on every run.
    std::vector<std::string> args{"--seed", "7", "--transactions", "20"};
    if (!password.empty()) args.push_back("--password-stdin");
    args.push_back(d / name);
    // The password and a newline go on standard input; for an unprotected file only the newline is
    // sent, and mnygen is not asked to read it.
    const Sortie s = Execute("mnygen", args, d, password + "\n");
    EXPECT_EQ(s.iStatut, 0) << s.sErr;
    return d / name;
}

// File names sorted, so two listings of the same folder compare equal whatever order the directory
// returns them in.
std::vector<std::string> Contenu(const Repertoire& d) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(d.sDir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// The symbolic link, the hard link and the sous/.. path each reach the input under another name;
// lettre.fvd has no database signature, so it is no dossier.
TEST(Mny2fvdSafety, AnOutputThatIsTheInputOrNoDossierIsRefusedBeforeAnythingIsWritten) {
    Repertoire d;
    test::ExportFixture fx(test::kLignesMenage);
    fs::copy_file(fx.Path(), d / "e.db");
    std::ofstream(d / "comptes.mny") << "le fichier Money de la famille";
    std::ofstream(d / "lettre.fvd") << "une lettre, pas un dossier";
    fs::create_symlink(d / "comptes.mny", d / "lien.mny");
    fs::create_hard_link(d / "e.db", d / "dur.db");
    fs::create_directories(d / "sous");
    struct Case {
        const char* szSource;    // --mny or --from-export
        std::string sEntree, sSortie;
        const char* szCause;
    };
    const Case cases[] = {
        {"--mny", d / "comptes.mny", d / "comptes.mny", "est le fichier source"},
        {"--mny", d / "comptes.mny", d / "sous/../comptes.mny", "est le fichier source"},
        {"--mny", d / "comptes.mny", d / "lien.mny", "est le fichier source"},
        {"--mny", d / "lien.mny", d / "comptes.mny", "est le fichier source"},
        {"--from-export", d / "e.db", d / "e.db", "est le fichier source"},
        {"--from-export", d / "e.db", d / "dur.db", "est le fichier source"},
        {"--mny", d / "comptes.mny", d / "lettre.fvd", "n'est pas un dossier Fintrove"},
        {"--from-export", d / "e.db", d / "lettre.fvd", "n'est pas un dossier Fintrove"},
    };
    // Taken once before the loop: every refused run, with or without --yes, must leave exactly
    // this set of names.
    const std::vector<std::string> avant = Contenu(d);
    for (const Case& c : cases) {
        // Both files are read before the run so that their bytes can be compared after it.
        const std::string octets = test::LitFichier(c.sEntree), sortie = test::LitFichier(c.sSortie);
        for (const bool oui : {false, true}) {
            std::vector<std::string> args{c.szSource, c.sEntree, "--out", c.sSortie};
            if (oui) args.push_back("--yes");
            const Sortie s = Lance(args);
            const std::string cas = c.sEntree + " -> " + c.sSortie + (oui ? " --yes" : "");
            EXPECT_EQ(s.iStatut, 2) << cas;
            EXPECT_NE(s.sErr.find(c.szCause), std::string::npos) << cas << ": " << s.sErr;
            EXPECT_EQ(s.sErr.rfind("mny2fvd : ", 0), 0u) << s.sErr;
            // The message gives the input as an absolute path and the output lexically normalised,
            // so d/sous/../comptes.mny appears as d/comptes.mny.
            EXPECT_NE(s.sErr.find(fs::absolute(c.sEntree).string()), std::string::npos) << "names the input: " << s.sErr;
            EXPECT_NE(s.sErr.find(fs::path(c.sSortie).lexically_normal().string()), std::string::npos)
                << "names the output: " << s.sErr;
            EXPECT_EQ(test::LitFichier(c.sEntree), octets) << cas;
            EXPECT_EQ(test::LitFichier(c.sSortie), sortie) << cas;
            EXPECT_EQ(Contenu(d), avant) << cas << ": nothing written beside";
        }
    }
    // A dossier at the destination is still replaced when asked.
    std::ofstream(d / "ancien.fvd") << kDatabaseSignature << "ancien dossier";
    // With the signature in place the file counts as a dossier, so --yes replaces it: the new file
    // carries the signature and none of the old text.
    EXPECT_EQ(Lance({"--from-export", d / "e.db", "--out", d / "ancien.fvd", "--yes", "--quiet"}).iStatut, 0);
    EXPECT_NE(test::LitFichier(d / "ancien.fvd").find(kDatabaseSignature), std::string::npos);
    EXPECT_EQ(test::LitFichier(d / "ancien.fvd").find("ancien dossier"), std::string::npos);
}

// A stream whose every write fails, as standard output on a full disk.
class SortiePleine : public std::streambuf {
protected:
    // Returning eof from overflow and 0 from xsputn makes every write fail and sets badbit on the
    // ostream built over this buffer.
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(Mny2fvdSafety, AFailedWriteToStandardOutputIsAFailure) {
    Repertoire d;
    test::ExportFixture fx(test::kLignesMenage);
    // Help, version, a plain run and a --json run each write to standard output, and each must
    // turn the failed write into status 2.
    const std::vector<std::vector<std::string>> lignes = {
        {"--help"},
        {"--version"},
        {"--from-export", fx.Path(), "--out", d / "Plein.fvd", "--yes"},
        {"--from-export", fx.Path(), "--out", d / "Json.fvd", "--yes", "--json"},
    };
    for (const auto& args : lignes) {
        SortiePleine plein;
        std::ostream out(&plein);
        std::istringstream in;
        std::ostringstream err;
        TdmBase dm;
        // args.back() is --yes or --json for the two runs, which tells them apart in a failure
        // message.
        EXPECT_EQ(LanceMny2fvd(dm, args, in, out, err), 2) << args[0] << " " << args.back();
        EXPECT_NE(err.str().find("mny2fvd : écriture impossible sur la sortie standard"), std::string::npos)
            << err.str();
    }
    // The program itself, its standard output on a full device.
    const Sortie s = Execute("mny2fvd", {"--from-export", fx.Path(), "--out", d / "Full.fvd", "--yes"}, d, "", "/dev/full");
    EXPECT_EQ(s.iStatut, 2) << s.sErr;
    EXPECT_NE(s.sErr.find("écriture impossible sur la sortie standard"), std::string::npos) << s.sErr;
    // Status 2 here comes after the migration has finished, so the message must also point to the
    // outputs already written.
    EXPECT_NE(s.sErr.find("sont pourtant en place"), std::string::npos) << "the dossier is there all the same";
    EXPECT_EQ(Execute("mny2fvd", {"--help"}, d, "", "/dev/full").iStatut, 2);
}

TEST(Mny2fvdSafety, AProtectedFileWithoutPasswordOptionSaysWhichOptionGivesIt) {
    Repertoire d;
    const std::string protege = FichierMoney(d, "protege.mny", "Secret1");
    const std::string libre = FichierMoney(d, "libre.mny", "");
    struct Case {
        std::vector<std::string> args;
        std::string sEntree;
        int iStatut;
        const char* szAttendu;   // in the error stream
        const char* szJamais;
    };
    // Off a terminal nothing can be asked, so a protected file needs --password-stdin; a right
    // password gives 0, a wrong one 2, and a password for an unprotected file 2.
    const Case cases[] = {
        // Not on a terminal: nothing to ask with, so the options are named.
        {{"--mny", protege, "--out", d / "p1.fvd"}, "", 2, "est protégé par un mot de passe : donnez-le", "incorrect"},
        {{"--mny", protege, "--out", d / "p2.fvd", "--password-stdin"}, "Secret1\n", 0, "", "protégé"},
        {{"--mny", protege, "--out", d / "p3.fvd", "--password-stdin"}, "faux\n", 2, "incorrect", "protégé"},
        // A password for a file that has none: one French message, no English line above it.
        {{"--mny", libre, "--out", d / "p4.fvd", "--password-stdin"}, "inutile\n", 2, "n'a pas de mot de passe",
         "password"},
    };
    for (const Case& c : cases) {
        const Sortie s = Execute("mny2fvd", c.args, d, c.sEntree);
        // c.args[3] is the --out path in every case, used both as the label and for the existence
        // check.
        EXPECT_EQ(s.iStatut, c.iStatut) << c.args[3] << " " << c.sEntree << ": " << s.sErr;
        EXPECT_NE(s.sErr.find(c.szAttendu), std::string::npos) << s.sErr;
        EXPECT_EQ(s.sErr.find(c.szJamais), std::string::npos) << s.sErr;
        // A dossier exists exactly when the run returned 0.
        EXPECT_EQ(fs::exists(c.args[3]), c.iStatut == 0) << c.args[3];
    }
    // The same protected file without any password option must name the option that supplies the
    // password.
    EXPECT_NE(Execute("mny2fvd", {"--mny", protege, "--out", d / "x.fvd"}, d).sErr.find("--password-stdin"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(d / "x_log.txt")) << "refused before the run";
}

TEST(Mny2fvdSafety, CtrlCAtThePasswordPromptLeavesTheEchoOn) {
    Repertoire d;
    const std::string protege = FichierMoney(d, "protege.mny", "Secret1");
    struct Case {
        const char* szProgramme;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"mny2fvd", {"--mny", protege, "--out", d / "a.fvd", "--ask-password"}},
        {"mny2fvd", {"--mny", protege, "--out", d / "b.fvd"}},   // protected, asked on the terminal
        {"mnyexport", {protege, d / "e.db"}},
    };
    for (const Case& c : cases) {
        // The pseudo-terminal is the program's standard input and output, so it prompts and turns
        // echo off as it would for a user.
        test::PseudoTerminal tty(kBin + "/" + c.szProgramme, c.args, d.sDir);
        ASSERT_TRUE(tty.Started());
        ASSERT_TRUE(tty.WaitFor("Mot de passe Money : ")) << c.szProgramme << ": " << tty.Output();
        EXPECT_TRUE(tty.WaitEchoOff()) << c.szProgramme << ": the password is not shown";
        // The terminal turns the interrupt character into SIGINT while echo is still off, so the
        // program must restore the echo on its way out.
        tty.Type("Sec\x03");   // Ctrl+C halfway through
        const int statut = tty.Wait();
        // Either killed by the signal or exited with a non-zero status; both count as stopping.
        EXPECT_TRUE(WIFSIGNALED(statut) || (WIFEXITED(statut) && WEXITSTATUS(statut) != 0)) << c.szProgramme;
        EXPECT_TRUE(tty.EchoOn()) << c.szProgramme << " " << c.args.back() << ": the terminal is left silent";
        // All three outputs are checked after every case, so no earlier case may have left one
        // either.
        EXPECT_FALSE(fs::exists(d / "a.fvd") || fs::exists(d / "b.fvd") || fs::exists(d / "e.db"));
    }
    // Typed to the end, the password opens the file and the echo is back.
    test::PseudoTerminal tty(kBin + "/mny2fvd", {"--mny", protege, "--out", d / "c.fvd", "--yes", "--quiet"}, d.sDir);
    ASSERT_TRUE(tty.WaitFor("Mot de passe Money : "));
    tty.Type("Secret1\n");
    const int statut = tty.Wait(120);
    // Status 1 is accepted as well as 0, since a finished run may still report transactions it did
    // not carry over.
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) <= 1) << tty.Output();
    EXPECT_TRUE(tty.EchoOn());
    // The typed password must not appear anywhere in what the terminal showed.
    EXPECT_EQ(tty.Output().find("Secret1"), std::string::npos) << "never echoed";
    EXPECT_TRUE(fs::exists(d / "c.fvd"));
}

// The first run makes D.fvd; the second, without --yes on a terminal, asks before replacing it,
// and answering n must give status 3 and leave the bytes unchanged.
TEST(Mny2fvdSafety, ReplacementDeclinedOnTheTerminalIsACancellation) {
    Repertoire d;
    test::ExportFixture fx(test::kLignesMenage);
    ASSERT_EQ(Lance({"--from-export", fx.Path(), "--out", d / "D.fvd", "--yes", "--quiet"}).iStatut, 0);
    const std::string avant = test::LitFichier(d / "D.fvd");
    test::PseudoTerminal tty(kBin + "/mny2fvd", {"--from-export", fx.Path(), "--out", d / "D.fvd"}, d.sDir);
    ASSERT_TRUE(tty.WaitFor("(o/n)")) << tty.Output();
    tty.Type("n\n");
    const int statut = tty.Wait();
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 3) << tty.Output();
    EXPECT_EQ(test::LitFichier(d / "D.fvd"), avant);
}

TEST(Mny2fvdSafety, GnuFormsJsonAndQuiet) {
    // "--opt=value" and "--" read as the separate forms; values and flags checked.
    const Mny2fvdOptions o = ParseOptions({"--from-export=e.db", "--out=/tmp/x.fvd", "--nom=Durand", "-q", "--"});
    EXPECT_EQ(o.sFromExport, "e.db");
    EXPECT_EQ(o.sOut, "/tmp/x.fvd");
    EXPECT_EQ(o.sNom, "Durand");
    EXPECT_TRUE(o.bQuiet);
    // Refused: a value on a flag, an empty value, an option after --, a password given with =,
    // --quiet together with --json, and a stray word.
    for (const std::vector<std::string>& refuse :
         {std::vector<std::string>{"--demo", "--yes=non"}, {"--demo", "--out="}, {"--demo", "--", "--yes"},
          {"--demo", "--password-stdin=secret"}, {"--demo", "--quiet", "--json"}, {"--demo", "reste"}}) {
        EXPECT_THROW(ParseOptions(refuse), UsageError) << refuse.back();
    }

    Repertoire d;
    test::ExportFixture fx(test::kLignesMenage);
    const Sortie version = Lance({"--version"});
    EXPECT_EQ(version.iStatut, 0);
    EXPECT_EQ(version.sOut.rfind("mny2fvd (Fintrove) ", 0), 0u) << version.sOut;

    const Sortie calme = Lance({"--from-export", fx.Path(), "--out", d / "Q.fvd", "--yes", "--quiet"});
    EXPECT_EQ(calme.iStatut, 0) << calme.sErr;
    // --quiet writes nothing on either stream when the run succeeds.
    EXPECT_EQ(calme.sOut + calme.sErr, "");

    const Sortie json = Lance({"--from-export", fx.Path(), "--out", d / "J.fvd", "--yes", "--json"});
    EXPECT_EQ(json.iStatut, 0) << json.sErr;
    ASSERT_FALSE(json.sOut.empty());
    EXPECT_EQ(json.sOut.front(), '{');
    EXPECT_EQ(json.sOut.substr(json.sOut.size() - 2), "}\n");
    // The JSON result is one object on one line, opened by a brace and closed by a brace and a
    // newline.
    EXPECT_EQ(std::count(json.sOut.begin(), json.sOut.end(), '\n'), 1) << "one object, one line";
    // Each field must appear verbatim, with paths built from the --out name: J.fvd gives J_log.txt
    // and J_controle.csv.
    for (const std::string& champ :
         {std::string("\"statut\":0"), std::string("\"etat\":\"termine\""), "\"dossier\":\"" + (d / "J.fvd") + "\"",
          "\"compte_rendu\":\"" + (d / "J_log.txt") + "\"", "\"fichier_controle\":\"" + (d / "J_controle.csv") + "\"",
          std::string("\"transactions\":"), std::string("\"rejets\":0"), std::string("\"causes\":["),
          std::string("\"controle_soldes\":{\"comptes_identiques\":"), std::string("\"taux_inventes\":[")}) {
        EXPECT_NE(json.sOut.find(champ), std::string::npos) << champ << " in " << json.sOut;
    }
    // Progress away from a terminal: plain lines on the error stream, never on the output.
    const Sortie lignes = Lance({"--from-export", fx.Path(), "--out", d / "P.fvd", "--yes"});
    // Progress depends on whether the process's own error stream is a terminal, so the plain-line
    // form is checked only when the test itself runs away from one.
    if (!isatty(2)) {
        EXPECT_NE(lignes.sErr.find(" %] "), std::string::npos) << lignes.sErr;
        EXPECT_EQ(lignes.sErr.find('\r'), std::string::npos);
        // A stage's lines carry their total, none says "0 catégories", and each stage ends
        // with its whole count ("15 / 15 opérations").
        std::istringstream flux(lignes.sErr);
        std::map<std::string, bool> complete;   // by step: its last line has the whole count
        for (std::string ligne; std::getline(flux, ligne);) {
            // Progress lines read "Step: done / total unit"; lines without a digit right after the
            // first ": " are not progress and are skipped.
            const size_t deuxPoints = ligne.find(": ");
            if (deuxPoints == std::string::npos || !std::isdigit(static_cast<unsigned char>(ligne[deuxPoints + 2])))
                continue;
            const size_t barre = ligne.find(" / ", deuxPoints);
            ASSERT_NE(barre, std::string::npos) << ligne;
            // For "Récupération des opérations: 4 / 4 opérations" the step is "Récupération des
            // opérations", faites is "4" and total is "4", the text up to the next space after " /
            // ".
            const std::string faites = ligne.substr(deuxPoints + 2, barre - deuxPoints - 2);
            const std::string total = ligne.substr(barre + 3, ligne.find(' ', barre + 3) - barre - 3);
            EXPECT_NE(faites, "0") << ligne;
            // Each line overwrites the step's entry, so the map ends up holding whether that
            // step's last line reached its total.
            complete[ligne.substr(0, deuxPoints)] = faites == total;
        }
        EXPECT_NE(lignes.sErr.find("Récupération des opérations: 4 / 4 opérations\n"), std::string::npos)
            << lignes.sErr;
        // At least five distinct stages must have shown progress.
        EXPECT_GE(complete.size(), 5u) << lignes.sErr;
        for (const auto& [etape, finie] : complete) EXPECT_TRUE(finie) << etape << "\n" << lignes.sErr;
    }
    // Whether or not a terminal is attached, standard output never carries progress lines.
    EXPECT_EQ(lignes.sOut.find(" %] "), std::string::npos);
}

}  // namespace
}  // namespace fvd

namespace fvd {
namespace {

// A text the dossier cannot store as given is stored changed, named with both values in the
// summary and the report, and the run ends with status 1.
TEST(Mny2fvdSafety, TextsTheDossierCannotHoldAreWarnedWithBothValues) {
    Repertoire d;
    test::ExportFixture fx(test::kLignesMenage);
    const std::string long37 = "Jean-Baptiste-Alexandre-Maximilien-Y";   // 36 characters, the field holds 30
    struct Case {
        std::string sNom, sPrenom;
        int iStatut;
        std::vector<std::string> vLignes;   // in the summary, as given and as stored
    };
    const Case cases[] = {
        {"Łukasz", "Anna", 1,
         {"Dossier.Nom : « Łukasz » enregistré « ?ukasz » (caractère absent du jeu Windows-1252 du dossier)",
          "Dossier.Lib : « Anna Łukasz » enregistré « Anna ?ukasz »"}},
        {"Durand", long37, 1,
         {"Dossier.Prenom : « " + long37 + " » enregistré « " + long37.substr(0, 30) +
          " » (texte coupé à 30 caractères)"}},
        {"Hélène", "Émile", 0, {}},   // Windows-1252 holds them: nothing to say
    };
    for (const Case& c : cases) {
        // Every case writes to the same T.fvd and relies on --yes to replace the previous case's
        // dossier.
        const Sortie s = Lance({"--from-export", fx.Path(), "--out", d / "T.fvd", "--yes", "--nom", c.sNom, "--prenom",
                                c.sPrenom});
        EXPECT_EQ(s.iStatut, c.iStatut) << c.sNom << ": " << s.sErr;
        // The "Textes modifiés" heading appears exactly when there is at least one changed text.
        EXPECT_EQ(s.sOut.find("Textes modifiés") != std::string::npos, !c.vLignes.empty()) << s.sOut;
        // The report is read as Windows-1252 bytes and converted, so that it can be searched with
        // UTF-8 literals.
        const std::string rapport = Cp1252::ToUtf8(test::LitFichier(d / "T_log.txt"));
        for (const std::string& ligne : c.vLignes) {
            EXPECT_NE(s.sOut.find(ligne), std::string::npos) << ligne << "\n" << s.sOut;
            // The report is Windows-1252: what it cannot show of the given text is written as U+XXXX.
            EXPECT_NE(rapport.find("Avertissement texte modifié : " + ligne.substr(0, ligne.find(" : "))),
                      std::string::npos);
        }
        if (c.sNom == "Łukasz") {
            // Ł is outside Windows-1252, so the report spells it as its code point while the
            // stored value shows the replacement character.
            EXPECT_NE(rapport.find("« U+0141ukasz » enregistré « ?ukasz »"), std::string::npos) << rapport;
        }
    }
}

}  // namespace
}  // namespace fvd

namespace fvd {
namespace {

// MsgErreur receives a French cause, a newline, then the engine's technical text; without
// --verbose only the cause is shown, and when there is no cause the technical text is shown
// instead.
TEST(Mny2fvdSafety, TheEngineTextOnlyUnderVerbose) {
    const std::string cause = "Disque plein : libérez de la place sur le disque du dossier.";
    const std::string technique = "(EFVDException 10243: write failed on /d/x.fvd)";
    struct Case {
        std::string sTexte;
        bool bVerbose;
        bool bCause, bTechnique;
    };
    const Case cases[] = {
        {cause + "\n" + technique, false, true, false},
        {cause + "\n" + technique, true, true, true},
        {technique, false, false, true},   // no French cause: the technical text is all there is
    };
    for (const Case& c : cases) {
        TfMigration ctx;
        Mny2fvdOptions o;
        o.bVerbose = c.bVerbose;
        std::ostringstream err;
        // Writes to err, not interactive and without progress, so nothing but the message reaches
        // the stream.
        ConsoleView view(ctx, o, err, false, false);
        view.MsgErreur({kTitreMigration, "", c.sTexte});
        EXPECT_EQ(err.str().find(cause) != std::string::npos, c.bCause) << err.str();
        // The number inside the technical text marks whether that part reached the output.
        EXPECT_EQ(err.str().find("10243") != std::string::npos, c.bTechnique) << err.str();
    }
}

}  // namespace
}  // namespace fvd
