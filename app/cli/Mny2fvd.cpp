#include "app/cli/Mny2fvd.h"

#include <unistd.h>

#include <filesystem>

#include "app/cli/CliOptions.h"
#include "app/cli/ConsoleView.h"
#include "app/cli/InterruptFlag.h"
#include "app/cli/PasswordInput.h"
#include "data/ExportScript.h"
#include "migration/BilanMigration.h"
#include "migration/ControleMigration.h"
#include "migration/MigrationReport.h"
#include "migration/NomFicTemp.h"

namespace fvd {

namespace {

// Removes the demo export when mny2fvd ends, whichever way.
struct FichierTemporaire {
    std::string sPath;
    ~FichierTemporaire() {
        std::error_code ignored;
        if (!sPath.empty()) std::filesystem::remove(sPath, ignored);
    }
};

bool DemandeRemplacement(const Mny2fvdOptions& o, std::istream& in, std::ostream& err, bool interactive) {
    if (o.bYes) return true;
    err << "Le fichier " << o.sOut << " existe déjà.\n";
    if (!interactive) {
        err << "Utilisez --yes pour le remplacer.\n";
        return false;
    }
    err << "Le remplacer ? (o/n) " << std::flush;
    std::string a;
    std::getline(in, a);
    return !a.empty() && (a[0] == 'o' || a[0] == 'O' || a[0] == 'y' || a[0] == 'Y');
}

}  // namespace

std::string DossierDemo() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ((ec ? std::filesystem::current_path() : exe.parent_path()) / "demo").string();
}

int CodeSortie(const TfMigration& ctx) {
    if (ctx.bAnnulation) return 3;
    if (!ctx.bTrtOK) return 2;
    if (ctx.iNbRejets > 0 || ctx.iNbWarnings > 0 || ControleAReserves(ctx)) return 1;
    return 0;
}

int LanceMny2fvd(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    Mny2fvdOptions o;
    try {
        o = ParseOptions(args);
    } catch (const UsageError& e) {
        err << "mny2fvd : " << e.what() << "\nmny2fvd --help décrit les options.\n";
        return 2;
    }
    if (o.bHelp) {
        out << TexteAide();
        return 0;
    }
    const bool interactive = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);

    TfMigration ctx;
    ctx.sNomFicFVD = o.sOut;
    ctx.sNomFicLog = NomFicLogPour(o.sOut);
    ctx.sNom = o.sNom;
    ctx.sPrenom = o.sPrenom;
    ctx.bImportTitres = o.bTitres;
    ctx.bImportOperTitres = o.bOperTitres;
    FichierTemporaire demo;
    try {
        if (o.bPasswordStdin) ctx.sMdpMoney = LitMotDePasse(in);
        if (o.bAskPassword) ctx.sMdpMoney = DemandeMotDePasse();
        if (!o.sMny.empty()) {
            if (!std::filesystem::is_regular_file(o.sMny)) throw std::runtime_error("Fichier Money introuvable : " + o.sMny);
            ctx.sNomFicMNY = std::filesystem::absolute(o.sMny).string();
        }
        if (!o.sFromExport.empty()) {
            if (!std::filesystem::is_regular_file(o.sFromExport)) {
                throw std::runtime_error("Exportation introuvable : " + o.sFromExport);
            }
            ctx.sNomFicExportExistant = std::filesystem::absolute(o.sFromExport).string();
            ctx.sNomFicMNY = ctx.sNomFicExportExistant;
        }
        if (o.bDemo) {
            const std::string dir = DossierDemo();
            demo.sPath = NomFicTemp("Dmo");
            std::filesystem::remove(demo.sPath);
            ConstruitBaseExportee({dir + "/schema.sql", dir + "/demo.sql"}, demo.sPath);
            ctx.sNomFicExportExistant = demo.sPath;
            ctx.sNomFicMNY = dir + "/demo.sql";
            if (ctx.sNom.empty()) ctx.sNom = "Martin";
        }
        if (!std::filesystem::is_directory(std::filesystem::path(o.sOut).parent_path())) {
            throw std::runtime_error("Le répertoire du dossier n'existe pas : " +
                                     std::filesystem::path(o.sOut).parent_path().string());
        }
    } catch (const std::exception& e) {
        err << "mny2fvd : " << e.what() << "\n";
        return 2;
    }
    const bool existed = std::filesystem::exists(o.sOut);
    if (existed && !DemandeRemplacement(o, in, err, interactive)) return 2;
    std::error_code ecAvant;
    const auto ecritAvant = std::filesystem::last_write_time(o.sOut, ecAvant);

    InstalleInterruption();
    ConsoleView view(ctx, o, err, interactive, isatty(STDERR_FILENO));
    LanceMigration(ctx, view);
    view.TermineLigne();

    // As the wizard does: a dossier left by a failed or cancelled run is removed, but only one
    // this run created or replaced (an earlier file the run never reached is the user's).
    std::error_code ecApres;
    const bool remplace = existed && std::filesystem::last_write_time(o.sOut, ecApres) != ecritAvant;
    if (!ctx.bTrtOK && (!existed || remplace)) {
        std::error_code ignored;
        std::filesystem::remove(ctx.sNomFicFVD, ignored);
        if (!ctx.sNomFicControle.empty()) std::filesystem::remove(ctx.sNomFicControle, ignored);
    }
    if (ctx.bTrtOK || ctx.bAnnulation) {
        for (const auto& line : LignesResume(ctx)) {
            if (!line.empty()) out << line << "\n";
        }
        // The reject lines of the report, grouped by cause with what to do in Fintrove.
        const std::vector<std::string> groupes = LignesGroupes(LitBilan(ctx.sNomFicLog).vGroupes);
        if (!groupes.empty()) out << "Transactions non reprises ou à vérifier, par cause :\n";
        for (const auto& line : groupes) out << line << "\n";
    }
    if (ctx.bTrtOK && !ctx.sResumeControle.empty()) {
        out << ctx.sResumeControle;
        if (!ctx.sNomFicControle.empty()) out << "Fichier de contrôle : " << ctx.sNomFicControle << "\n";
    }
    if (std::filesystem::exists(ctx.sNomFicLog)) out << "Compte rendu : " << ctx.sNomFicLog << "\n";
    return CodeSortie(ctx);
}

}  // namespace fvd
