/*
 * Runs the mny2fvd command. It parses the options and fills a TfMigration context from them,
 * making every check that can fail before anything is written. It asks before replacing an
 * existing destination, then hands the context to LanceMigration with a ConsoleView and writes the
 * summary. A failure before the run is one line on the error stream with its own exit status;
 * after the run, the status comes from CodeSortie. Standard output receives only help, version or
 * the summary.
 */
#include "app/cli/Mny2fvd.h"

#include <filesystem>
#include <memory>

#include "app/cli/CliOptions.h"
#include "app/cli/ConsoleView.h"
#include "app/cli/InterruptFlag.h"
#include "app/cli/PasswordInput.h"
#include "app/cli/ResumeJson.h"
#include "data/ExportScript.h"
#include "migration/contexte/BilanMigration.h"
#include "migration/controle/ControleMigration.h"
#include "migration/lancement/DossierPublication.h"
#include "migration/lancement/ExporteConvertisseur.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/lancement/RepertoireTravail.h"
#include "migration/contexte/TexteModifie.h"
#include "migration/lancement/VerifieFichierMoney.h"
#include "platform/FileIdentity.h"
#include "platform/Paths.h"
#include "platform/Terminal.h"

namespace fvd {

namespace {

namespace fs = std::filesystem;

// The exit statuses listed in the --help text: 2 for a failure, and 3 for a cancellation or a
// refused replacement. 0 and 1 come from CodeSortie.
constexpr int kEchec = 2;
constexpr int kAnnule = 3;

// The cause first, then what to do; one line on the error stream.
class EchecAvantRun : public std::runtime_error {
public:
    // Carries its own exit status, so each check chooses between failure and cancellation.
    EchecAvantRun(const std::string& what, int statut) : std::runtime_error(what), FStatut(statut) {}
    int Statut() const { return FStatut; }

private:
    int FStatut;
};

// PersonneADemander keeps the no-terminal case, which exits as a failure, apart from an explicit
// no, which exits as cancelled.
enum class Reponse { Oui, Non, PersonneADemander };

// The answer comes from the given input stream by getline. End of input leaves it empty, which
// means no.
Reponse DemandeRemplacement(const Mny2fvdOptions& o, std::istream& in, std::ostream& err, bool interactive) {
    if (o.bYes) return Reponse::Oui;
    err << "Le fichier " << o.sOut << " existe déjà.\n";
    if (!interactive) {
        err << "Utilisez --yes pour le remplacer.\n";
        return Reponse::PersonneADemander;
    }
    err << "Le remplacer ? (o/n) " << std::flush;
    std::string a;
    std::getline(in, a);
    return !a.empty() && (a[0] == 'o' || a[0] == 'O' || a[0] == 'y' || a[0] == 'Y') ? Reponse::Oui : Reponse::Non;
}

// Refuses, before anything is written, a destination that is the source itself or a file that
// is no dossier: the run would put a dossier in its place.
void VerifieDestination(const std::string& sSource, const std::string& sOut) {
    // An empty source, as for --demo, skips the comparison.
    if (!sSource.empty() && platform::SameFile(sSource, sOut)) {
        throw EchecAvantRun("le dossier à créer " + sOut + " est le fichier source " + sSource +
                                " lui-même : rien n'est écrit ; choisissez un autre nom pour --out",
                            kEchec);
    }
    // A folder stays where it is: the publication cannot rename a dossier over it.
    std::error_code ec;
    // Refused only when the path exists, is not a directory, and EstUnDossier says it is not a
    // dossier. An existing dossier goes on to the replacement question in LanceMny2fvd. The
    // error_code keeps a failed status check from throwing.
    if (fs::exists(platform::PathFromUtf8(sOut), ec) && !fs::is_directory(platform::PathFromUtf8(sOut), ec) && !EstUnDossier(sOut)) {
        std::string texte = "le fichier " + sOut + " existe et n'est pas un dossier Fintrove : il n'est pas remplacé";
        if (!sSource.empty()) texte += " par la migration de " + sSource;
        throw EchecAvantRun(texte + " ; choisissez un autre nom pour --out", kEchec);
    }
}

// Whether the Money file needs a password, asked of the converter before the run as the
// wizard asks it (an empty password on its standard input).
bool ProtegeParMotDePasse(const std::string& sMny) {
    // Only a MotDePasseIncorrect answer to the empty password counts as protected. Any other
    // result, other failures included, counts as unprotected here and is left for the run to meet.
    return VerifieFichierMoney(sMny, "", CheminConvertisseur()) == EchecExport::MotDePasseIncorrect;
}

// The explicit options come first. Only a --mny source is probed, so an export or the demo never
// asks for a password unless an option requests it. Without a terminal, a protected file stops
// everything before the run.
void LitLeMotDePasse(const Mny2fvdOptions& o, TfMigration& ctx, std::istream& in, bool terminal) {
    if (o.bPasswordStdin) ctx.sMdpMoney = LitMotDePasse(in);
    else if (o.bAskPassword) ctx.sMdpMoney = DemandeMotDePasse();
    else if (!o.sMny.empty() && ProtegeParMotDePasse(ctx.sNomFicMNY)) {
        if (!terminal) {
            throw EchecAvantRun("le fichier Money " + o.sMny +
                                    " est protégé par un mot de passe : donnez-le sur la première ligne de l'entrée "
                                    "standard avec --password-stdin, ou au terminal avec --ask-password",
                                kEchec);
        }
        ctx.sMdpMoney = DemandeMotDePasse();
    }
}

// The summary lines and reject groups are written for a finished or cancelled run, and the control
// summary only for a finished one. The report path is written whenever the run started and its
// file exists.
void EcritBilanTexte(const TfMigration& ctx, std::ostream& out) {
    if (ctx.bTrtOK || ctx.bAnnulation) {
        for (const auto& line : LignesResume(ctx)) {
            if (!line.empty()) out << line << "\n";
        }
        // The reject lines of the report, grouped by cause with what to do in Fintrove.
        const std::vector<std::string> groupes = LignesGroupes(LitBilan(ctx.sNomFicLog).vGroupes);
        if (!groupes.empty()) out << "Transactions non reprises ou à vérifier, par cause :\n";
        for (const auto& line : groupes) out << line << "\n";
        if (!ctx.vTextesModifies.empty()) out << "Textes modifiés pour tenir dans le dossier :\n";
        for (const TextChange& c : ctx.vTextesModifies) out << "  " << TexteModifie(c) << "\n";
    }
    if (ctx.bTrtOK && !ctx.sResumeControle.empty()) {
        out << ctx.sResumeControle;
        if (!ctx.sNomFicControle.empty()) out << "Fichier de contrôle : " << ctx.sNomFicControle << "\n";
    }
    if (ctx.bDemarre && fs::exists(platform::PathFromUtf8(ctx.sNomFicLog))) out << "Compte rendu : " << ctx.sNomFicLog << "\n";
}

// A summary or help that did not reach standard output (a full disk, a closed pipe) is a
// failure of its own: nobody read it.
bool SortieEcrite(std::ostream& out, std::ostream& err, const std::string& suite) {
    // Flushing first makes a write error show in the stream state. suite adds what is still true
    // despite it.
    out.flush();
    if (out) return true;
    err << "mny2fvd : écriture impossible sur la sortie standard (disque plein ou sortie fermée)" << suite << "\n";
    return false;
}

}  // namespace

std::string DossierDemo() {
    return platform::Utf8FromPath(platform::PathFromUtf8(platform::ProgramFolder()) / "demo");
}

// Cancellation wins over failure, and failure over reservations, so a run that was both cancelled
// and failed exits with 3.
int CodeSortie(const TfMigration& ctx) {
    if (ctx.bAnnulation) return kAnnule;
    if (!ctx.bTrtOK) return kEchec;
    if (ctx.iNbRejets > 0 || ctx.iNbWarnings > 0 || ControleAReserves(ctx)) return 1;
    return 0;
}

int LanceMny2fvd(TdmBase& dmBase, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    Mny2fvdOptions o;
    try {
        o = ParseOptions(args);
    } catch (const UsageError& e) {
        err << "mny2fvd : " << e.what() << "\nmny2fvd --help décrit les options.\n";
        return kEchec;
    }
    if (o.bHelp || o.bVersion) {
        out << (o.bHelp ? TexteAide() : TexteVersion());
        return SortieEcrite(out, err, "") ? 0 : kEchec;
    }
    // Questions are asked only when both standard input and standard error are terminals. The
    // progress line below needs only standard error to be one.
    const bool terminal = platform::IsTerminal(platform::StandardStream::Input) && platform::IsTerminal(platform::StandardStream::Error);

    TfMigration ctx;
    ctx.dmBase = &dmBase;
    ctx.sNomFicFVD = o.sOut;
    ctx.sNomFicLog = NomFicLogPour(o.sOut);
    ctx.sNom = o.sNom;
    ctx.sPrenom = o.sPrenom;
    ctx.bImportTitres = o.bTitres;
    ctx.bImportOperTitres = o.bOperTitres;
    // Declared outside the try so that the exported demo base outlives the block and lasts through
    // the run.
    std::unique_ptr<RepertoireTravail> demo;   // the demo export, gone when mny2fvd ends
    try {
        if (!o.sMny.empty()) {
            if (!fs::is_regular_file(platform::PathFromUtf8(o.sMny))) throw std::runtime_error("fichier Money introuvable : " + o.sMny);
            ctx.sNomFicMNY = platform::Utf8FromPath(fs::absolute(platform::PathFromUtf8(o.sMny)));
        }
        if (!o.sFromExport.empty()) {
            if (!fs::is_regular_file(platform::PathFromUtf8(o.sFromExport))) throw std::runtime_error("exportation introuvable : " + o.sFromExport);
            ctx.sNomFicExportExistant = platform::Utf8FromPath(fs::absolute(platform::PathFromUtf8(o.sFromExport)));
            ctx.sNomFicMNY = ctx.sNomFicExportExistant;
        }
        if (!fs::is_directory(platform::PathFromUtf8(o.sOut).parent_path())) {
            throw std::runtime_error("le répertoire du dossier n'existe pas : " +
                                     platform::Utf8FromPath(platform::PathFromUtf8(o.sOut).parent_path()));
        }
        // Checked before the password, so a bad destination is refused without asking for one.
        VerifieDestination(o.bDemo ? std::string() : ctx.sNomFicMNY, o.sOut);
        LitLeMotDePasse(o, ctx, in, terminal);
        if (o.bDemo) {
            const std::string dir = DossierDemo();
            demo = std::make_unique<RepertoireTravail>();
            // The demo export is built from the schema and data scripts inside the working folder
            // held by demo, and the run takes it as an existing export. The Money file name points
            // to the data script.
            ConstruitBaseExportee({dir + "/schema.sql", dir + "/demo.sql"}, *demo / "demo.db");
            ctx.sNomFicExportExistant = *demo / "demo.db";
            ctx.sNomFicMNY = dir + "/demo.sql";
            if (ctx.sNom.empty()) ctx.sNom = "Martin";
        }
    } catch (const EchecAvantRun& e) {
        err << "mny2fvd : " << e.what() << "\n";
        return e.Statut();
    } catch (const std::exception& e) {
        err << "mny2fvd : " << e.what() << "\n";
        return kEchec;
    }
    // The replacement question comes after every other check, so no answer is asked for a run that
    // would fail anyway.
    if (fs::exists(platform::PathFromUtf8(o.sOut))) {
        switch (DemandeRemplacement(o, in, err, terminal)) {
            case Reponse::Oui: break;
            case Reponse::PersonneADemander: return kEchec;
            case Reponse::Non:
                err << "mny2fvd : remplacement refusé : rien n'a été modifié\n";
                return kAnnule;
        }
    }

    // A failed or cancelled run leaves the destination as it found it: the run itself builds
    // the dossier aside and puts it in place only when complete.
    InstalleInterruption();
    ConsoleView view(ctx, o, err, terminal, platform::IsTerminal(platform::StandardStream::Error));
    LanceMigration(ctx, view);
    view.TermineLigne();
    // With --quiet nothing is written to standard output, so a write failure cannot change the
    // status.
    const int statut = CodeSortie(ctx);
    if (o.bQuiet) return statut;
    if (o.bJson) out << ResumeJson(ctx, statut) << "\n";
    else EcritBilanTexte(ctx, out);
    // After a finished run, a lost summary still turns the status into 2, and suite tells the user
    // that the dossier and its report are in place all the same.
    const std::string suite =
        ctx.bTrtOK ? " ; le dossier " + ctx.sNomFicFVD + " et son compte rendu sont pourtant en place" : "";
    return SortieEcrite(out, err, suite) ? statut : kEchec;
}

}  // namespace fvd
