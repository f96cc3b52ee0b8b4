// The export step drives the converter: progress from its log, the
// password on standard input, and each way it can fail.
#include "migration/lancement/ExporteConvertisseur.h"
#include "migration/lancement/ExporteJournal.h"
#include "migration/lancement/ExporteMNY.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/TfMigration.h"
#include "migration/tests/ReportFile.h"
#include "migration/tests/ScriptedView.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>

using namespace fvd;
using namespace fvd::test;
namespace fs = std::filesystem;

namespace {

// Dialog texts the step shows, compared word for word below.
const char* const kPasDemarre = "Le traitement java n'a pas démarré. Veuillez installer une JRE version 1.7 minimum";
const char* const kMotDePasse =
    "Mot de passe Money incorrect ou fichier source non reconnu comme un fichier Microsoft Money 2005";
const char* const kErreurLecture = "Erreur pendant l'exécution de la lecture du fichier Microsoft Money 2005";

// A private TMPDIR for one test, so the step's temporary folder can be seen to go.
class TmpDirDeTest {
public:
    // mkdtemp fills the XXXXXX of the pattern in place and returns it. TMPDIR then points there,
    // so the step creates its private folder inside.
    TmpDirDeTest() {
        std::string pattern = (fs::temp_directory_path() / "exportemnyXXXXXX").string();
        FChemin = mkdtemp(pattern.data());
        const char* old = std::getenv("TMPDIR");
        FAncien = old ? old : "";
        // Remembers whether TMPDIR was set at all, so the destructor unsets it instead of leaving
        // it empty.
        FAvait = old != nullptr;
        setenv("TMPDIR", FChemin.c_str(), 1);
    }
    ~TmpDirDeTest() {
        if (FAvait) setenv("TMPDIR", FAncien.c_str(), 1);
        else unsetenv("TMPDIR");
        std::error_code ec;
        fs::remove_all(FChemin, ec);
    }
    std::string operator/(const std::string& n) const { return FChemin + "/" + n; }
    // Entries other than the ones the test made itself.
    size_t NbDossiersPrives() const {
        size_t n = 0;
        // Only names starting with "mny2fvd" are counted.
        for (const auto& e : fs::directory_iterator(FChemin)) n += e.path().filename().string().rfind("mny2fvd", 0) == 0;
        return n;
    }

private:
    std::string FChemin, FAncien;
    bool FAvait = false;
};

struct ExportRun {
    TmpDirDeTest tmp;
    TfMigration ctx;
    ScriptedView view;
    ExportRun(const std::string& money, const std::string& password) {
        ctx.sNomFicMNY = money;
        ctx.sMdpMoney = password;
        ctx.sNomFicLog = tmp / "rapport_log.txt";
        // The report file is created before the step so its lines can be read back afterwards.
        ctx.fLog = RapportMigration::Cree(ctx.sNomFicLog);
        ctx.sNomFicMDB = tmp / "Ms2test.tmp";
        // An empty file at the export path, whose content the step must replace with the
        // converter's output.
        std::ofstream(ctx.sNomFicMDB).close();
    }
    std::vector<std::string> Rapport() {
        ctx.fLog->Ferme();
        return LignesRapport(ctx.sNomFicLog);
    }
    // A shell script, executable by its owner only, stands in for the converter.
    std::string Script(const std::string& body) {
        std::string path = tmp / "convertisseur.sh";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0700);
        return path;
    }
};

std::string Lit(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Fixture(const char* name) { return std::string(FVD_SHARED_DIR) + "/fixtures/" + name; }

}  // namespace

TEST(ExporteJournal, ReadsTheTableCountAndProgressAsTheRunDoes) {
    struct Case { std::vector<std::string> lines; long count; };
    const Case cases[] = {
        {{"> Adding tables 83", "< endCopyTable ACCT"}, 83},
        {{"start", "> Adding tables:12"}, 12},             // found on the last line too
        {{"x> Adding tables  -4"}, -4},                   // blanks and a sign allowed
        {{"> Adding tables 12 tables", "more"}, 0},        // not a plain integer
        {{"> Adding tables", "more"}, 0},
        {{"no marker", "> Adding tables 5"}, 5},
        {{"only one line without marker 77"}, 0},
        {{}, 0},
        {{"> Adding tables 99999999999"}, 0},
    };
    // Zero means no usable count: trailing words, a missing number, no marker, empty input or a
    // value too large all give 0. A negative number is read as given.
    for (const auto& c : cases) EXPECT_EQ(NbTablesAnnonce(c.lines), c.count) << (c.lines.empty() ? "" : c.lines[0]);

    // The last line may be half written: it is kept, not counted.
    AvancementExport a = LitAvancement({"> Adding tables 3", "< endCopyTable A", "< endCopyTable B", "< endCopyT"});
    // Of the three lines after the count, only the two complete endCopyTable lines count; the cut
    // last line is kept in sDerniereLigne.
    EXPECT_EQ(a.iTablesFinies, 2);
    EXPECT_EQ(a.sDerniereLigne, "< endCopyT");
    // A lone line is also the last one, so it is not counted.
    EXPECT_EQ(LitAvancement({"< endCopyTable A"}).iTablesFinies, 0);
}

TEST(ExporteMNY, PassesThePasswordOnStandardInputAndFinishesOnDone) {
    ExportRun run("/chemin/Mon fichier.mny", "mot de passe secret");
    // The script records its arguments, standard input, working folder and that folder's mode in
    // rec, which lies outside the private folder and outlives it.
    std::string rec = run.tmp / "rec";
    fs::create_directory(rec);
    // Writes fewer table lines than announced, then "< DONE": the export is complete.
    std::string script = run.Script("printf '%s\\n' \"$@\" > " + rec + "/args; cat > " + rec + "/stdin; pwd > " + rec +
                                    "/cwd; stat -c %a . > " + rec + "/mode\n"
                                    "echo export > \"$2\"; printf '> Adding tables 3\\n< endCopyTable A\\n' > log.txt\n"
                                    "sleep 0.1; echo '< DONE' >> log.txt");
    // The script writes its export to its second argument, announces three tables and finishes
    // one, then appends "< DONE" after a short delay. DONE marks the export complete despite the
    // missing tables.
    ASSERT_TRUE(ExporteAvecConvertisseur(run.ctx, run.view, script));

    std::string cwd = Lit(rec + "/cwd");
    // Drops the newline pwd wrote.
    cwd.pop_back();
    // The log in the private folder, named; nothing on the error stream but the run's own words.
    EXPECT_EQ(Lit(rec + "/args"), "/chemin/Mon fichier.mny\n" + cwd + "/export.db\n--log=" + cwd + "/log.txt\n--quiet\n");
    // The password arrives on standard input, followed by a newline.
    EXPECT_EQ(Lit(rec + "/stdin"), "mot de passe secret\n");
    // The private folder is open to its owner only.
    EXPECT_EQ(Lit(rec + "/mode"), "700\n");
    EXPECT_FALSE(fs::exists(cwd)) << "private folder left behind";
    EXPECT_EQ(Lit(run.ctx.sNomFicMDB), "export\n");
    EXPECT_EQ(run.view.table.iMaximum, 3);
    // The overall maximum is tables / 3 + 28, so 3 tables give 1 + 28 = 29.
    EXPECT_EQ(run.view.total.iMaximum, 3 / 3 + 28);
    EXPECT_TRUE(run.view.erreurs.empty());
    // The password text must appear on no report line.
    for (const auto& line : run.Rapport()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST(ExporteMNY, AFullOrFailingTemporaryDiskIsNamedNotTakenForAMoneyProblem) {
    struct Case { const char* what; std::string body; EchecExport cause; const char* debut; };
    const Case cases[] = {
        {"full before the log", "exit 7", EchecExport::DisquePlein, "Le disque est plein"},
        {"full after the log", "echo 'Error: database or disk is full' > log.txt; exit 7", EchecExport::DisquePlein,
         "Le disque est plein"},
        {"full during the tables", "printf '> Adding tables 3\\n< endCopyTable A\\n' > log.txt; sleep 0.1; exit 7",
         EchecExport::DisquePlein, "Le disque est plein"},
        {"cannot write", "echo 'Error: disk I/O error' > log.txt; exit 8", EchecExport::EcritureImpossible,
         "Le répertoire temporaire ne peut pas être écrit"},
    };
    for (const auto& c : cases) {
        ExportRun run("/x.mny", "");
        // Exit 7 with no log at all still counts as a full disk, so the exit status alone can give
        // the cause.
        EXPECT_FALSE(ExporteAvecConvertisseur(run.ctx, run.view, run.Script(c.body))) << c.what;
        EXPECT_EQ(run.ctx.eEchecExport, c.cause) << c.what;
        ASSERT_EQ(run.view.erreurs.size(), 1u) << c.what;
        EXPECT_EQ(run.view.erreurs[0].sInstruction.rfind(c.debut, 0), 0u) << c.what << ": " << run.view.erreurs[0].sInstruction;
        const auto rapport = run.Rapport();
        ASSERT_FALSE(rapport.empty()) << c.what;
        // The cause heads both the dialog's instruction and the report's first line.
        EXPECT_EQ(rapport[0].rfind(c.debut, 0), 0u) << c.what << ": the report names it first";
        // No report line puts the failure on the password.
        for (const auto& l : rapport) EXPECT_EQ(l.find("Mot de passe"), std::string::npos) << c.what << ": " << l;
    }
}

TEST(ExporteMNY, ReportsEachWayTheConverterCanFail) {
    struct Case { const char* what; std::string body; const char* dialog; std::vector<std::string> report; };
    // When there is no log, the converter never started, and the report adds its path. A log
    // without a positive count, or with an error before it, points at the password or file type. A
    // log that stops before the announced tables are done is a read error.
    const Case cases[] = {
        {"no log at all", "exit 3", kPasDemarre, {kPasDemarre, "<converter>"}},
        {"no positive table count", "echo '> Adding tables x' > log.txt", kMotDePasse, {kMotDePasse}},
        {"error before the count", "echo 'Error: wrong Money password' > log.txt; exit 1", kMotDePasse, {kMotDePasse}},
        {"ends before the last table", "printf '> Adding tables 3\\n< endCopyTable A\\n< endCopyTable B\\n' > log.txt",
         kErreurLecture, {kErreurLecture}},
    };
    for (const auto& c : cases) {
        ExportRun run("/x.mny", "");
        std::string script = run.Script(c.body);
        EXPECT_FALSE(ExporteAvecConvertisseur(run.ctx, run.view, script)) << c.what;
        ASSERT_EQ(run.view.erreurs.size(), 1u) << c.what;
        EXPECT_EQ(run.view.erreurs[0].sInstruction, c.dialog) << c.what;
        EXPECT_EQ(run.view.erreurs[0].sTitre, kTitreMigration);
        std::vector<std::string> expected = c.report;
        // The placeholder becomes the script path, known only once the script was written.
        for (auto& line : expected)
            if (line == "<converter>") line = script;
        EXPECT_EQ(run.Rapport(), expected) << c.what;
        // The private folder is gone after every failure.
        EXPECT_EQ(run.tmp.NbDossiersPrives(), 0u) << c.what;
        // None of these cases has a cause of its own, so the generic one is kept.
        EXPECT_EQ(run.ctx.eEchecExport, EchecExport::Convertisseur) << c.what << ": no cause of its own";
    }

    ExportRun missing("/x.mny", "");
    std::string absent = missing.tmp / "absent";
    // A converter that cannot be started gives no dialog. The report holds the system's error
    // text, then the path tried.
    EXPECT_FALSE(ExporteAvecConvertisseur(missing.ctx, missing.view, absent));
    EXPECT_TRUE(missing.view.erreurs.empty());
    EXPECT_EQ(missing.Rapport(), (std::vector<std::string>{"No such file or directory", absent}));
}

TEST(ExporteMNY, ACancellationDuringTheExportStopsTheConverterAndIsNoReadError) {
    ExportRun run("/x.mny", "");
    // In the script, exec makes sleep take over the shell's process, so the recorded pid is the
    // process that must be stopped.
    const std::string pid = run.tmp / "pid";
    // A converter that announces its tables and then works for a long time.
    const std::string script = run.Script("echo $$ > " + pid + "; printf '> Adding tables 3\\n' > log.txt; exec sleep 30");
    int pompes = 0;
    run.view.aLaPompe = [&](ScriptedView&) {
        if (++pompes == 20) run.ctx.bAnnulation = true;   // the user confirmed "Annuler" (Ctrl+C)
    };
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_FALSE(ExporteAvecConvertisseur(run.ctx, run.view, script));
    // The converter would sleep 30 s, so ending in under 10 s shows the step stopped it.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10)) << "stopped, not waited for";
    EXPECT_TRUE(run.view.erreurs.empty()) << run.view.erreurs[0].sInstruction;
    // A cancellation is followed by neither a dialog nor a report line.
    EXPECT_TRUE(run.Rapport().empty()) << "a cancellation writes no failure line";
    std::ifstream in(pid);
    pid_t convertisseur = 0;
    ASSERT_TRUE(static_cast<bool>(in >> convertisseur));
    // Signal 0 sends nothing and only tests whether the process can be signalled; a failure means
    // it is gone.
    EXPECT_NE(kill(convertisseur, 0), 0) << "the converter still runs";
    EXPECT_EQ(run.tmp.NbDossiersPrives(), 0u);
}

TEST(ExporteMNY, ExportsARealMoneyFileWithTheConverterBesideTheProgram) {
    // Skipped when the real converter or the sample files are absent.
    if (!fs::exists(CheminConvertisseur())) GTEST_SKIP() << "mnyexport not built beside the tests";
    if (!fs::exists(Fixture("sunset01.mny"))) GTEST_SKIP() << "Money sample files not found; test skipped";
    ExportRun run(Fixture("sunset01.mny"), "");
    ASSERT_TRUE(ExporteMNY(run.ctx, run.view)) << (run.view.erreurs.empty() ? "" : run.view.erreurs[0].sInstruction);
    // 83 tables give a maximum of 83 / 3 + 28 = 27 + 28 = 55, and the table bar ends at 83.
    EXPECT_EQ(run.view.table.iMaximum, 83);
    EXPECT_EQ(run.view.total.iMaximum, 83 / 3 + 28);
    EXPECT_EQ(run.view.table.iPosition, 83);
    EXPECT_EQ(run.tmp.NbDossiersPrives(), 0u);
    // Every status shown during the export starts with the reading label.
    for (const auto& s : run.view.statuts) EXPECT_EQ(s.rfind("Lecture du fichier Microsoft Money 2005 : ", 0), 0u) << s;

    sqlite3* db = nullptr;
    // The export is an SQLite database. Its _export table records the table count, which must
    // match the 83 announced.
    ASSERT_EQ(sqlite3_open_v2(run.ctx.sNomFicMDB.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM _export WHERE key = 'tables'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "83");
    sqlite3_finalize(st);
    sqlite3_close(db);

    // The converter's exit code names the cause, in the box, the report and the run context.
    struct Case { std::string money; const char* password; EchecExport cause; const char* instruction; };
    // A wrong password, a password given for an unprotected file and a missing file each get their
    // own cause. Each also gets the same single line in the dialog and the report.
    const Case cases[] = {
        {Fixture("money2004-pwd.mny"), "pas le bon", EchecExport::MotDePasseIncorrect, "Mot de passe Money incorrect"},
        {Fixture("money2002.mny"), "inutile", EchecExport::MotDePasseInutile,
         "Ce fichier Microsoft Money n'a pas de mot de passe"},
        {"/nulle/part/absent.mny", "", EchecExport::FichierAbsent, "Le fichier Microsoft Money est introuvable"},
    };
    for (const Case& c : cases) {
        ExportRun wrong(c.money, c.password);
        EXPECT_FALSE(ExporteMNY(wrong.ctx, wrong.view)) << c.instruction;
        EXPECT_EQ(wrong.ctx.eEchecExport, c.cause) << c.instruction;
        ASSERT_EQ(wrong.view.erreurs.size(), 1u);
        EXPECT_EQ(wrong.view.erreurs[0].sInstruction, c.instruction);
        EXPECT_EQ(wrong.Rapport(), std::vector<std::string>{c.instruction});
    }
}
