// The context of one migration run: what the wizard or the command line fills in, the values the
// run sets up, and the counters and flags the stages update. The caller fills the first block,
// calls LanceMigration and reads the outcome (bTrtOK, iNbRejets, iNbWarnings, bAnnulation) back.
// The window that shows a run is a VueMigration; this struct holds no widget. The program's data
// module is the caller's: it lives as long as the program and the context only points to it.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/access/components/TextChangeWatch.h"
#include "migration/contexte/EchecExport.h"
#include "migration/contexte/VueMigration.h"
#include "migration/contexte/SuiviControle.h"

namespace fvd {

class RapportMigration;
struct RequetesRejet;
class SourceDatabase;
class SourceQuery;
class TdmBase;

struct TfMigration {
    TfMigration();
    ~TfMigration();
    TfMigration(const TfMigration&) = delete;
    TfMigration& operator=(const TfMigration&) = delete;

    // Filled by the caller.
    std::string sNomFicMNY;          // the Money 2005 file
    std::string sNomFicFVD;          // the dossier file to create
    std::string sNomFicLog;          // the report: dossier path with "_log.txt" for its extension
    std::string sMdpMoney;           // Money password, may be empty; never logged nor shown
    std::string sNom;
    std::string sPrenom;
    bool bImportTitres = true;       // securities, prices and investment transactions
    bool bImportOperTitres = true;   // investment transactions
    // When set, an existing exported database is migrated: the export step is skipped and this
    // file is neither overwritten nor deleted.
    std::string sNomFicExportExistant;
    // The program's data module, which holds the dossier connection; a run needs one.
    TdmBase* dmBase = nullptr;
    // The module; throws fvd::Error (Internal) when the caller handed none.
    TdmBase& DmBase() const;

    // Set up by the run.
    std::string sDeviseDossier = "EUR";
    std::string sNomFicMDB;          // the exported (temporary) database
    // The file the dossier is built in, a hidden temporary beside sNomFicFVD that takes its
    // place only once complete (empty: sNomFicFVD itself, for callers of single steps).
    std::string sNomFicFVDTravail;
    // The same for the report: written under a hidden temporary name beside sNomFicLog, put in
    // place with the dossier (or, for a run whose dossier was not created, where it replaces no
    // other dossier's report); sNomFicLog then names where it went.
    std::string sNomFicLogTravail;
    // The run's private temporary folder, which holds every temporary file it makes.
    std::string sRepertoireTravail;
    std::unique_ptr<RapportMigration> fLog;          // the open report
    std::unique_ptr<SourceDatabase> adocSrce;       // the open exported database
    std::unique_ptr<SourceQuery> qBILL;             // active schedules, open during the stages
    std::unique_ptr<RequetesRejet> qRejets;         // the reject lines' lookups, made at the first reject

    // Updated by the stages.
    int iDerCodeEcri = 0;
    int iDerCodeVentil = 0;
    int iDerCodeEch = 0;
    int hctClasse = -1;
    std::string sChpClasse;
    int iRubCapital = 0;
    int iNbRejets = 0;
    int iNbWarnings = 0;
    // Texts stored otherwise than given (each also a warning and a report line).
    std::vector<TextChange> vTextesModifies;
    bool bAnnulation = false;        // set by the view when the user confirms "Annuler"
    bool bTrtOK = false;             // the run went through to the end, not cancelled
    EchecExport eEchecExport = EchecExport::Aucun;   // why the export step failed, if it did

    // The balance check of the finished dossier: a short French table (empty when it did not
    // run) and the path of its "<dossier>_controle.csv" file.
    std::string sResumeControle;
    std::string sNomFicControle;
    // The run got past its start checks (dossier free, folders writable): from there on the
    // report at sNomFicLog is this run's.
    bool bDemarre = false;

    // The two bars; shown through VueMigration::AfficheBarres.
    BarreProgression pbTable;
    BarreProgression pbTotal{0, 24};
    // Which rows of a stage's loop let the window pump (PompeParfois): reseeded with the same
    // value at the start of every run, so a run pumps on the same rows each time.
    std::minstd_rand tiragePompe;

    // What the stages note for the balance check at the end of the run.
    SuiviControle controle;
};

// The caption of the migration window, the title of its dialogs.
inline constexpr const char* kTitreMigration = "Migration en cours";

// Runs the whole migration on the caller's thread, on the data module ctx.dmBase points to (a
// context without one does not start). Never throws: failures end in the report, in
// bTrtOK = false and, for the two early failures, in an error box.
void LanceMigration(TfMigration& ctx, VueMigration& view);

// The question "Annuler" asks; sets ctx.bAnnulation to the answer (a later No clears a Yes).
void DemandeAnnulation(TfMigration& ctx, VueMigration& view);

}  // namespace fvd
