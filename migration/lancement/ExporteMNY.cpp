#include "migration/lancement/ExporteMNY.h"

#include "migration/lancement/CauseFrancaise.h"
#include "migration/contexte/EchecExport.h"
#include "migration/lancement/ExporteConvertisseur.h"
#include "migration/lancement/ExporteJournal.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/lancement/NomFicTemp.h"
#include "migration/lancement/RepertoireTravail.h"
#include "migration/contexte/Avancement.h"
#include "migration/contexte/TfMigration.h"
#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/FileCopy.h"
#include "platform/Paths.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace fvd {

namespace fs = std::filesystem;

namespace {

constexpr auto kAttenteDemarrage = std::chrono::seconds(5);
constexpr auto kIntervalle = std::chrono::milliseconds(20);

const char* const kPasDemarre =
    "Le traitement java n'a pas démarré. Veuillez installer une JRE version 1.7 minimum";
const char* const kMotDePasse =
    "Mot de passe Money incorrect ou fichier source non reconnu comme un fichier Microsoft Money 2005";
const char* const kErreurLecture = "Erreur pendant l'exécution de la lecture du fichier Microsoft Money 2005";

// The private folder T (0700) for the converter's log, its copy and the export: inside the
// run's own folder when there is one, else a run folder of its own. Removed, with whatever is
// left in it, when the step ends.
class DossierPrive {
public:
    explicit DossierPrive(const std::string& sParent) {
        if (sParent.empty()) {
            FPropre = std::make_unique<RepertoireTravail>();
            FChemin = FPropre->Path();
            return;
        }
        FChemin = platform::Env::Default().NewUniqueFolder(sParent, "convertisseur");
    }
    ~DossierPrive() {
        std::error_code ec;
        fs::remove_all(platform::PathFromUtf8(FChemin), ec);
    }
    std::string operator/(const std::string& name) const { return FChemin + "/" + name; }
    const std::string& chemin() const { return FChemin; }

private:
    std::unique_ptr<RepertoireTravail> FPropre;
    std::string FChemin;
};

// "Annuler" stays off while the converter runs, whatever the way out.
class AnnulerInactif {
public:
    explicit AnnulerInactif(VueMigration& view) : FView(view) { FView.ActiveAnnulation(false); }
    ~AnnulerInactif() { FView.ActiveAnnulation(true); }

private:
    VueMigration& FView;
};

void Echec(TfMigration& ctx, VueMigration& view, const char* texte, EchecExport cause = EchecExport::Convertisseur) {
    ctx.eEchecExport = cause;
    view.MsgErreur({kTitreMigration, texte, ""});
    EcritLog(ctx, texte);
}

// A failure the disk of the temporary folder caused, named first, in the box and the report.
bool EstCauseDisque(EchecExport cause) {
    return cause == EchecExport::DisquePlein || cause == EchecExport::EcritureImpossible;
}
void EchecDisque(TfMigration& ctx, VueMigration& view, EchecExport cause, const std::string& sDossier,
                 const std::string& sTechnique) {
    ctx.eEchecExport = cause;
    const TexteEchecExport t = TexteEchec(cause);
    std::string contenu = std::string(t.szContenu) + "\n(" + sDossier;
    if (!sTechnique.empty()) contenu += " : " + sTechnique;
    contenu += ")";
    view.MsgErreur({kTitreMigration, t.szInstruction, contenu});
    EcritLog(ctx, t.szInstruction);
    EcritLog(ctx, t.szContenu);
    EcritLog(ctx, "(" + sDossier + (sTechnique.empty() ? "" : " : " + sTechnique) + ")");
}

// The cause the converter's exit status tells, once it has ended on its own.
EchecExport CauseDeFin(platform::ChildProcess& convertisseur) {
    for (int i = 0; i < 250 && ProcessusActif(convertisseur); ++i) std::this_thread::sleep_for(kIntervalle);
    return ProcessusActif(convertisseur) ? EchecExport::Convertisseur : CauseDeSortie(convertisseur.ExitStatus());
}

// The cause a failed copy of the log tells: the temporary folder's disk, or none.
EchecExport CauseDeCopie(const std::error_code& ec) {
    switch (ec.value()) {
        case ENOSPC: case EFBIG: return EchecExport::DisquePlein;
#ifdef EDQUOT   // Windows has no quota errno: its quota error arrives as ENOSPC
        case EDQUOT: return EchecExport::DisquePlein;
#endif
        case EIO: case EROFS: case EACCES: case EPERM: return EchecExport::EcritureImpossible;
        default: return EchecExport::Aucun;
    }
}

// The converter writes the export under a temporary name beside it, renamed at the end:
// count that file too, so the status shows the export growing.
int64_t TailleExport(const DossierPrive& t, const std::string& nom) {
    int64_t taille = TailleFichier(t / nom);
    if (taille >= 0) return taille;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(platform::PathFromUtf8(t.chemin()), ec))
        if (platform::Utf8FromPath(entry.path().filename()).rfind(nom + ".part", 0) == 0)
            return TailleFichier(platform::Utf8FromPath(entry.path()));
    return -1;
}

void Attend() { std::this_thread::sleep_for(kIntervalle); }

}  // namespace

int64_t TailleFichier(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(platform::PathFromUtf8(path), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

bool ProcessusActif(platform::ChildProcess& child) { return child.Running(); }

std::string CheminConvertisseur() {
    return platform::Utf8FromPath(platform::PathFromUtf8(platform::ProgramFolder()) / platform::ProgramFileName("mnyexport"));
}

bool ExporteMNY(TfMigration& ctx, VueMigration& view) { return ExporteAvecConvertisseur(ctx, view, CheminConvertisseur()); }

bool ExporteAvecConvertisseur(TfMigration& ctx, VueMigration& view, const std::string& sConvertisseur) {
    AnnulerInactif annulerInactif(view);
    bool bVivant = true, bFini = false;
    if (ctx.sNomFicMDB.empty()) ctx.sNomFicMDB = NomFicTemp("Ms2", ctx.sRepertoireTravail);

    DossierPrive t(ctx.sRepertoireTravail);
    const std::string sJournal = t / "log.txt", sCopie = t / "log2.txt", sNomExport = "export.db";

    std::unique_ptr<platform::ChildProcess> convertisseur;
    try {
        // The password goes through the converter's standard input, never its command line. The
        // converter is quiet: its exit status and its log tell the run what happened, and the run
        // tells the user in its own words.
        convertisseur = platform::ChildProcess::Start(sConvertisseur,
                                                      {ctx.sNomFicMNY, t / sNomExport, "--log=" + sJournal, "--quiet"},
                                                      t.chemin(), ctx.sMdpMoney + "\n");
    } catch (const std::system_error& e) {
        ctx.eEchecExport = EchecExport::Convertisseur;
        EcritLog(ctx, e.code().message());
        EcritLog(ctx, sConvertisseur);
        return false;
    }

    // The converter writes its log whole with the table count, so waiting ends as soon as
    // it exists (or the converter has ended: no log can come any more).
    const auto debut = std::chrono::steady_clock::now();
    while (!fs::exists(platform::PathFromUtf8(sJournal)) && ProcessusActif(*convertisseur) &&
           std::chrono::steady_clock::now() - debut < kAttenteDemarrage) {
        view.TraiteEvenements();
        Attend();
    }
    if (!fs::exists(platform::PathFromUtf8(sJournal))) {
        // A converter that ended without a log may still tell why (no room for the log); the
        // folder itself tells a full or read-only disk whatever the converter said.
        EchecExport cause =
            ProcessusActif(*convertisseur) ? EchecExport::Convertisseur : CauseDeSortie(convertisseur->ExitStatus());
        if (!EstCauseDisque(cause)) {
            const CauseEchec c = CauseDuRepertoire(t.chemin());
            cause = c == CauseEchec::DisquePlein    ? EchecExport::DisquePlein
                    : c == CauseEchec::LectureSeule ? EchecExport::EcritureImpossible
                                                    : EchecExport::Convertisseur;
        }
        if (EstCauseDisque(cause)) {
            EchecDisque(ctx, view, cause, t.chemin(), "");
        } else {
            Echec(ctx, view, kPasDemarre);
            EcritLog(ctx, sConvertisseur);
        }
        return false;
    }

    std::error_code erreurCopie;
    const long iNbTables = NbTablesAnnonce(LitCopieJournal(sJournal, sCopie, &erreurCopie));
    if (iNbTables < 1) {
        // The converter's exit code names the cause; it ends right after writing its log. A log
        // that could not even be copied tells a full or failing temporary folder.
        EchecExport cause = CauseDeCopie(erreurCopie);
        if (cause == EchecExport::Aucun) cause = CauseDeFin(*convertisseur);
        if (EstCauseDisque(cause)) EchecDisque(ctx, view, cause, t.chemin(), erreurCopie.message());
        else Echec(ctx, view, cause == EchecExport::Convertisseur ? kMotDePasse : TexteEchec(cause).szInstruction, cause);
        return false;
    }

    ctx.pbTable = {0, static_cast<int>(iNbTables)};
    ctx.pbTotal = {0, static_cast<int>(iNbTables / 3 + 28)};
    view.AfficheBarres(ctx.pbTable, ctx.pbTotal);

    while (!bFini && bVivant) {
        Attend();
        // Ctrl+C on a terminal asks the cancellation question while the converter works; a
        // confirmed cancellation stops it and the run reports a cancellation.
        if (ctx.bAnnulation) {
            convertisseur->Stop();
            return false;
        }
        // Asked before the log is read: a converter already gone has written its last line,
        // so an export that ended between the two is seen as done, not as lost.
        const bool bActif = ProcessusActif(*convertisseur);
        erreurCopie.clear();
        AvancementExport a = LitAvancement(LitCopieJournal(sJournal, sCopie, &erreurCopie));
        if (const EchecExport cause = CauseDeCopie(erreurCopie); cause != EchecExport::Aucun) {
            convertisseur->Stop();
            EchecDisque(ctx, view, cause, t.chemin(), erreurCopie.message());
            return false;
        }
        if (ctx.pbTable.iPosition != a.iTablesFinies || ctx.pbTotal.iPosition != a.iTablesFinies / 3) {
            ctx.pbTable.iPosition = a.iTablesFinies;
            ctx.pbTotal.iPosition = a.iTablesFinies / 3;
            view.AfficheBarres(ctx.pbTable, ctx.pbTotal);
        }
        char statut[96];
        std::snprintf(statut, sizeof statut, "Lecture du fichier Microsoft Money 2005 : %lld ",
                      static_cast<long long>(TailleExport(t, sNomExport) / 1024));
        view.AfficheStatut(statut);
        view.TraiteEvenements();
        bFini = a.iTablesFinies == iNbTables || a.sDerniereLigne.find("< DONE") != std::string::npos;
        bVivant = bFini || bActif;
    }
    if (!bVivant) {
        // The converter's exit status tells a full or failing disk apart from a reading error.
        const EchecExport cause = CauseDeSortie(convertisseur->ExitStatus());
        if (EstCauseDisque(cause)) EchecDisque(ctx, view, cause, t.chemin(), "");
        else Echec(ctx, view, kErreurLecture);
        return false;
    }

    // The converter puts the export in place before its last table line; it only has "< DONE"
    // left to write. Let it end on its own before the folder goes.
    for (int i = 0; i < 250 && ProcessusActif(*convertisseur); ++i) Attend();
    std::error_code ec;
    fs::rename(platform::PathFromUtf8(t / sNomExport), platform::PathFromUtf8(ctx.sNomFicMDB), ec);
    if (ec) {
        platform::CopyFileOver(t / sNomExport, ctx.sNomFicMDB, ec);   // the run named this file
        if (ec) {
            if (EstCauseDisque(CauseDeCopie(ec))) {
                EchecDisque(ctx, view, CauseDeCopie(ec), ctx.sNomFicMDB, ec.message());
            } else {
                Echec(ctx, view, kErreurLecture);
                EcritLog(ctx, ec.message());
            }
            return false;
        }
    }
    TermineTable(ctx, view);
    fs::remove(platform::PathFromUtf8(sJournal), ec);
    return true;
}

}  // namespace fvd
