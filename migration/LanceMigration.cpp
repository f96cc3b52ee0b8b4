#include <algorithm>
#include <filesystem>

#include "data/SourceDatabase.h"
#include "migration/BaseMNY.h"
#include "migration/CauseFrancaise.h"
#include "migration/ChoisitClassification.h"
#include "migration/ControleMigration.h"
#include "migration/CsvControle.h"
#include "migration/DossierPrep.h"
#include "migration/DossierPublication.h"
#include "migration/ExporteMNY.h"
#include "migration/MigrationReport.h"
#include "migration/NomFicTemp.h"
#include "migration/RunFolder.h"
#include "migration/RunProgress.h"
#include "migration/Stages.h"
#include "migration/TfMigration.h"
#include "engine/storage/RollbackJournal.h"
#include "platform/ExitSweeper.h"

namespace fvd {

namespace {

// How far the run got; the clean-up undoes the states from the highest down. The hourglass is
// a scoped SablierActif, so it is off again whichever way a step ends.
enum Etat { kRien = 0, kFicMDB = 1, kBaseFVD = 2, kBaseMNY = 3, kQBILLOuvert = 4 };

struct Stage {
    const char* sStatut;   // nullptr: the stage shows no status of its own
    bool bTitresSeulement;
    int (*fImporte)(TfMigration&, RunView&, SourceDatabase&);
    int iEtape;
};

const Stage kStages[] = {
    {"Récupération des catégories...", false, ImporteCAT, 2},
    {"Récupération des devises...", false, ImporteCRNC, 1},
    {"Récupération des taux de change...", false, ImporteCRNC_EXCHG, 2},
    {"Récupération des banques...", false, ImporteFI, 2},
    {"Récupération des comptes...", false, ImporteACCT, 2},
    {"Récupération des tiers...", false, ImportePAY, 2},
    {"Récupération des titres...", true, ImporteSEC, 2},
    {"Récupération des cours des titres...", true, ImporteSP, 2},
    {"Récupération des opérations. Veuillez patienter...", false, ImporteTRN, 2},
    {nullptr, false, ImporteTRN_XFER, 2},
    {nullptr, true, ImporteTRN_INV, 2},
};

void SupprimeFicMDB(const TfMigration& ctx) {
    // An export the caller handed in is the user's file: never delete it.
    if (ctx.sNomFicMDB.empty() || ctx.sNomFicMDB == ctx.sNomFicExportExistant) return;
    std::error_code ignored;
    std::filesystem::remove(ctx.sNomFicMDB, ignored);
}

void RunStages(TfMigration& ctx, RunView& view, Etat& etat) {
    // The new dossier, a copy of the template.
    view.Status("Création du fichier Fintrove...");
    ctx.pbTable = {0, 5};
    MontreBarres(ctx, view);
    view.Pump();
    EcritLog(ctx, "Création du fichier Fintrove : " + ctx.sNomFicFVD);
    const bool created = CreeBaseFVD(ctx, view);   // "Annuler" is off while it runs
    if (!created) {
        view.MsgErreur({kCaptionMigration,
                        "Une erreur est survenue pendant le traitement pendant la création du fichier Fintrove. "
                        "Consultez le compte rendu du traitement.",
                        "Une erreur irrécupérable est survenue pendant la création du fichier Fintrove. Consultez le "
                        "compte rendu du traitement."});
        return;
    }
    etat = kBaseFVD;
    EcritLog(ctx, "Fichier Fintrove créé");
    ctx.pbTable = {0, 15};
    MontreBarres(ctx, view);
    view.Pump();

    // The exported database.
    OuvreBaseMNY(ctx, ctx.sNomFicMDB);
    etat = kBaseMNY;
    ctx.pbTotal.iPosition += 2;
    MontreBarres(ctx, view);
    view.Pump();
    view.Pause(500);

    // The additional classification.
    view.Status("Analyse des classifications supplémentaires...");
    ctx.pbTotal.iPosition += 1;
    MontreBarres(ctx, view);
    ChoisitClassification(ctx, view, *ctx.adocSrce);
    view.Pump();
    view.Pause(250);

    // The active schedules, open for the transaction stages.
    view.Status("Récupération des échéances actives. Veuillez patienter...");
    view.Pump();
    {
        SablierActif sablier(view);
        OuvreEcheancesActives(ctx);
    }
    etat = kQBILLOuvert;
    ctx.pbTotal.iPosition += 1;
    MontreBarres(ctx, view);
    view.Pump();
    view.Pause(250);

    // The stages, each only while nobody cancelled.
    for (const Stage& s : kStages) {
        if (ctx.bAnnulation) break;
        if (s.bTitresSeulement && !ctx.bImportTitres) continue;
        if (s.sStatut) Statut(ctx, view, s.sStatut);
        s.fImporte(ctx, view, *ctx.adocSrce);
        Etape(ctx, view, s.iEtape);
        if (s.fImporte == ImporteCRNC_EXCHG) CompleteTauxDossier(ctx, view, *ctx.adocSrce);
    }

    // The exported database is no longer needed; then the finishing steps.
    FermeEcheancesActives(ctx);
    etat = kBaseMNY;
    FermeBaseMNY(ctx);
    etat = kBaseFVD;
    if (!ctx.bAnnulation) {
        Statut(ctx, view, "Préparation pour une première utilisation...");
        {
            SablierActif sablier(view);
            if (!ctx.bAnnulation) CompleteDevisesUtilisees(ctx, view);
            EcritDerniersCodes(ctx, view, !ctx.bAnnulation);
        }
        if (!ctx.bAnnulation) {
            {
                SablierActif sablier(view);
                MajTotauxComptes(ctx, view);
            }
            Etape(ctx, view, 2);
        }
    }
    // The balance check: Money against the dossier, into "<dossier>_controle.csv".
    ControleMigration(ctx, view);
    // The dossier header row.
    if (!ctx.bAnnulation) {
        {
            SablierActif sablier(view);
            CreeDossier(ctx, view);
        }
        Etape(ctx, view, 2);
    }
    // Full bars and the summary.
    if (!ctx.bAnnulation) {
        TermineTable(ctx, view);
        TermineTotal(ctx, view);
    }
    EcritResume(ctx);
    if (!ctx.bAnnulation) ctx.bTrtOK = true;
    // A dossier that cannot be flushed and closed is no success: the catch clears bTrtOK.
    etat = kFicMDB;
    FermeBaseFVD(ctx);
}

void Nettoie(TfMigration& ctx, Etat etat) {
    if (etat >= kQBILLOuvert) FermeEcheancesActives(ctx);
    if (etat >= kBaseMNY) FermeBaseMNY(ctx);
    // Also when the template step failed half-way: the dossier may be open without [2].
    if (etat >= kFicMDB) FermeBaseFVD(ctx);
}

// The text of a failure as the user reads it: its cause in French first, and the dossier
// named by its final path, never by the temporary one it is built under.
std::string TexteEchec(const TfMigration& ctx, const std::exception& e) {
    std::string s = MessageFrancais(e, std::filesystem::path(ctx.sNomFicFVD).parent_path().string());
    if (ctx.sNomFicFVDTravail.empty()) return s;
    for (size_t at = s.find(ctx.sNomFicFVDTravail); at != std::string::npos;
         at = s.find(ctx.sNomFicFVDTravail, at + ctx.sNomFicFVD.size())) {
        s.replace(at, ctx.sNomFicFVDTravail.size(), ctx.sNomFicFVD);
    }
    return s;
}

// The failure's text into the report, one report line per line of it.
void EcritLogSiOuvert(TfMigration& ctx, const std::string& texte) {
    if (!ctx.fLog) return;
    try {
        for (size_t debut = 0; debut <= texte.size();) {
            const size_t fin = std::min(texte.find('\n', debut), texte.size());
            EcritLog(ctx, texte.substr(debut, fin - debut));
            debut = fin + 1;
        }
    } catch (const std::exception&) {
        // Already handling a failure, which the error box shows: a report that cannot take its
        // text must not turn it into a second one.
    }
}

void Deroule(TfMigration& ctx, RunView& view, Etat& etat) {
    ctx.fLog = MigrationReport::Cree(ctx.sNomFicLog);
    EcritEnTeteRapport(ctx);

    bool exported = false;
    if (!ctx.sNomFicExportExistant.empty()) {
        ctx.sNomFicMDB = ctx.sNomFicExportExistant;
        etat = kFicMDB;
        EcritLog(ctx, "Lecture du fichier Microsoft Money 2005 non effectuée : base exportée existante " +
                          ctx.sNomFicMDB);
        ctx.pbTotal = {0, 28};
        MontreBarres(ctx, view);
        exported = true;
    } else {
        ctx.sNomFicMDB = NomFicTemp("Ms2", ctx.sRepertoireTravail);
        etat = kFicMDB;
        exported = ExporteMNY(ctx, view);
        view.EnableCancel(true);
    }
    if (exported) {
        RunStages(ctx, view, etat);
    } else if (ctx.bAnnulation) {
        EcritResume(ctx);   // stopped on the user's word: a cancellation, not a read error
    } else {
        view.MsgErreur({kCaptionMigration,
                        "Une erreur est survenue pendant le traitement. Consultez le compte rendu du traitement.",
                        "Une erreur irrécupérable est survenue pendant la lecture du fichier Microsoft Money à "
                        "convertir. Consultez le compte rendu du traitement."});
    }
}

}  // namespace

void DemandeAnnulation(TfMigration& ctx, RunView& view) {
    ctx.bAnnulation = view.MsgConfirmation({kCaptionMigration, "Confirmez-vous l'annulation du traitement ?",
                                            "Si vous annulez le traitement, votre nouveau dossier ne sera pas "
                                            "créé."}) == idYes;
}

void LanceMigration(TfMigration& ctx, RunView& view) {
    ctx.bTrtOK = false;
    ctx.iDerCodeEcri = ctx.iDerCodeVentil = ctx.iDerCodeEch = 0;
    ctx.controle = SuiviControle();
    ctx.sResumeControle.clear();
    ctx.sNomFicControle.clear();
    ctx.sNomFicFVDTravail.clear();
    ctx.bDemarre = false;
    ctx.tiragePompe.seed();
    Etat etat = kRien;
    view.Status("Analyse du fichier Microsoft Money 2005...");
    view.Pump();

    // The dossier is built beside its destination and published only when complete; another
    // run or program on it refuses this one before anything, the report included, is written.
    // What the run leaves in its folders goes with it, even when it is killed.
    // The watcher is told of each file before it exists, so a kill at any moment leaves none.
    std::unique_ptr<platform::ExitSweeper> gardien;
    std::unique_ptr<DossierPublication> publication;
    std::unique_ptr<RunFolder> travail;
    try {
        ctx.DmBase();   // the caller's data module, which the dossier steps use
        gardien = std::make_unique<platform::ExitSweeper>();
        gardien->WatchLockFile(DossierPublication::CheminVerrou(ctx.sNomFicFVD));
        gardien->WatchFile(DossierPublication::CheminTemporaire(ctx.sNomFicFVD));
        gardien->WatchFile(TFVDRollbackJournal::PathFor(DossierPublication::CheminTemporaire(ctx.sNomFicFVD)));
        publication = std::make_unique<DossierPublication>(ctx.sNomFicFVD);
        travail = std::make_unique<RunFolder>([&](const std::string& path) { gardien->WatchFolder(path); });
    } catch (const std::exception& e) {
        view.MsgErreur({kCaptionMigration, "La migration ne peut pas commencer.", TexteEchec(ctx, e)});
        return;
    }
    ctx.sNomFicFVDTravail = publication->Temporaire();
    ctx.sRepertoireTravail = travail->Path();
    ctx.bDemarre = true;

    try {
        Deroule(ctx, view, etat);
    } catch (const SilentAbort&) {
        // The application error report has been shown; only the clean-up remains.
        ctx.bTrtOK = false;
    } catch (const std::exception& e) {
        ctx.bTrtOK = false;
        const std::string texte = TexteEchec(ctx, e);
        EcritLogSiOuvert(ctx, texte);
        view.MsgErreur({kCaptionMigration, "", texte});
    }
    try {
        Nettoie(ctx, etat);
    } catch (const std::exception& e) {
        ctx.bTrtOK = false;
        view.MsgErreur({kCaptionMigration, "", TexteEchec(ctx, e)});
    }
    if (etat >= kFicMDB) SupprimeFicMDB(ctx);
    // The dossier is complete, flushed and closed: it takes the destination's place.
    if (ctx.bTrtOK) {
        try {
            publication->Publie();
        } catch (const std::exception& e) {
            ctx.bTrtOK = false;
            const std::string texte = TexteEchec(ctx, e);
            EcritLogSiOuvert(ctx, texte);
            view.MsgErreur({kCaptionMigration, "Le nouveau dossier n'a pas pu être mis en place.", texte});
        }
    }
    // The balance check goes beside the dossier it describes, once that dossier is in place.
    if (!ctx.bTrtOK) {
        ctx.sNomFicControle.clear();
    } else if (!ctx.sNomFicControle.empty()) {
        try {
            EcritCsvControle(ctx.sNomFicControle, ctx.controle.sCsv);
        } catch (const std::exception& e) {
            ctx.sResumeControle += std::string(e.what()) + "\n";
            ctx.sNomFicControle.clear();
        }
    }
    if (ctx.fLog) ctx.fLog->Ferme();
    ctx.fLog.reset();
    travail->Remove();
    publication->Termine();
    gardien->Dismiss();
    ctx.sRepertoireTravail.clear();
}

}  // namespace fvd
