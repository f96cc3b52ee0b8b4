// A whole run: its steps, statuses and bars in order, the report it writes, cancellation, and each way it can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "data/TdmBase.h"
#include "data/tests/ExportFixture.h"
#include "migration/contexte/FormatsRapport.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/Avancement.h"
#include "migration/contexte/TfMigration.h"
#include "migration/tests/ReportFile.h"
#include "migration/tests/ScriptedView.h"

namespace fvd {
namespace {

using test::ExportFixture;
using test::ScriptedView;

// The exact first line every report must open with, checked by ExpectHeader.
const char* const kHeader1 = "Outil de migration de fichier Microsoft Money 2005 vers Fintrove 9.6";

// A run context for a migration of an existing export into a temporary dossier path.
struct RunFixture {
    // A fresh temporary path for each fixture, so runs never share a dossier.
    std::string sDossier = test::CheminTemporaire("dossier.fvd");
    // Drops the last four characters (the ".fvd") and appends "_log.txt": ".../dossier.fvd"
    // becomes ".../dossier_log.txt". The failure-report name is built the same way.
    std::string sLog = sDossier.substr(0, sDossier.size() - 4) + "_log.txt";
    TdmBase dm;   // the program's module, handed to the run
    // Declared after dm, so it is destroyed before the module its dmBase points to.
    TfMigration ctx;
    explicit RunFixture(const std::string& exportPath) {
        ctx.dmBase = &dm;
        // Only recorded in the context. Because sNomFicExportExistant is set, the report says this
        // file was not read and the data comes from the export.
        ctx.sNomFicMNY = "/home/marie/Mes documents/Mes comptes.mny";
        ctx.sNomFicFVD = sDossier;
        ctx.sNomFicLog = sLog;
        ctx.sNom = "Dupont";
        ctx.sPrenom = "Marie";
        // An empty path here makes the run export from sNomFicMNY itself, as the failed-export
        // test relies on.
        ctx.sNomFicExportExistant = exportPath;
    }
    // Removes the log and the dossier through the error_code overloads, so a file that was never
    // created does not throw from the destructor.
    ~RunFixture() {
        std::error_code ignored;
        std::filesystem::remove(sLog, ignored);
        std::filesystem::remove(sDossier, ignored);
    }
    // Re-reads the report from disk on each call, so it reflects the latest run on this fixture.
    std::vector<std::string> Lignes() const { return test::LignesRapport(sLog); }
};

// The driver's own status lines (stages add running counts that do not end in "...").
std::vector<std::string> StatutsDuPilote(const ScriptedView& v) {
    // Keeps only statuses ending in "...". "Récupération des comptes..." is kept, while a stage's
    // running-count status is dropped.
    std::vector<std::string> out;
    for (const auto& s : v.statuts) {
        // The size check keeps compare from being asked for a range before the start of a short
        // string.
        if (s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0) out.push_back(s);
    }
    return out;
}

// Gives 12 driver statuses without securities and 14 with them, in the order the run must show
// them.
std::vector<std::string> StatutsAttendus(bool titres) {
    std::vector<std::string> s = {"Analyse du fichier Microsoft Money 2005...",
                                  "Création du fichier Fintrove...",
                                  "Analyse des classifications supplémentaires...",
                                  "Récupération des échéances actives. Veuillez patienter...",
                                  "Récupération des catégories...",
                                  "Récupération des devises...",
                                  "Récupération des taux de change...",
                                  "Récupération des banques...",
                                  "Récupération des comptes...",
                                  "Récupération des tiers..."};
    // The two securities steps come after the tiers step and before the operations step.
    if (titres) {
        s.push_back("Récupération des titres...");
        s.push_back("Récupération des cours des titres...");
    }
    s.push_back("Récupération des opérations. Veuillez patienter...");
    s.push_back("Préparation pour une première utilisation...");
    return s;
}

// ASSERT_GE stops only this helper, not the calling test. The caller's later checks still run.
void ExpectHeader(const std::vector<std::string>& lines) {
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], kHeader1);
    EXPECT_EQ(lines[1], "Version " + VersionProgramme());
    // The third line's content is not pinned, only required to be present.
    EXPECT_FALSE(lines[2].empty());
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], DateDuJour());
    EXPECT_EQ(lines[5], "");
}

// Exact whole-line match, unlike ContientFin which matches a line's end.
bool Contient(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Whether a line ends with the text (a stage's count line, whatever its count).
bool ContientFin(const std::vector<std::string>& lines, const std::string& suffix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.size() >= suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
}

TEST(LanceMigration, StepsInOrderWithAndWithoutSecurities) {
    // Each pass builds its own export, fixture and view, so the two settings share nothing.
    for (bool titres : {true, false}) {
        ExportFixture fx(test::kLignesMenage);
        RunFixture run(fx.Path());
        run.ctx.bImportTitres = titres;
        ScriptedView view;
        // Index 0 takes the first classification offered. With this export that is hct 1, field
        // "lHcls1".
        view.choixClassification = 0;
        LanceMigration(run.ctx, view);

        EXPECT_EQ(StatutsDuPilote(view), StatutsAttendus(titres)) << "titres=" << titres;
        EXPECT_TRUE(run.ctx.bTrtOK);
        EXPECT_FALSE(run.ctx.bAnnulation);
        EXPECT_TRUE(view.erreurs.empty());
        // The view counts hourglass shows up and hides down, so 0 means every show was paired with
        // a hide.
        EXPECT_EQ(view.sablier, 0) << "every hourglass is taken off again";
        EXPECT_EQ(view.table.iPosition, view.table.iMaximum) << "the bars end full";
        EXPECT_EQ(view.total.iPosition, view.total.iMaximum);
        EXPECT_EQ(view.table.iMaximum, 15);
        // Before the final fill: 2 + 1 + 1 for the set-up, the stage steps, 2 + 2 for the finish.
        ASSERT_GE(view.positionsTotal.size(), 2u);
        // Reads the total-bar position three entries before the last, before the final fill. The
        // two settings differ by 6 steps: 29 with securities, 23 without.
        EXPECT_EQ(view.positionsTotal[view.positionsTotal.size() - 3], titres ? 29 : 23) << "titres=" << titres;
        EXPECT_EQ(run.ctx.hctClasse, 1);
        EXPECT_EQ(run.ctx.sChpClasse, "lHcls1");
        EXPECT_TRUE(std::filesystem::exists(fx.Path())) << "the user's export is never deleted";
        const auto lines = run.Lignes();
        // A stage that ran has its count line in the report.
        EXPECT_EQ(ContientFin(lines, " titres importés"), titres);
        EXPECT_EQ(ContientFin(lines, " cours de titre importés"), titres);
        EXPECT_TRUE(ContientFin(lines, " devises importées"));

        ExpectHeader(lines);
        ASSERT_GE(lines.size(), 11u);
        // The seventh report line names the export used instead of the Money file.
        EXPECT_EQ(lines[6], "Lecture du fichier Microsoft Money 2005 non effectuée : base exportée existante " +
                                fx.Path());
        EXPECT_EQ(lines[7], "Création du fichier Fintrove : " + run.sDossier);
        EXPECT_EQ(lines[8], "Fichier Fintrove créé");
        // A successful report ends with a blank line and then the rejection summary.
        EXPECT_EQ(lines[lines.size() - 2], "");
        EXPECT_EQ(lines.back(), "Aucune transaction rejetée");
    }
}

// Reusing one context checks that a run does not carry over rows or counts from the previous run.
// The same number of pumps proves the second run walked the same rows.
TEST(LanceMigration, ASecondRunOnTheSameContextPumpsOnTheSameRows) {
    ExportFixture fx(test::kLignesMenage);
    RunFixture run(fx.Path());
    std::vector<int> pompes;
    for (int i = 0; i < 2; ++i) {
        ScriptedView view;
        LanceMigration(run.ctx, view);
        ASSERT_TRUE(run.ctx.bTrtOK) << "run " << i;
        // Collected per run; compared only after both runs have succeeded.
        pompes.push_back(view.pompes);
    }
    EXPECT_EQ(pompes[0], pompes[1]);
}

TEST(LanceMigration, CancelDuringAStageSkipsTheRest) {
    ExportFixture fx(test::kLignesMenage);
    RunFixture run(fx.Path());
    ScriptedView view;
    bool pressed = false;
    // The view calls this hook on each pump. The pressed flag makes the cancellation request
    // happen once, at the first pump of the accounts stage.
    view.aLaPompe = [&](ScriptedView& v) {
        if (!pressed && v.DernierStatut() == "Récupération des comptes...") {
            pressed = true;
            // With the view's default reply this confirms the question, which sets bAnnulation.
            DemandeAnnulation(run.ctx, v);
        }
    };
    LanceMigration(run.ctx, view);

    // Exactly one confirmation box, with the texts below.
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].sTitre, "Migration en cours");
    EXPECT_EQ(view.questions[0].sInstruction, "Confirmez-vous l'annulation du traitement ?");
    EXPECT_EQ(view.questions[0].sContenu, "Si vous annulez le traitement, votre nouveau dossier ne sera pas créé.");
    EXPECT_TRUE(run.ctx.bAnnulation);
    EXPECT_FALSE(run.ctx.bTrtOK);
    const auto statuts = StatutsDuPilote(view);
    // No driver status follows the stage during which the cancellation was confirmed.
    EXPECT_EQ(statuts.back(), "Récupération des comptes...");
    EXPECT_NE(view.total.iPosition, view.total.iMaximum) << "no final fill after a cancellation";

    // What ran shows in the stages' count lines: those before the cancellation and the one under
    // way, none after it. The finishing steps never showed their status (above); the dossier rows
    // they would have written are checked in DossierPrepTest.
    const auto lines = run.Lignes();
    for (const char* ran : {" catégories importées", " devises importées", " banques importées"}) {
        EXPECT_TRUE(ContientFin(lines, ran)) << ran;
    }
    // The accounts stage stops early but still writes its count line, here with 0.
    EXPECT_TRUE(Contient(lines, "0 comptes/portefeuilles importés")) << "the stage under way still ends";
    for (const char* skipped : {" tiers importés", " transactions importées", " transactions virements importées",
                                " transactions titres importées"}) {
        EXPECT_FALSE(ContientFin(lines, skipped)) << skipped;
    }
    // The summary, then the line that takes back "Fichier Fintrove créé": no dossier was made.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "");
    // The cancellation line comes after a blank line and before the line saying no dossier was
    // made.
    EXPECT_EQ(lines[lines.size() - 2], "Traitement annulé par l'utilisateur");
    EXPECT_EQ(lines.back(), "Fichier Fintrove non créé : " + run.sDossier);
}

TEST(LanceMigration, NoAfterYesBeforeTheNextCheckLetsTheRunGoOn) {
    ExportFixture fx(test::kLignesMenage);
    RunFixture run(fx.Path());
    ScriptedView view;
    // The first request is answered Yes and the second No.
    view.reponses = {idYes, idNo};
    bool pressed = false;
    view.aLaPompe = [&](ScriptedView& v) {
        if (!pressed && v.DernierStatut() == "Récupération des devises...") {
            pressed = true;
            // The second request, answered No, clears the flag before the run next checks it, so
            // the run carries on to a normal end.
            DemandeAnnulation(run.ctx, v);
            EXPECT_TRUE(run.ctx.bAnnulation);
            DemandeAnnulation(run.ctx, v);
        }
    };
    LanceMigration(run.ctx, view);
    // The final flag and the normal closing line show the earlier Yes was withdrawn.
    EXPECT_FALSE(run.ctx.bAnnulation);
    EXPECT_TRUE(run.ctx.bTrtOK);
    EXPECT_EQ(run.Lignes().back(), "Aucune transaction rejetée");
}

TEST(LanceMigration, FailedExportLeavesHeaderAndFailureLinesOnly) {
    const std::string tmp = test::CheminTemporaire("tmpdir");
    std::filesystem::create_directory(tmp);
    // Points temporary files at a directory the test owns, so it can check no temporary export is
    // left. The 1 overwrites any existing value.
    setenv("TMPDIR", tmp.c_str(), 1);
    {
        // No existing export, so the run must export the Money file at sNomFicMNY, which does not
        // exist.
        RunFixture run("");
        run.ctx.sNomFicMNY = tmp + "/absent.mny";
        // Set so the report can be checked never to contain it.
        run.ctx.sMdpMoney = "Motdepasse-Secret-42";
        ScriptedView view;
        LanceMigration(run.ctx, view);

        EXPECT_FALSE(run.ctx.bTrtOK);
        // The export names the cause in its own box, then the run gives its closing box.
        ASSERT_EQ(view.erreurs.size(), 2u);
        EXPECT_EQ(view.erreurs[0].sInstruction, "Le fichier Microsoft Money est introuvable");
        EXPECT_EQ(run.ctx.eEchecExport, EchecExport::FichierAbsent);
        EXPECT_EQ(view.erreurs[1].sInstruction,
                  "Une erreur est survenue pendant le traitement. Consultez le compte rendu du traitement.");
        EXPECT_EQ(view.erreurs[1].sContenu,
                  "Une erreur irrécupérable est survenue pendant la lecture du fichier Microsoft Money à convertir. "
                  "Consultez le compte rendu du traitement.");
        const auto lines = run.Lignes();
        ExpectHeader(lines);
        EXPECT_GT(lines.size(), 6u) << "the export says why it failed";
        for (const char* absent : {"Aucune transaction rejetée", "Traitement annulé par l'utilisateur", "ATTENTION",
                                   "Fichier Fintrove créé", "<no CRLF>"}) {
            EXPECT_FALSE(Contient(lines, absent)) << absent;
        }
        // Every report line is searched for the password.
        for (const auto& l : lines) EXPECT_EQ(l.find("Motdepasse-Secret-42"), std::string::npos) << l;
        for (const auto& f : std::filesystem::directory_iterator(tmp)) {
            // rfind with position 0 tests for a prefix. No file in the directory may start with
            // "Ms2".
            EXPECT_NE(f.path().filename().string().rfind("Ms2", 0), 0u) << "temporary export left: " << f.path();
        }
    }
    unsetenv("TMPDIR");
    std::filesystem::remove_all(tmp);
}

TEST(LanceMigration, ApplicationErrorUnwindsSilently) {
    ExportFixture fx(test::kLignesMenage);
    RunFixture run(fx.Path());
    ScriptedView view;
    // The hook runs when the classification dialog would appear, so the error strikes before any
    // stage.
    view.aLaClassification = [](ScriptedView& v, const std::vector<Classification>&) -> int {
        v.AfficheSablier(false);   // balance nothing: the run must not rely on the view's state
        v.AfficheSablier(true);
        ErreurAppli(v, "Migr", "ImporteCRNC_EXCHG", 50, "Erreur handle devise \"from\" 9 non trouvé");
    };
    LanceMigration(run.ctx, view);
    EXPECT_FALSE(run.ctx.bTrtOK);
    ASSERT_EQ(view.erreursAppli.size(), 1u);
    // The message is joined as "unit/function/number: text".
    EXPECT_EQ(view.erreursAppli[0], "Migr/ImporteCRNC_EXCHG/50: Erreur handle devise \"from\" 9 non trouvé");
    // An application error shows its own message only, with no closing box.
    EXPECT_TRUE(view.erreurs.empty()) << "a silent abort shows no second box";
    EXPECT_TRUE(std::filesystem::exists(fx.Path()));
    const auto lines = run.Lignes();
    ASSERT_GE(lines.size(), 2u);
    // The report keeps "Fichier Fintrove créé" as its second-to-last line, followed only by the
    // take-back line.
    EXPECT_EQ(lines[lines.size() - 2], "Fichier Fintrove créé") << "no summary after an abort";
    EXPECT_EQ(lines.back(), "Fichier Fintrove non créé : " + run.sDossier);
}

TEST(LanceMigration, ExportMissingATableGivesAClearErrorAndNoSummary) {
    // An old export without BILL: the schedules cannot be read.
    ExportFixture fx(std::string(test::kLignesMenage) + "DROP TABLE BILL;");
    RunFixture run(fx.Path());
    ScriptedView view;
    LanceMigration(run.ctx, view);
    EXPECT_FALSE(run.ctx.bTrtOK);
    ASSERT_EQ(view.erreurs.size(), 1u);
    // The box text names the missing table in lower case.
    EXPECT_NE(view.erreurs[0].sContenu.find("bill"), std::string::npos) << view.erreurs[0].sContenu;
    EXPECT_EQ(view.sablier, 0);
    EXPECT_FALSE(Contient(run.Lignes(), "Aucune transaction rejetée"));
}

TEST(LanceMigration, AContextWithoutTheDataModuleDoesNotStart) {
    ExportFixture fx(test::kLignesMenage);
    RunFixture run(fx.Path());
    // A null module must stop the run before it writes the report or the dossier.
    run.ctx.dmBase = nullptr;
    ScriptedView view;
    LanceMigration(run.ctx, view);
    EXPECT_FALSE(run.ctx.bTrtOK);
    // bDemarre stays false, which tells this case apart from a run that began and failed.
    EXPECT_FALSE(run.ctx.bDemarre);
    ASSERT_EQ(view.erreurs.size(), 1u);
    EXPECT_EQ(view.erreurs[0].sInstruction, "La migration ne peut pas commencer.");
    EXPECT_NE(view.erreurs[0].sContenu.find("Le module de données n'est pas créé"), std::string::npos)
        << view.erreurs[0].sContenu;
    EXPECT_FALSE(std::filesystem::exists(run.sLog)) << "nothing written";
    EXPECT_FALSE(std::filesystem::exists(run.sDossier));
}

TEST(LanceMigration, NotAnExportFailsClearly) {
    const std::string notExport = test::CheminTemporaire("foreign.db");
    // A database with one unrelated table, so it opens but is not an export.
    test::ExecuteSql(notExport, "CREATE TABLE t (x);");
    {
        RunFixture run(notExport);
        ScriptedView view;
        LanceMigration(run.ctx, view);
        EXPECT_FALSE(run.ctx.bTrtOK);
        ASSERT_EQ(view.erreurs.size(), 1u);
        EXPECT_NE(view.erreurs[0].sContenu.find("exportation"), std::string::npos) << view.erreurs[0].sContenu;
    }
    // The input file is not deleted even though it was rejected.
    EXPECT_TRUE(std::filesystem::exists(notExport));
    std::filesystem::remove(notExport);
}

TEST(LanceMigration, UnwritableReportEndsTheRunBeforeAnythingElse) {
    ExportFixture fx(test::kLignesMenage);
    RunFixture run(fx.Path());
    // The report cannot be created in a folder that does not exist.
    run.ctx.sNomFicLog = "/nonexistent-folder/dossier_log.txt";
    ScriptedView view;
    LanceMigration(run.ctx, view);
    EXPECT_FALSE(run.ctx.bTrtOK);
    ASSERT_EQ(view.erreurs.size(), 1u);
    EXPECT_NE(view.erreurs[0].sContenu.find("/nonexistent-folder/dossier_log.txt"), std::string::npos);
    // Only the first status appears: nothing runs once the report cannot be written.
    EXPECT_EQ(StatutsDuPilote(view).size(), 1u) << "no step after the report";
    EXPECT_TRUE(std::filesystem::exists(fx.Path()));
}

TEST(LanceMigration, AFailureNamesTheDossierByItsFinalPathAndLeavesNothingBeside) {
    ExportFixture fx(test::kLignesMenage);
    RunFixture run(fx.Path());
    ScriptedView view;
    std::string travail;
    // A failure of the system whose text names the file the dossier is built in.
    view.aLaPompe = [&](ScriptedView& v) {
        // The check on travail makes the throw happen once, at the first pump of the currencies
        // stage.
        if (v.DernierStatut() != "Récupération des devises..." || !travail.empty()) return;
        // The working path the dossier is being built in, read from the context during the run.
        travail = run.ctx.sNomFicFVDTravail;
        // ENOSPC with a message naming the working file, as a system failure would.
        throw std::system_error(ENOSPC, std::generic_category(), "écriture de " + travail);
    };
    LanceMigration(run.ctx, view);
    EXPECT_FALSE(run.ctx.bTrtOK);
    ASSERT_FALSE(travail.empty());
    EXPECT_NE(travail, run.sDossier) << "the dossier is built aside";
    ASSERT_EQ(view.erreurs.size(), 1u);
    const std::string& texte = view.erreurs[0].sContenu;
    // The box opens with the full-disk cause, and its text names the final dossier path in place
    // of the working one.
    EXPECT_EQ(texte.rfind("Le disque est plein", 0), 0u) << texte;
    EXPECT_EQ(texte.find(travail), std::string::npos) << texte;
    EXPECT_NE(texte.find("écriture de " + run.sDossier), std::string::npos) << texte;
    // Neither the final nor the working file is left after the failure.
    EXPECT_FALSE(std::filesystem::exists(run.sDossier));
    EXPECT_FALSE(std::filesystem::exists(travail));
    EXPECT_TRUE(Contient(run.Lignes(), "Le disque est plein : libérez de la place puis relancez la migration."))
        << "the report names the cause too";
}

TEST(LanceMigration, AFailedReRunLeavesTheEarlierReportWithItsDossier) {
    ExportFixture fx(test::kLignesMenage);
    RunFixture run(fx.Path());
    {
        ScriptedView view;
        LanceMigration(run.ctx, view);
        ASSERT_TRUE(run.ctx.bTrtOK);
    }
    // The first run's dossier and report, byte for byte, to compare against after each failed
    // re-run.
    const std::string dossier = test::LitFichier(run.sDossier), rapport = test::LitFichier(run.sLog);
    // Built like the report path: ".../dossier.fvd" becomes ".../dossier_echec_log.txt".
    const std::string sEchec = run.sDossier.substr(0, run.sDossier.size() - 4) + "_echec_log.txt";
    // Each way a re-run can end without its dossier: a failure of the system, a cancellation.
    struct Cas {
        const char* quoi;
        std::function<void(ScriptedView&, TfMigration&)> aLaPompe;
        const char* ligneAttendue;
    };
    const Cas cas[] = {
        {"disk failure",
         [](ScriptedView& v, TfMigration&) {
             // EIO during the tiers stage, after the dossier from the first run already exists.
             if (v.DernierStatut() == "Récupération des tiers...") throw std::system_error(EIO, std::generic_category(), "écriture");
         },
         "Erreur de lecture ou d'écriture sur le disque"},
        {"cancellation",
         [](ScriptedView& v, TfMigration& ctx) {
             // Sets the flag directly, so no confirmation box is involved.
             if (v.DernierStatut() == "Récupération des tiers...") ctx.bAnnulation = true;
         },
         "Traitement annulé par l'utilisateur"},
    };
    for (const auto& c : cas) {
        // A failed run rewrites sNomFicLog to the failure report, so each case starts again from
        // the normal report path.
        run.ctx.sNomFicLog = run.sLog;
        ScriptedView view;
        view.aLaPompe = [&](ScriptedView& v) { c.aLaPompe(v, run.ctx); };
        LanceMigration(run.ctx, view);
        // The cancellation case leaves the flag set, so it is cleared before the checks and the
        // next case.
        run.ctx.bAnnulation = false;
        EXPECT_FALSE(run.ctx.bTrtOK) << c.quoi;
        EXPECT_EQ(test::LitFichier(run.sDossier), dossier) << c.quoi;
        EXPECT_EQ(test::LitFichier(run.sLog), rapport) << c.quoi << ": the earlier report stays with its dossier";
        // The run stores the path its own report was redirected to.
        EXPECT_EQ(run.ctx.sNomFicLog, sEchec) << c.quoi << ": the run names where its own report went";
        const auto lines = test::LignesRapport(sEchec);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.rfind(c.ligneAttendue, 0) == 0; }))
            << c.quoi;
        // The closing line adds that the existing dossier stays as it was.
        EXPECT_EQ(lines.back(), "Fichier Fintrove non créé : " + run.sDossier +
                                    " (le dossier existant reste tel qu'il était)")
            << c.quoi;
    }
    std::filesystem::remove(sEchec);
}

TEST(ChoisitClassification, OffersOnlyClassificationsWithAField) {
    // A CT row with ctid 0 is never offered, and the field name comes from ctid. With rows hct
    // 1/ctid 1, hct 2/ctid 0 and hct 3/ctid 2, two rows are offered, and choice 1 takes hct 3 with
    // field "lHcls2".
    struct Case {
        const char* szLignes;
        // -1 declines the dialog, leaving hct -1 and an empty field.
        int iChoix;
        size_t nProposees;   // 0: no dialog at all
        int hctAttendu;
        const char* szChamp;
    };
    const Case cases[] = {
        {"INSERT INTO CT (hct, szFull, ctid) VALUES (1, 'Projets', 1), (2, 'Sans', 0), (3, 'Lieux', 2);", 1, 2, 3,
         "lHcls2"},
        {"INSERT INTO CT (hct, szFull, ctid) VALUES (1, 'Projets', 1);", -1, 1, -1, ""},   // declined
        {"INSERT INTO CT (hct, szFull, ctid) VALUES (2, 'Sans', 0);", 0, 0, -1, ""},
        {"", 0, 0, -1, ""},
    };
    for (const Case& c : cases) {
        // An empty string gives an export with no CT rows at all.
        ExportFixture fx(c.szLignes);
        RunFixture run(fx.Path());
        ScriptedView view;
        view.choixClassification = c.iChoix;
        LanceMigration(run.ctx, view);
        // Each run shows the dialog at most once, and not at all when nothing qualifies.
        EXPECT_EQ(view.classificationsProposees.size(), c.nProposees ? 1u : 0u) << c.szLignes;
        if (c.nProposees) {
            EXPECT_EQ(view.classificationsProposees[0].size(), c.nProposees) << c.szLignes;
        }
        // When nothing is chosen or offered, the context keeps hct -1 and an empty field.
        EXPECT_EQ(run.ctx.hctClasse, c.hctAttendu) << c.szLignes;
        EXPECT_EQ(run.ctx.sChpClasse, c.szChamp) << c.szLignes;
    }
}

}  // namespace
}  // namespace fvd
