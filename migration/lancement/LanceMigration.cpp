#include <algorithm>
#include <filesystem>
#include <optional>

#include "data/SourceDatabase.h"
#include "migration/lancement/BaseMNY.h"
#include "migration/lancement/CauseFrancaise.h"
#include "migration/lancement/ChoisitClassification.h"
#include "migration/controle/ControleMigration.h"
#include "migration/controle/CsvControle.h"
#include "migration/lancement/DossierPrep.h"
#include "migration/lancement/DossierPublication.h"
#include "migration/lancement/ExporteMNY.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/lancement/NomFicTemp.h"
#include "migration/lancement/RepertoireTravail.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/contexte/TexteModifie.h"
#include "migration/contexte/TfMigration.h"
#include "platform/Env.h"
#include "engine/storage/file/RollbackJournal.h"
#include "platform/ExitSweeper.h"
#include "platform/Paths.h"

namespace fvd {

namespace {

// How far the run got; the clean-up undoes the states from the highest down. The hourglass is
// a scoped SablierActif, so it is off again whichever way a step ends.
enum Etat { kRien = 0, kFicMDB = 1, kBaseFVD = 2, kBaseMNY = 3, kQBILLOuvert = 4 };

struct Stage {
    const char* sStatut;   // nullptr: the stage shows no status of its own
    bool bTitresSeulement;
    int (*fImporte)(TfMigration&, VueMigration&, SourceDatabase&);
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
    std::filesystem::remove(platform::PathFromUtf8(ctx.sNomFicMDB), ignored);
}

void EcritLogSiOuvert(TfMigration& ctx, const std::string& texte);
std::string TexteEchec(const TfMigration& ctx, const std::exception& e);

void RunStages(TfMigration& ctx, VueMigration& view, Etat& etat, bool& bCree) {
    // The new dossier, a copy of the template.
    view.AfficheStatut("Création du fichier Fintrove...");
    ctx.pbTable = {0, 5};
    MontreBarres(ctx, view);
    view.TraiteEvenements();
    EcritLog(ctx, "Création du fichier Fintrove : " + ctx.sNomFicFVD);
    std::optional<platform::EnvError> erreurCopie;
    const bool created = CreeBaseFVD(ctx, view, &erreurCopie);   // "Annuler" is off while it runs
    if (!created) {
        // A copy the disk refused names its cause (full, read-only, failing) in the box and the report.
        const std::string cause = erreurCopie ? TexteEchec(ctx, *erreurCopie) : std::string();
        EcritLogSiOuvert(ctx, cause);
        view.MsgErreur({kTitreMigration,
                        "Une erreur est survenue pendant le traitement pendant la création du fichier Fintrove. "
                        "Consultez le compte rendu du traitement.",
                        !cause.empty() ? cause
                                       : "Une erreur irrécupérable est survenue pendant la création du fichier "
                                         "Fintrove. Consultez le compte rendu du traitement."});
        return;
    }
    etat = kBaseFVD;
    bCree = true;
    EcritLog(ctx, "Fichier Fintrove créé");
    ctx.pbTable = {0, 15};
    MontreBarres(ctx, view);
    view.TraiteEvenements();

    // The exported database.
    OuvreBaseMNY(ctx, ctx.sNomFicMDB);
    etat = kBaseMNY;
    ctx.pbTotal.iPosition += 2;
    MontreBarres(ctx, view);
    view.TraiteEvenements();
    view.Pause(500);

    // The additional classification.
    view.AfficheStatut("Analyse des classifications supplémentaires...");
    ctx.pbTotal.iPosition += 1;
    MontreBarres(ctx, view);
    ChoisitClassification(ctx, view, *ctx.adocSrce);
    view.TraiteEvenements();
    view.Pause(250);

    // The active schedules, open for the transaction stages.
    view.AfficheStatut("Récupération des échéances actives. Veuillez patienter...");
    view.TraiteEvenements();
    {
        SablierActif sablier(view);
        OuvreEcheancesActives(ctx);
    }
    etat = kQBILLOuvert;
    ctx.pbTotal.iPosition += 1;
    MontreBarres(ctx, view);
    view.TraiteEvenements();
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

// The text of a failure as the user reads it: its cause in French first, and the dossier and
// the report named by their final paths, never by the temporary ones they are written under.
std::string Remplace(std::string s, const std::string& travail, const std::string& final) {
    if (travail.empty()) return s;
    for (size_t at = s.find(travail); at != std::string::npos; at = s.find(travail, at + final.size()))
        s.replace(at, travail.size(), final);
    return s;
}

std::string NommeFinal(const TfMigration& ctx, const std::string& s) {
    return Remplace(Remplace(s, ctx.sNomFicFVDTravail, ctx.sNomFicFVD), ctx.sNomFicLogTravail, ctx.sNomFicLog);
}

std::string TexteEchec(const TfMigration& ctx, const std::exception& e) {
    return NommeFinal(ctx, MessageFrancais(e, platform::Utf8FromPath(platform::PathFromUtf8(ctx.sNomFicFVD).parent_path())));
}

// The failure's text into the report, one report line per line of it.
void EcritLogSiOuvert(TfMigration& ctx, const std::string& texte) {
    if (!ctx.fLog || texte.empty()) return;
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

void Deroule(TfMigration& ctx, VueMigration& view, Etat& etat, bool& bCree) {
    ctx.fLog = RapportMigration::Cree(ctx.sNomFicLogTravail.empty() ? ctx.sNomFicLog : ctx.sNomFicLogTravail);
    EcritEnTeteRapport(ctx);
    // A text the dossier cannot hold as given is stored as it can be, never without a word.
    const TextChangeWatch textes([&ctx](const TextChange& c) { NoteTexteModifie(ctx, c); });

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
        view.ActiveAnnulation(true);
    }
    if (exported) {
        RunStages(ctx, view, etat, bCree);
    } else if (ctx.bAnnulation) {
        EcritResume(ctx);   // stopped on the user's word: a cancellation, not a read error
    } else {
        view.MsgErreur({kTitreMigration,
                        "Une erreur est survenue pendant le traitement. Consultez le compte rendu du traitement.",
                        "Une erreur irrécupérable est survenue pendant la lecture du fichier Microsoft Money à "
                        "convertir. Consultez le compte rendu du traitement."});
    }
}

}  // namespace

void DemandeAnnulation(TfMigration& ctx, VueMigration& view) {
    ctx.bAnnulation = view.MsgConfirmation({kTitreMigration, "Confirmez-vous l'annulation du traitement ?",
                                            "Si vous annulez le traitement, votre nouveau dossier ne sera pas "
                                            "créé."}) == idYes;
}

void LanceMigration(TfMigration& ctx, VueMigration& view) {
    ctx.bTrtOK = false;
    ctx.iDerCodeEcri = ctx.iDerCodeVentil = ctx.iDerCodeEch = 0;
    ctx.controle = SuiviControle();
    ctx.vTextesModifies.clear();
    ctx.sResumeControle.clear();
    ctx.sNomFicControle.clear();
    ctx.sNomFicFVDTravail.clear();
    ctx.sNomFicLogTravail.clear();
    ctx.bDemarre = false;
    ctx.tiragePompe.seed();
    Etat etat = kRien;
    view.AfficheStatut("Analyse du fichier Microsoft Money 2005...");
    view.TraiteEvenements();

    // The dossier is built beside its destination and published only when complete, with its
    // report and balance check; another run or program on it refuses this one before anything,
    // the report included, is written, and none can open it while the run lasts.
    // What the run leaves in its folders goes with it, even when it is killed.
    // The watcher is told of each file before it exists, so a kill at any moment leaves none.
    std::unique_ptr<platform::ExitSweeper> gardien;
    std::unique_ptr<DossierPublication> publication;
    std::unique_ptr<RepertoireTravail> travail;
    const std::string sControle = NomFicControlePour(ctx.sNomFicFVD);
    try {
        ctx.DmBase();   // the caller's data module, which the dossier steps use
        gardien = std::make_unique<platform::ExitSweeper>();
        gardien->WatchLockFile(DossierPublication::CheminVerrou(ctx.sNomFicFVD));
        gardien->WatchFile(DossierPublication::CheminTemporaire(ctx.sNomFicFVD));
        gardien->WatchFile(DossierPublication::CheminTemporaire(ctx.sNomFicFVD, "log", ctx.sNomFicLog));
        const std::string sControleTemporaire = DossierPublication::CheminTemporaire(ctx.sNomFicFVD, "csv", sControle);
        gardien->WatchFile(sControleTemporaire);
        gardien->WatchFile(sControleTemporaire + ".part");
        gardien->WatchFile(TFVDRollbackJournal::PathFor(DossierPublication::CheminTemporaire(ctx.sNomFicFVD)));
        publication = std::make_unique<DossierPublication>(ctx.sNomFicFVD, ctx.sNomFicLog, sControle);
        travail = std::make_unique<RepertoireTravail>([&](const std::string& path) { gardien->WatchFolder(path); });
    } catch (const std::exception& e) {
        view.MsgErreur({kTitreMigration, "La migration ne peut pas commencer.", TexteEchec(ctx, e)});
        return;
    }
    ctx.sNomFicFVDTravail = publication->Temporaire();
    ctx.sNomFicLogTravail = publication->RapportTemporaire();
    ctx.sRepertoireTravail = travail->Path();
    ctx.bDemarre = true;

    bool bCree = false;   // the report says "Fichier Fintrove créé"
    try {
        Deroule(ctx, view, etat, bCree);
    } catch (const AbandonSilencieux&) {
        // The application error report has been shown; only the clean-up remains.
        ctx.bTrtOK = false;
    } catch (const std::exception& e) {
        ctx.bTrtOK = false;
        const std::string texte = TexteEchec(ctx, e);
        EcritLogSiOuvert(ctx, texte);
        view.MsgErreur({kTitreMigration, "", texte});
    }
    try {
        Nettoie(ctx, etat);
    } catch (const std::exception& e) {
        ctx.bTrtOK = false;
        view.MsgErreur({kTitreMigration, "", TexteEchec(ctx, e)});
    }
    if (etat >= kFicMDB) SupprimeFicMDB(ctx);
    if (ctx.bTrtOK) {
        // The balance check is written aside, to go in place with the dossier it describes.
        if (!ctx.sNomFicControle.empty()) {
            try {
                EcritCsvControle(publication->ControleTemporaire(), ctx.controle.sCsv);
            } catch (const std::exception& e) {
                ctx.sResumeControle += Remplace(e.what(), publication->ControleTemporaire(), sControle) + "\n";
                ctx.sNomFicControle.clear();
            }
        }
        // The dossier is complete, flushed and closed: it takes the destination's place.
        try {
            publication->Publie();
        } catch (const std::exception& e) {
            ctx.bTrtOK = false;
            const std::string texte = TexteEchec(ctx, e);
            EcritLogSiOuvert(ctx, texte);
            view.MsgErreur({kTitreMigration, "Le nouveau dossier n'a pas pu être mis en place.", texte});
        }
    }
    // The report must not say the dossier exists when it does not.
    if (!ctx.bTrtOK && bCree) {
        EcritLogSiOuvert(ctx, "Fichier Fintrove non créé : " + ctx.sNomFicFVD +
                                  (platform::Env::Default().FileExists(ctx.sNomFicFVD)
                                       ? " (le dossier existant reste tel qu'il était)"
                                       : ""));
    }
    if (ctx.fLog) ctx.fLog->Ferme();
    ctx.fLog.reset();
    // The report and the balance check go in place with the dossier; a run whose dossier was
    // not created leaves the report of the dossier that stays as it was.
    const std::string sRapport = publication->PlaceRapport();
    if (!sRapport.empty()) ctx.sNomFicLog = sRapport;
    if (ctx.bTrtOK && !ctx.sNomFicControle.empty() && !publication->ControlePublie())
        ctx.sResumeControle += "Impossible d'écrire le fichier de contrôle " + ctx.sNomFicControle + "\n";
    if (!ctx.bTrtOK || !publication->ControlePublie()) ctx.sNomFicControle.clear();
    ctx.sNomFicLogTravail.clear();
    travail->Remove();
    publication->Termine();
    gardien->Dismiss();
    ctx.sRepertoireTravail.clear();
}

}  // namespace fvd
