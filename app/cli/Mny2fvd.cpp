#include "app/cli/Mny2fvd.h"

#include <filesystem>
#include <memory>

#include "app/cli/CliOptions.h"
#include "app/cli/ConsoleView.h"
#include "app/cli/InterruptFlag.h"
#include "app/cli/PasswordInput.h"
#include "data/ExportScript.h"
#include "migration/BilanMigration.h"
#include "migration/ControleMigration.h"
#include "migration/MigrationReport.h"
#include "migration/RunFolder.h"
#include "platform/Paths.h"
#include "platform/Terminal.h"

namespace fvd {

namespace {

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
    return platform::Utf8FromPath(platform::PathFromUtf8(platform::ProgramFolder()) / "demo");
}

int CodeSortie(const TfMigration& ctx) {
    if (ctx.bAnnulation) return 3;
    if (!ctx.bTrtOK) return 2;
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
        return 2;
    }
    if (o.bHelp) {
        out << TexteAide();
        return 0;
    }
    const bool interactive = platform::IsTerminal(platform::StandardStream::Input) && platform::IsTerminal(platform::StandardStream::Error);

    TfMigration ctx;
    ctx.dmBase = &dmBase;
    ctx.sNomFicFVD = o.sOut;
    ctx.sNomFicLog = NomFicLogPour(o.sOut);
    ctx.sNom = o.sNom;
    ctx.sPrenom = o.sPrenom;
    ctx.bImportTitres = o.bTitres;
    ctx.bImportOperTitres = o.bOperTitres;
    std::unique_ptr<RunFolder> demo;   // the demo export, gone when mny2fvd ends
    try {
        if (o.bPasswordStdin) ctx.sMdpMoney = LitMotDePasse(in);
        if (o.bAskPassword) ctx.sMdpMoney = DemandeMotDePasse();
        if (!o.sMny.empty()) {
            if (!std::filesystem::is_regular_file(platform::PathFromUtf8(o.sMny))) throw std::runtime_error("Fichier Money introuvable : " + o.sMny);
            ctx.sNomFicMNY = platform::Utf8FromPath(std::filesystem::absolute(platform::PathFromUtf8(o.sMny)));
        }
        if (!o.sFromExport.empty()) {
            if (!std::filesystem::is_regular_file(platform::PathFromUtf8(o.sFromExport))) {
                throw std::runtime_error("Exportation introuvable : " + o.sFromExport);
            }
            ctx.sNomFicExportExistant = platform::Utf8FromPath(std::filesystem::absolute(platform::PathFromUtf8(o.sFromExport)));
            ctx.sNomFicMNY = ctx.sNomFicExportExistant;
        }
        if (o.bDemo) {
            const std::string dir = DossierDemo();
            demo = std::make_unique<RunFolder>();
            ConstruitBaseExportee({dir + "/schema.sql", dir + "/demo.sql"}, *demo / "demo.db");
            ctx.sNomFicExportExistant = *demo / "demo.db";
            ctx.sNomFicMNY = dir + "/demo.sql";
            if (ctx.sNom.empty()) ctx.sNom = "Martin";
        }
        if (!std::filesystem::is_directory(platform::PathFromUtf8(o.sOut).parent_path())) {
            throw std::runtime_error("Le répertoire du dossier n'existe pas : " +
                                     platform::Utf8FromPath(platform::PathFromUtf8(o.sOut).parent_path()));
        }
    } catch (const std::exception& e) {
        err << "mny2fvd : " << e.what() << "\n";
        return 2;
    }
    if (std::filesystem::exists(platform::PathFromUtf8(o.sOut)) && !DemandeRemplacement(o, in, err, interactive)) return 2;

    // A failed or cancelled run leaves the destination as it found it: the run itself builds
    // the dossier aside and puts it in place only when complete.
    InstalleInterruption();
    ConsoleView view(ctx, o, err, interactive, platform::IsTerminal(platform::StandardStream::Error));
    LanceMigration(ctx, view);
    view.TermineLigne();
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
    if (ctx.bDemarre && std::filesystem::exists(platform::PathFromUtf8(ctx.sNomFicLog))) out << "Compte rendu : " << ctx.sNomFicLog << "\n";
    return CodeSortie(ctx);
}

}  // namespace fvd
