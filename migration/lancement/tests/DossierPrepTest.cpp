// The new dossier from the template: copy and clean-up, the last-code counters, the Dossier
// row, and what whole runs leave in the dossier (finished, cancelled early or late). Dossiers
// are read back through the engine after they are closed, and checked with `fvd check`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "data/ExportScript.h"
#include "data/TdmBase.h"
#include "data/tests/ExportFixture.h"
#include "engine/access/values/DateTimeValues.h"
#include "migration/lancement/DossierPrep.h"
#include "migration/contexte/Avancement.h"
#include "migration/contexte/TfMigration.h"
#include "migration/tests/DossierLu.h"
#include "migration/tests/ScriptedView.h"

namespace fvd {
namespace {

namespace fs = std::filesystem;
using test::CheminTemporaire;
using test::DossierLu;
using test::ExportFixture;
using test::ScriptedView;

// Path of the template in the build folder. CreeBaseFVDDepuis works on a copy, so tests may pass
// this path directly.
const std::string kModele = std::string(FVD_BIN_DIR) + "/Fintrove9.fvm";

// Also records "Annuler" switching and the pauses.
class VuePreparation : public ScriptedView {
public:
    // One entry per ActiveAnnulation call, in order, so a test can see "Annuler" disabled and then
    // enabled again.
    std::vector<bool> annuler;
    // Each pause length in milliseconds, in the order the preparation requested it.
    std::vector<int> pauses;
    void ActiveAnnulation(bool enabled) override { annuler.push_back(enabled); }
    void Pause(int ms) override { pauses.push_back(ms); }
};

// Collects temporary paths and removes each one on destruction. Removal errors are ignored, so a
// path never created or already moved costs nothing.
struct Fichiers {
    std::vector<std::string> chemins;
    std::string Nouveau(const std::string& nom) {
        chemins.push_back(CheminTemporaire(nom));
        return chemins.back();
    }
    ~Fichiers() {
        for (const auto& c : chemins) {
            std::error_code ignored;
            fs::remove(c, ignored);
        }
    }
};

// Each call builds a fresh table on the target database and assigns it to t, which destroys the
// table held before. The returned reference lets the caller chain Insert() and keep using t for
// field access.
TFVDTable& Table(std::unique_ptr<TFVDTable>& t, const char* nom) {
    t = std::make_unique<TFVDTable>();
    t->SetDatabaseName(kDbnCible);
    t->SetTableName(nom);
    t->Open();
    return *t;
}

// A template that holds what the preparation must remove: a second currency, a rate, a
// category, a Dossier row and AFF_CONTREVALEUR at 1.
void RemplitModele(const std::string& path) {
    // The template stays open in dm for every Table call below and is closed at the end.
    TdmBase dm;
    dm.OuvreBaseFVD(path);
    std::unique_ptr<TFVDTable> t;
    Table(t, "Devise").Insert();
    t->FieldByName("Code").SetAsString("USD");
    t->FieldByName("Lib").SetAsString("Dollar");
    t->Post();
    Table(t, "Changedv").Insert();
    t->FieldByName("Devise1").SetAsString("USD");
    t->FieldByName("Devise2").SetAsString("EUR");
    t->FieldByName("Cours").SetAsFloat(0.8);
    t->Post();
    Table(t, "Rubrique").Insert();
    t->FieldByName("Code").SetAsInteger(7);
    t->FieldByName("Lib").SetAsString("Loisirs");
    t->Post();
    Table(t, "Dossier").Insert();
    t->FieldByName("Nom").SetAsString("Ancien");
    t->Post();
    Table(t, "Param");
    t->SetIndexName("idxPrimaryKey");
    // On failure, ASSERT_TRUE returns from this void function, skipping the edit and the explicit
    // close.
    ASSERT_TRUE(t->FindKey({TFVDVariant::Ansi("AFF_CONTREVALEUR")}));
    t->Edit();
    t->FieldByName("Vn1").SetAsFloat(1);
    t->Post();
    // The table is released before the database closes, so no table outlives its connection.
    t.reset();
    dm.FermeBaseFVD();
}

// A copy of the template, filled by RemplitModele, among the files f removes.
std::string ModeleRempli(Fichiers& f) {
    // A fresh path among f's files, so the filled copy is removed with the test's other files.
    const std::string modele = f.Nouveau("modele.fvm");
    fs::copy_file(kModele, modele);
    RemplitModele(modele);
    return modele;
}

int FvdCheck(const std::string& path) {
    // Both paths go in single quotes for the shell, so folders with blanks pass. Output is
    // discarded and only the status from std::system is returned, 0 when the check passes.
    const std::string cmd = "'" + std::string(FVD_BIN_DIR) + "/fvd' check '" + path + "' > /dev/null 2>&1";
    return std::system(cmd.c_str());
}

TEST(DossierPrep, TemplateCopyReplacesTheFileAndIsCleaned) {
    Fichiers f;
    const std::string modele = ModeleRempli(f);
    TfMigration ctx;
    ctx.sNomFicFVD = f.Nouveau("dossier.fvd");
    { std::ofstream(ctx.sNomFicFVD) << "un fichier que l'utilisateur a accepté de remplacer"; }
    ctx.pbTable = {0, 5};
    {
        TdmBase dm;
        ctx.dmBase = &dm;
        VuePreparation vue;
        ASSERT_TRUE(CreeBaseFVDDepuis(ctx, vue, modele));
        EXPECT_TRUE(dm.dbCible.Connected()) << "the dossier stays open for the run";
        // The preparation disables "Annuler" while it copies and cleans, then enables it again.
        EXPECT_EQ(vue.annuler, (std::vector<bool>{false, true}));
        // The position ends at 5, the second value given to pbTable above.
        EXPECT_EQ(ctx.pbTable.iPosition, 5);
        ASSERT_GE(vue.pauses.size(), 5u);
        // Only the first five pauses are checked, each 500 ms; any later ones are not constrained.
        EXPECT_EQ(std::vector<int>(vue.pauses.begin(), vue.pauses.begin() + 5), std::vector<int>(5, 500));
        // FermeBaseFVD(ctx) closes the module reached through ctx.dmBase, which is dm here.
        FermeBaseFVD(ctx);
        EXPECT_FALSE(dm.dbCible.Connected());
    }

    // Checked only after dm is destroyed, so the file is no longer held.
    EXPECT_EQ(FvdCheck(ctx.sNomFicFVD), 0);
    DossierLu d(ctx.sNomFicFVD);
    // Only the base currency remains. The added currency, rate and category are removed, and the
    // display flag set to 1 in the template is back to 0.
    EXPECT_EQ(d.Codes("Devise"), std::vector<std::string>{"EUR"});
    EXPECT_EQ(d.NbLignes("Changedv"), 0);
    EXPECT_EQ(d.NbLignes("Rubrique"), 0);
    auto param = d.Param();
    EXPECT_EQ(param["AFF_CONTREVALEUR"].first, 0);
    // The cleanup targets specific rows; the template's other Param rows survive it.
    EXPECT_EQ(param.count("DER_CODE_RUB"), 1u) << "the other template rows stay";
}

// Only the run's own temporary dossier is built in private mode, and only when the module
// allows it; a dossier prepared in place (single steps, tests) commits each post.
TEST(DossierPrep, OnlyTheRunsTemporaryDossierIsBuiltPrivately) {
    struct Cas {
        bool bTravail, bPermise, bPrive;
    };
    // Only the first case, a working file with private build allowed, must build privately. A
    // dossier with no working file, or a module that forbids it, commits in place.
    for (const Cas c : {Cas{true, true, true}, Cas{false, true, false}, Cas{true, false, false}}) {
        Fichiers f;
        TfMigration ctx;
        ctx.sNomFicFVD = f.Nouveau("dossier.fvd");
        if (c.bTravail) ctx.sNomFicFVDTravail = f.Nouveau(".dossier.fvd.tmp");
        TdmBase dm;
        dm.bConstructionPriveePermise = c.bPermise;
        ctx.dmBase = &dm;
        VuePreparation vue;
        ASSERT_TRUE(CreeBaseFVDDepuis(ctx, vue, kModele));
        EXPECT_EQ(dm.dbCible.PrivateBuild, c.bPrive) << c.bTravail << c.bPermise;
        FermeBaseFVD(ctx);
        // The check reads the file the preparation actually wrote: the working file when one was
        // set, otherwise the dossier.
        EXPECT_EQ(FvdCheck(c.bTravail ? ctx.sNomFicFVDTravail : ctx.sNomFicFVD), 0);
    }
}

TEST(DossierPrep, TemplateThatCannotBeCopiedOrOpened) {
    Fichiers f;
    const std::string illisible = f.Nouveau("illisible.fvm");
    { std::ofstream(illisible) << "pas un dossier"; }
    TdmBase dm;
    {
        // Missing template: False, nothing written, "Annuler" enabled again.
        TfMigration ctx;
        ctx.dmBase = &dm;
        ctx.sNomFicFVD = f.Nouveau("absent.fvd");
        VuePreparation vue;
        EXPECT_FALSE(CreeBaseFVDDepuis(ctx, vue, f.Nouveau("absent.fvm")));
        // A failed copy must create nothing at the destination.
        EXPECT_FALSE(fs::exists(ctx.sNomFicFVD));
        // "Annuler" is re-enabled on the failure path as well.
        EXPECT_EQ(vue.annuler, (std::vector<bool>{false, true}));
    }
    {
        // Target folder missing: False.
        TfMigration ctx;
        ctx.dmBase = &dm;
        // The folder part is a fresh temporary path that is never created, so the dossier has
        // nowhere to go.
        ctx.sNomFicFVD = f.Nouveau("pas_de_dossier") + "/dossier.fvd";
        VuePreparation vue;
        EXPECT_FALSE(CreeBaseFVDDepuis(ctx, vue, kModele));
    }
    {
        // A template the engine cannot read: the engine's error goes on, nothing stays open.
        TfMigration ctx;
        ctx.dmBase = &dm;
        ctx.sNomFicFVD = f.Nouveau("corrompu.fvd");
        VuePreparation vue;
        // The engine's exception escapes instead of becoming false. Even so, "Annuler" must be
        // re-enabled and the connection closed before it leaves.
        EXPECT_ANY_THROW(CreeBaseFVDDepuis(ctx, vue, illisible));
        EXPECT_EQ(vue.annuler, (std::vector<bool>{false, true}));
        EXPECT_FALSE(dm.dbCible.Connected());
    }
}

TEST(DossierPrep, CountersAndDossierRow) {
    struct Cas {
        const char* sPrenom;
        const char* sNom;
        const char* sLib;
    };
    // Lib joins first and last name with one space. An empty part drops the space, and surrounding
    // blanks and tabs are trimmed, so " Anne\t" with no last name gives "Anne".
    const Cas cas[] = {{"Marie", "Dupont", "Marie Dupont"}, {"", "Durand", "Durand"}, {" Anne\t", "", "Anne"}};
    for (const Cas& c : cas) {
        Fichiers f;
        const std::string modele = ModeleRempli(f);
        TfMigration ctx;
        ctx.sNomFicFVD = f.Nouveau("dossier.fvd");
        // A path with backslashes, which must reach the Rmq field unchanged.
        ctx.sNomFicMNY = "C:\\Mes documents\\Comptes.mny";
        ctx.sPrenom = c.sPrenom;
        ctx.sNom = c.sNom;
        ctx.iDerCodeEcri = 1234;
        ctx.iDerCodeVentil = 56;
        // A counter left at zero is still written, as 0.
        ctx.iDerCodeEch = 0;
        // Yesterday's day number since 1970 in UTC, taken before the run; together with the window
        // below it allows for the local time offset. For example, if time/86400 is 19000.4, avant
        // is 18999 and DtCreat must fall on days 18999 to 19002.
        const double avant = std::floor(double(std::time(nullptr)) / 86400.0) - 1;
        {
            TdmBase dm;
            ctx.dmBase = &dm;
            VuePreparation vue;
            ASSERT_TRUE(CreeBaseFVDDepuis(ctx, vue, modele));
            // With true, all three counters are written; the last test of this file covers false.
            EcritDerniersCodes(ctx, vue, true);
            CreeDossier(ctx, vue);
            // CreeDossier leaves the module's Dossier table closed once its row is written.
            EXPECT_FALSE(dm.tDossier.Active());
            FermeBaseFVD(ctx);
        }

        EXPECT_EQ(FvdCheck(ctx.sNomFicFVD), 0) << c.sLib;
        DossierLu d(ctx.sNomFicFVD);
        auto param = d.Param();
        EXPECT_EQ(param["DER_CODE_ECRI"], std::make_pair(1234.0, std::string("Dernier code écriture utilisé")));
        EXPECT_EQ(param["DER_CODE_VENTIL"], std::make_pair(56.0, std::string("Dernier code ventilation  utilisé")));
        EXPECT_EQ(param["DER_CODE_ECHEANC"], std::make_pair(0.0, std::string("Dernier code échéance utilisé")))
            << "a counter no stage raised is written as 0";

        auto t = d.Table("Dossier", "");
        // The template's row was removed, so exactly one row is left.
        ASSERT_EQ(t->RecordCount(), 1) << "the template's row is replaced";
        t->First();
        EXPECT_EQ(t->FieldByName("Lib").AsString(), c.sLib);
        EXPECT_EQ(t->FieldByName("Nom").AsString(), c.sNom);
        const int id = t->FieldByName("ID").AsInteger();
        // The dossier ID must be a six-digit number.
        EXPECT_GE(id, 100000);
        EXPECT_LE(id, 999999);
        EXPECT_EQ(t->FieldByName("Devise").AsString(), "EUR");
        // The remark is a fixed label, a CR LF pair, then the source path exactly as given.
        EXPECT_EQ(t->FieldByName("Rmq").AsString(), "Récupération MS Money 2005 : \r\nC:\\Mes documents\\Comptes.mny");
        EXPECT_EQ(t->FieldByName("Ver").AsString(), "09013");
        EXPECT_EQ(t->FieldByName("Type").AsString(), "S");
        // These two flags are 1. The next six fields must hold 0 rather than null, and the last
        // four must be null.
        for (const char* un : {"SavRecalc", "SavCompact"}) EXPECT_EQ(t->FieldByName(un).AsInteger(), 1) << un;
        for (const char* zero : {"NbSvg", "Comp", "Util", "SavReactu", "SavRepair", "SavInitPtr"}) {
            EXPECT_FALSE(t->FieldByName(zero).IsNull()) << zero;
            EXPECT_EQ(t->FieldByName(zero).AsInteger(), 0) << zero;
        }
        for (const char* vide : {"Adr1", "Motpasse", "DtModif", "Period"}) EXPECT_TRUE(t->FieldByName(vide).IsNull()) << vide;
        // Created today (local time), as a platform date-time: days since 1899-12-30.
        const double jour = t->FieldByName("DtCreat").AsDateTime() + (kDayNumberOf18991230 - DayNumberFromCivil(1970, 1, 1));
        EXPECT_GE(jour, avant);
        EXPECT_LE(jour, avant + 3);
    }
}

// A run from an existing export to a new dossier (over an earlier file when one is given); the
// cancellation is confirmed at the first pump that follows the given status, when one is given.
struct RunDossier {
    // Declared first so it is destroyed last: the module, context and view are gone before the
    // files are removed.
    Fichiers f;
    TdmBase dm;   // the program's module, handed to the run
    TfMigration ctx;
    VuePreparation vue;
    RunDossier(const std::string& sExport, const std::string& sStatutAnnulation, int iDerCodeEcri = 0,
               const std::string& sAncienDossier = "") {
        ctx.dmBase = &dm;
        ctx.sNomFicMNY = "/home/marie/Comptes.mny";
        ctx.sNomFicFVD = f.Nouveau("run.fvd");
        // A non-empty text stands for an earlier file that a cancelled run must leave intact.
        if (!sAncienDossier.empty()) std::ofstream(ctx.sNomFicFVD) << sAncienDossier;
        // The report sits beside the dossier: "run.fvd" loses its four-character ".fvd" and gains
        // "_log.txt", giving "run_log.txt". The path joins f's files so it is removed too.
        ctx.sNomFicLog = ctx.sNomFicFVD.substr(0, ctx.sNomFicFVD.size() - 4) + "_log.txt";
        f.chemins.push_back(ctx.sNomFicLog);
        ctx.sNom = "Dupont";
        ctx.sPrenom = "Marie";
        ctx.sNomFicExportExistant = sExport;
        vue.choixClassification = -1;
        bool presse = false;
        // Called on every pump of the view, it fires once, at the first pump after the given
        // status was shown. An empty status never cancels.
        vue.aLaPompe = [&](ScriptedView& v) {
            if (presse || sStatutAnnulation.empty() || v.DernierStatut() != sStatutAnnulation) return;
            presse = true;
            // What a stage would have raised before the user pressed "Annuler".
            ctx.iDerCodeEcri = iDerCodeEcri;
            DemandeAnnulation(ctx, v);
        };
        // The whole migration runs inside the constructor; tests only inspect the members
        // afterwards.
        LanceMigration(ctx, vue);
    }
};

TEST(DossierPrep, RunOnTheDemoExportEndsWithAClosedReadableDossier) {
    Fichiers f;
    const std::string sExport = f.Nouveau("demo.db");
    const std::string demo = std::string(FVD_SOURCE_DIR) + "/data/demo/";
    // The export database is built from the demo schema and data scripts.
    ConstruitBaseExportee({demo + "schema.sql", demo + "demo.sql"}, sExport);
    RunDossier run(sExport, "");
    // The streamed error is only evaluated when the assertion fails, that is when errors exist.
    ASSERT_TRUE(run.vue.erreurs.empty()) << run.vue.erreurs[0].sContenu;
    EXPECT_TRUE(run.ctx.bTrtOK);
    // The run closes the dossier on dm, the module it was handed.
    EXPECT_FALSE(run.dm.dbCible.Connected()) << "the run closed the dossier on the caller's module";

    // Each preparation step shows by what it wrote: the file (CreeBaseFVD), the counters in Param
    // (EcritDerniersCodes) and the one Dossier row (CreeDossier).
    EXPECT_EQ(FvdCheck(run.ctx.sNomFicFVD), 0);
    DossierLu d(run.ctx.sNomFicFVD);
    auto param = d.Param();
    // Param holds exactly the counters the run left in ctx, so all three were written.
    EXPECT_EQ(param["DER_CODE_ECRI"].first, run.ctx.iDerCodeEcri);
    EXPECT_EQ(param["DER_CODE_VENTIL"].first, run.ctx.iDerCodeVentil);
    EXPECT_EQ(param["DER_CODE_ECHEANC"].first, run.ctx.iDerCodeEch);
    EXPECT_EQ(param["AFF_CONTREVALEUR"].first, 0);
    auto t = d.Table("Dossier", "");
    ASSERT_EQ(t->RecordCount(), 1);
    t->First();
    EXPECT_EQ(t->FieldByName("Lib").AsString(), "Marie Dupont");
    EXPECT_EQ(t->FieldByName("Rmq").AsString(), "Récupération MS Money 2005 : \r\n/home/marie/Comptes.mny");
}

TEST(DossierPrep, CancelledRunsLeaveTheDestinationAsItWas) {
    // One cancellation while accounts are read and one during the final preparation. Each is tried
    // with and without an earlier file at the destination.
    const char* const statuts[] = {"Récupération des comptes...", "Préparation pour une première utilisation..."};
    for (const char* statut : statuts) {
        for (const bool ancien : {false, true}) {
            ExportFixture fx(test::kLignesMenage);
            // 4321 is the transaction counter the callback stores before cancelling.
            RunDossier run(fx.Path(), statut, 4321, ancien ? "ancien dossier\n" : "");
            EXPECT_TRUE(run.ctx.bAnnulation) << statut;
            EXPECT_FALSE(run.ctx.bTrtOK) << statut;
            if (ancien) {
                std::ifstream in(run.ctx.sNomFicFVD);
                // The earlier file must survive byte for byte.
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ancien dossier\n") << statut;
            } else {
                EXPECT_FALSE(fs::exists(run.ctx.sNomFicFVD)) << statut;
            }
            const std::string nom = fs::path(run.ctx.sNomFicFVD).filename().string();
            // Working files start with "." followed by the dossier's name, and none may remain in
            // the folder.
            for (const auto& e : fs::directory_iterator(fs::path(run.ctx.sNomFicFVD).parent_path()))
                EXPECT_NE(e.path().filename().string().rfind("." + nom, 0), 0u) << "left beside it: " << e.path();
        }
    }
}

TEST(DossierPrep, AfterACancellationOnlyTheTransactionCounterIsWritten) {
    Fichiers f;
    TfMigration ctx;
    ctx.sNomFicFVD = f.Nouveau("annule.fvd");
    ctx.iDerCodeEcri = 4321;
    ctx.iDerCodeVentil = 56;
    ctx.iDerCodeEch = 7;
    {
        TdmBase dm;
        ctx.dmBase = &dm;
        VuePreparation vue;
        // CreeBaseFVD builds the dossier without an explicit template argument.
        ASSERT_TRUE(CreeBaseFVD(ctx, vue));
        // With false, as after a cancellation, only DER_CODE_ECRI is written. The two other
        // counters stay absent although ctx holds values for them.
        EcritDerniersCodes(ctx, vue, false);
        FermeBaseFVD(ctx);
    }
    DossierLu d(ctx.sNomFicFVD);
    auto param = d.Param();
    EXPECT_EQ(param["DER_CODE_ECRI"].first, 4321);
    EXPECT_EQ(param.count("DER_CODE_VENTIL"), 0u);
    EXPECT_EQ(param.count("DER_CODE_ECHEANC"), 0u);
}

}  // namespace
}  // namespace fvd
