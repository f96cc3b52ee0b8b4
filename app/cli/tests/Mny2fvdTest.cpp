// The command line: options, exit status, runs on an export or the demo, failures that lose nothing, and Ctrl+C.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "app/cli/CliOptions.h"
#include "app/cli/ConsoleView.h"
#include "app/cli/InterruptFlag.h"
#include "app/cli/Mny2fvd.h"
#include "app/cli/tests/Mny2fvdRun.h"
#include "app/cli/PasswordInput.h"
#include "data/tests/ExportFixture.h"
#include "engine/storage/file/DBHeader.h"

namespace fvd {
namespace {

using test::Lance;
using test::Repertoire;
using test::Sortie;

// The built program is run through the shell to check its real exit status, and then in-process to
// read what the help says.
TEST(Mny2fvd, HelpDocumentsEveryOptionAndExitsZero) {
    const std::string cmd = std::string(FVD_BIN_DIR) + "/mny2fvd --help > /dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);

    const Sortie s = Lance({"--help"});
    EXPECT_EQ(s.iStatut, 0);
    // Every option, the Ctrl+C note and the exit-status section must appear in the help text.
    for (const char* option : {"--mny", "--password-stdin", "--ask-password", "--out", "--nom", "--prenom",
                               "--no-titres", "--no-oper-titres", "--classification", "--yes", "--from-export",
                               "--demo", "--help", "Ctrl+C", "Statut de sortie"}) {
        EXPECT_NE(s.sOut.find(option), std::string::npos) << option;
    }
}

// Each refused command line must both make ParseOptions throw a usage error and make a full run
// return 2 with a prefixed message.
TEST(Mny2fvd, OptionsRefusedWithAReason) {
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"--mny"},
        {"--mny", "a.mny"},                                  // no --out
        {"--mny", "a.mny", "--demo"},
        {"--demo", "--frobnicate"},
        {"--demo", "--password", "secret"},
        {"--demo", "--password=secret"},
        {"--demo", "--password-stdin", "--ask-password"},
    };
    for (const auto& args : refused) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        // ADD_FAILURE marks a case that parsed without throwing; catching the Error base checks
        // both the kind and the dynamic type.
        try {
            ParseOptions(args);
            ADD_FAILURE() << joined;
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::Usage) << joined;
            EXPECT_NE(dynamic_cast<const UsageError*>(&e), nullptr) << joined;
        }
        const Sortie s = Lance(args);
        EXPECT_EQ(s.iStatut, 2) << joined;
        EXPECT_NE(s.sErr.find("mny2fvd : "), std::string::npos) << joined;
        // A password given on a refused command line must not be repeated in the message.
        EXPECT_EQ(s.sErr.find("secret"), std::string::npos) << "a refused password is not echoed back";
    }
    // --demo fills in an absolute output path ending in demo.fvd and turns investment transactions
    // off.
    const Mny2fvdOptions demo = ParseOptions({"--demo", "--no-titres"});
    EXPECT_EQ(std::filesystem::path(demo.sOut).filename(), "demo.fvd");
    EXPECT_TRUE(std::filesystem::path(demo.sOut).is_absolute());
    EXPECT_FALSE(demo.bOperTitres) << "no investment transactions without securities";
    // The .fvd extension is added when missing, and the report name swaps it for _log.txt, keeping
    // spaces.
    EXPECT_EQ(ParseOptions({"--mny", "a.mny", "--out", "/x/Comptes"}).sOut, "/x/Comptes.fvd");
    EXPECT_EQ(NomFicLogPour("/x/Mes comptes.fvd"), "/x/Mes comptes_log.txt");
}

// Status 0 means clean; 1 means rejects, warnings, unexplained balance gaps or accounts changed by
// an option; 2 is a failure; 3 is a cancellation, which wins even with 4 rejects, and a failure
// stays 2 whatever the balance check found.
TEST(Mny2fvd, ExitStatusFollowsTheOutcome) {
    struct Case {
        bool bTrtOK, bAnnulation;
        int iRejets, iWarnings;
        int iStatut;
        int iInexpliques = 0, iModifiesParOption = 0;   // what the balance check found
    };
    const Case cases[] = {
        {true, false, 0, 0, 0},  {true, false, 2, 0, 1}, {true, false, 0, 1, 1},
        {false, false, 0, 0, 2}, {false, true, 0, 0, 3}, {false, true, 4, 0, 3},
        {true, false, 0, 0, 1, 1, 0}, {true, false, 0, 0, 1, 0, 5}, {false, false, 0, 0, 2, 1, 0},
    };
    for (const Case& c : cases) {
        TfMigration ctx;
        ctx.bTrtOK = c.bTrtOK;
        ctx.bAnnulation = c.bAnnulation;
        ctx.iNbRejets = c.iRejets;
        ctx.iNbWarnings = c.iWarnings;
        ctx.controle.iNbEcartsInexpliques = c.iInexpliques;
        ctx.controle.iNbComptesModifiesParOption = c.iModifiesParOption;
        // The label prints the flags as digits, so a failing case reads as, for example, 1020.
        EXPECT_EQ(CodeSortie(ctx), c.iStatut) << c.bTrtOK << c.bAnnulation << c.iRejets << c.iWarnings;
    }
}

// The demo run gives an output path without extension and a classification chosen by name.
TEST(Mny2fvd, MigratesAnExportOrTheDemoAndNamesTheReport) {
    test::ExportFixture fx(test::kLignesMenage);
    Repertoire d;
    const std::vector<std::vector<std::string>> runs = {
        {"--from-export", fx.Path(), "--out", d / "Comptes.fvd", "--yes"},
        {"--demo", "--out", d / "Demo", "--yes", "--classification", "Projets"},   // scripts beside the program
    };
    for (const auto& args : runs) {
        const Sortie s = Lance(args);
        const bool demo = args[0] == "--demo";
        // The report takes the --out name with _log.txt in place of the extension.
        const std::string log = d / (demo ? "Demo_log.txt" : "Comptes_log.txt");
        EXPECT_EQ(s.iStatut, 0) << s.sErr;
        EXPECT_NE(s.sOut.find("Aucune transaction rejetée"), std::string::npos) << s.sOut << s.sErr;
        EXPECT_NE(s.sOut.find("Compte rendu : " + log), std::string::npos) << s.sOut;
        EXPECT_TRUE(std::filesystem::exists(log));
        EXPECT_TRUE(std::filesystem::exists(d / (demo ? "Demo.fvd" : "Comptes.fvd")))
            << "a successful run keeps its dossier";
        const std::string csv = d / (demo ? "Demo_controle.csv" : "Comptes_controle.csv");
        EXPECT_NE(s.sOut.find("Contrôle des soldes : "), std::string::npos) << s.sOut;
        EXPECT_NE(s.sOut.find("0 écart inexpliqué"), std::string::npos) << s.sOut;
        EXPECT_NE(s.sOut.find("Fichier de contrôle : " + csv), std::string::npos) << s.sOut;
        EXPECT_TRUE(std::filesystem::exists(csv));
    }
    // The export given as input is still there after the run.
    EXPECT_TRUE(std::filesystem::exists(fx.Path())) << "the export handed in is kept";
}

// --no-oper-titres leaves the investment cash out, so an account is reported as changed by the
// option and the status is 1 although nothing was rejected.
TEST(Mny2fvd, InvestmentCashLeftOutByAnOptionIsToldAndExitsOne) {
    Repertoire d;
    const Sortie s = Lance({"--demo", "--out", d / "Demo.fvd", "--yes", "--no-oper-titres"});
    EXPECT_NE(s.sOut.find("Aucune transaction rejetée"), std::string::npos) << s.sOut;
    EXPECT_NE(s.sOut.find("Compte espèces PEA (EUR) : écart 0,00, modifié par les options d'import des titres"),
              std::string::npos)
        << s.sOut;
    EXPECT_EQ(s.iStatut, 1) << s.sErr;
}

TEST(Mny2fvd, FailuresAreClearAndLoseNothing) {
    Repertoire d;
    // An existing dossier is not replaced without --yes when nobody can be asked.
    test::ExportFixture fx(test::kLignesMenage);
    {
        // The signature makes the file a dossier; in-process there is no terminal to ask, so
        // without --yes the run must refuse before touching it.
        const std::string ancien = std::string(kDatabaseSignature) + "ancien dossier";
        std::ofstream(d / "Existant.fvd") << ancien;
        const Sortie s = Lance({"--from-export", fx.Path(), "--out", d / "Existant.fvd"});
        EXPECT_EQ(s.iStatut, 2);
        EXPECT_NE(s.sErr.find("Utilisez --yes"), std::string::npos) << s.sErr;
        EXPECT_EQ(test::LitFichier(d / "Existant.fvd"), ancien);
        // Refused before the run starts, so no report is created.
        EXPECT_FALSE(std::filesystem::exists(d / "Existant_log.txt"));
    }
    // A missing Money file, a missing export, a foreign file.
    EXPECT_EQ(Lance({"--mny", d / "absent.mny", "--out", d / "a.fvd"}).iStatut, 2);
    EXPECT_EQ(Lance({"--from-export", d / "absent.db", "--out", d / "a.fvd"}).iStatut, 2);
    std::ofstream(d / "texte.db") << "pas une base";
    const Sortie foreign = Lance({"--from-export", d / "texte.db", "--out", d / "b.fvd", "--yes"});
    EXPECT_EQ(foreign.iStatut, 2);
    // A file that is not a database fails with an error message, stays byte for byte as it was,
    // and no dossier is created.
    EXPECT_NE(foreign.sErr.find("mny2fvd : Erreur : "), std::string::npos) << foreign.sErr;
    EXPECT_EQ(test::LitFichier(d / "texte.db"), "pas une base");
    EXPECT_FALSE(std::filesystem::exists(d / "b.fvd"));
}

// The run starts, since a report is written, and fails on the unreadable Money file; the password
// must not reach standard output, the error stream or the report.
TEST(Mny2fvd, PasswordFromStandardInputReachesNoOutput) {
    Repertoire d;
    std::ofstream(d / "Comptes.mny") << "not really a Money file";
    const std::string secret = "Tr3s-Secret!";
    const Sortie s = Lance({"--mny", d / "Comptes.mny", "--password-stdin", "--out", d / "Comptes.fvd", "--yes"},
                           secret + "\n");
    EXPECT_EQ(s.iStatut, 2) << "the Money file cannot be read";
    EXPECT_EQ(s.sOut.find(secret), std::string::npos);
    EXPECT_EQ(s.sErr.find(secret), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(d / "Comptes_log.txt"));
    EXPECT_EQ(test::LitFichier(d / "Comptes_log.txt").find(secret), std::string::npos);
}

TEST(Mny2fvd, SummaryGroupsRejectsByCauseAndFailedExportsNameTheirCause) {
    Repertoire d;
    std::ofstream(d / "Faux.mny") << "pas un fichier Money";
    const Sortie faux = Lance({"--mny", d / "Faux.mny", "--out", d / "Faux.fvd", "--yes"});
    EXPECT_EQ(faux.iStatut, 2);
    EXPECT_NE(faux.sErr.find("Ce fichier n'est pas un fichier Microsoft Money 2005 lisible"), std::string::npos)
        << faux.sErr;

    const std::string sample = std::string(FVD_SHARED_DIR) + "/fixtures/money2002.mny";
    // The first half has already run when the sample is missing; only the part that needs the real
    // file is skipped.
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no Money samples beside the project";
    const Sortie s = Lance({"--mny", sample, "--out", d / "Echantillon.fvd", "--yes"});
    EXPECT_EQ(s.iStatut, 1) << s.sErr;
    // The report's lines stay as they are; the summary names the Money activity and the remedy.
    EXPECT_NE(test::LitFichier(d / "Echantillon_log.txt").find("Activit\xe9 15 non prise en charge par Fintrove"),
              std::string::npos);
    EXPECT_NE(s.sOut.find("Transactions non reprises ou à vérifier, par cause :"), std::string::npos) << s.sOut;
    EXPECT_NE(s.sOut.find("60 rejets : Opérations sur titres de type « ajustement de positions »"), std::string::npos)
        << s.sOut;
    // Each cause in the summary is followed by an arrow line giving its remedy.
    EXPECT_NE(s.sOut.find("   → "), std::string::npos) << s.sOut;
}

TEST(Mny2fvd, APasswordLineLongerThanMoneyAcceptsIsRefusedAtOnce) {
    Repertoire d;
    std::ofstream(d / "Comptes.mny") << "not really a Money file";
    // 64 MiB on one line: refused after a few bytes, never read whole, nothing written.
    std::istringstream enorme(std::string(64u << 20, 'x'));
    EXPECT_THROW(LitMotDePasse(enorme), std::runtime_error);
    // The read position shows that LitMotDePasse stopped within the first 1,000 bytes instead of
    // reading the whole line.
    EXPECT_LT(static_cast<long>(enorme.tellg()), 1000L);
    struct Case {
        std::string ligne;
        int statut;
    };
    // 21 characters is one too many, since 20 are accepted below; both cases must give status 2
    // before any report exists.
    const Case cases[] = {{std::string(21, 'x') + "\n", 2}, {std::string(64u << 20, 'x'), 2}};
    for (const auto& c : cases) {
        const Sortie s = Lance({"--mny", d / "Comptes.mny", "--password-stdin", "--out", d / "Comptes.fvd", "--yes"},
                               c.ligne);
        EXPECT_EQ(s.iStatut, c.statut);
        EXPECT_NE(s.sErr.find("Le mot de passe saisi est trop long"), std::string::npos) << s.sErr.substr(0, 200);
        EXPECT_FALSE(std::filesystem::exists(d / "Comptes_log.txt")) << "refused before the run";
    }
    std::istringstream vingt(std::string(20, 'x') + "\r\n");
    // The trailing CR and LF are stripped, leaving exactly the 20 characters.
    EXPECT_EQ(LitMotDePasse(vingt), std::string(20, 'x'));
}

TEST(ConsoleView, CtrlCAsksTheCancellationQuestion) {
    TfMigration ctx;
    Mny2fvdOptions o;
    std::ostringstream err;
    ConsoleView view(ctx, o, err, /*interactive=*/false, /*progress=*/false);
    // The handler is installed before the first TraiteEvenements, so raising SIGINT sets the flag
    // that the second call picks up.
    InstalleInterruption();
    view.TraiteEvenements();
    EXPECT_FALSE(ctx.bAnnulation) << "no signal, no question";
    std::raise(SIGINT);
    view.TraiteEvenements();
    // In a view that is not interactive, the question is written to err and cancellation is set.
    EXPECT_TRUE(ctx.bAnnulation);
    EXPECT_NE(err.str().find("Confirmez-vous l'annulation du traitement ?"), std::string::npos);
    // Taking the interruption clears it, so the same signal cannot ask twice.
    EXPECT_FALSE(PrendInterruption()) << "one signal, one question";
}

TEST(ConsoleView, ClassificationChosenByName) {
    const std::vector<Classification> list = {{1, "Projets", 1}, {2, "Personnes", 2}};
    struct Case {
        std::optional<std::string> sOption;
        int iChoix;
    };
    // No option gives 0; "none" in any case gives -1; a name matches without regard to case and
    // gives its position in the list, 1 for Personnes; an unknown name gives -1.
    const Case cases[] = {{std::nullopt, 0}, {"none", -1}, {"NONE", -1}, {"personnes", 1}, {"Lieux", -1}};
    for (const Case& c : cases) {
        TfMigration ctx;
        Mny2fvdOptions o;
        o.sClassification = c.sOption;
        std::ostringstream err;
        ConsoleView view(ctx, o, err, false, false);
        EXPECT_EQ(view.ChoisitClassification(list), c.iChoix) << c.sOption.value_or("(none given)");
    }
}

}  // namespace
}  // namespace fvd
