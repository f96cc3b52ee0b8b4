#include "migration/lancement/DossierPrep.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <vector>

#include "data/TdmBase.h"
#include "engine/access/values/DateTimeValues.h"
#include "migration/contexte/Avancement.h"
#include "migration/contexte/TfMigration.h"
#include "platform/Env.h"
#include "platform/LocalTime.h"
#include "platform/Paths.h"

namespace fvd {

namespace {

namespace fs = std::filesystem;

class AnnulerInactifPendant {
public:
    explicit AnnulerInactifPendant(VueMigration& view) : FView(view) { FView.ActiveAnnulation(false); }
    ~AnnulerInactifPendant() { FView.ActiveAnnulation(true); }
    AnnulerInactifPendant(const AnnulerInactifPendant&) = delete;
    AnnulerInactifPendant& operator=(const AnnulerInactifPendant&) = delete;

private:
    VueMigration& FView;
};

// One clean-up step: the bar moves, the window breathes, then the statement runs.
void EtapeNettoyage(TfMigration& ctx, VueMigration& view, int iPosition, TFVDQuery* q) {
    ctx.pbTable.iPosition = iPosition;
    MontreBarres(ctx, view);
    view.TraiteEvenements();
    view.Pause(500);
    if (q) q->ExecSQL();
}

void EcritCompteur(TFVDQuery& q, const char* sParam, int iValeur) {
    q.ParamByName(sParam).SetAsInteger(iValeur);
    q.ExecSQL();
}

// The current local date and time as the platform's date-time number.
double MaintenantLocal() {
    const std::time_t now = std::time(nullptr);
    std::tm local = platform::LocalTime(now);
    TFVDDateTime dt;
    dt.Date = DayNumberFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    dt.Time = MsFromClock(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
    return PlatformFromDateTime(dt);
}

// 100000 + a draw from 0 to 899999; the generator is seeded once from the clock.
int IdentifiantDossier() {
    static std::mt19937 gen(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    return 100000 + static_cast<int>(std::uniform_int_distribution<int>(0, 899999)(gen));
}

// Closes the table on every way out; a pending insertion is cancelled first.
class FermeTable {
public:
    explicit FermeTable(TFVDTable& t) : FTable(t) {}
    ~FermeTable() {
        try {
            if (FTable.State() == TDataSetState::dsInsert || FTable.State() == TDataSetState::dsEdit) FTable.Cancel();
        } catch (...) {
            // A destructor must not throw; the close below is tried all the same.
        }
        try {
            FTable.Close();
        } catch (...) {
            // A destructor must not throw; the error already unwinding is the one to show.
        }
    }
    FermeTable(const FermeTable&) = delete;
    FermeTable& operator=(const FermeTable&) = delete;

private:
    TFVDTable& FTable;
};

// A copy through the platform, so that a full disk or a failing write is told with its cause
// (and simulated in tests); a copy that fails half-way leaves a file the run's clean-up removes.
void CopieFichier(const std::string& sSource, const std::string& sCible) {
    platform::Env& env = platform::Env::Default();
    auto source = env.OpenFile(sSource, platform::OpenMode::ReadOnly, platform::ShareMode::None);
    auto cible = env.OpenFile(sCible, platform::OpenMode::CreateTruncate, platform::ShareMode::None);
    std::vector<char> tampon(1 << 20);
    for (int64_t position = 0;;) {
        const int64_t n = source->ReadAt(position, tampon.data(), static_cast<int64_t>(tampon.size()));
        if (n <= 0) break;
        cible->WriteAt(position, tampon.data(), n);
        position += n;
    }
    cible->Close();
}

}  // namespace

std::string CheminModeleDossier() {
    return platform::Utf8FromPath(platform::PathFromUtf8(platform::ProgramFolder()) / "Fintrove9.fvm");
}

bool CreeBaseFVD(TfMigration& ctx, VueMigration& view, std::optional<platform::EnvError>* pErreurCopie) {
    return CreeBaseFVDDepuis(ctx, view, CheminModeleDossier(), pErreurCopie);
}

bool CreeBaseFVDDepuis(TfMigration& ctx, VueMigration& view, const std::string& sModele,
                       std::optional<platform::EnvError>* pErreurCopie) {
    AnnulerInactifPendant annulerInactif(view);
    TdmBase& dm = ctx.DmBase();
    // The dossier of an earlier run must not hold the file the copy replaces.
    dm.FermeBaseFVD();
    std::error_code ec;
    if (!fs::is_regular_file(platform::PathFromUtf8(sModele), ec)) return false;
    // The copy goes to the run's temporary file: the destination stays as it is until the
    // finished dossier takes its place.
    const std::string& sCible = ctx.sNomFicFVDTravail.empty() ? ctx.sNomFicFVD : ctx.sNomFicFVDTravail;
    try {
        CopieFichier(sModele, sCible);
    } catch (const platform::EnvError& e) {
        if (pErreurCopie) *pErreurCopie = e;
        return false;
    }

    // The temporary file is the run's own until it is published: built in private mode.
    dm.OuvreBaseFVD(sCible, !ctx.sNomFicFVDTravail.empty());
    EtapeNettoyage(ctx, view, 1, &dm.qSupprChangedv);
    EtapeNettoyage(ctx, view, 2, &dm.qSupprDevise);
    EtapeNettoyage(ctx, view, 3, &dm.qSupprRub);
    EtapeNettoyage(ctx, view, 4, &dm.qMajAffContrevaleur);
    EtapeNettoyage(ctx, view, 5, nullptr);
    TermineTable(ctx, view);
    return true;
}

void EcritDerniersCodes(TfMigration& ctx, VueMigration&, bool bToutes) {
    TdmBase& dm = ctx.DmBase();
    EcritCompteur(dm.qMajDerCodeEcri, "DerCodeEcri", ctx.iDerCodeEcri);
    if (!bToutes) return;
    EcritCompteur(dm.qMajDerCodeVentil, "DerCodeVentil", ctx.iDerCodeVentil);
    EcritCompteur(dm.qMajDerCodeEcheanc, "DerCodeEcheanc", ctx.iDerCodeEch);
}

std::string LibelleDossier(const std::string& sPrenom, const std::string& sNom) {
    const std::string s = sPrenom + " " + sNom;
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

void CreeDossier(TfMigration& ctx, VueMigration&) {
    TFVDTable& t = ctx.DmBase().tDossier;
    if (t.Active()) t.Close();
    t.EmptyTable();   // the template may hold a row

    t.Open();
    FermeTable fermeTable(t);
    t.Insert();
    t.FieldByName("Nom").SetAsString(ctx.sNom);
    t.FieldByName("Prenom").SetAsString(ctx.sPrenom);
    t.FieldByName("Lib").SetAsString(LibelleDossier(ctx.sPrenom, ctx.sNom));
    t.FieldByName("ID").SetAsInteger(IdentifiantDossier());
    t.FieldByName("Devise").SetAsString(ctx.sDeviseDossier);
    t.FieldByName("DtCreat").SetAsDateTime(MaintenantLocal());
    t.FieldByName("NbSvg").SetAsInteger(0);
    t.FieldByName("Ver").SetAsString("09013");
    t.FieldByName("Type").SetAsString("S");
    t.FieldByName("Comp").SetAsInteger(0);
    t.FieldByName("Util").SetAsInteger(0);
    t.FieldByName("SavRecalc").SetAsInteger(1);
    t.FieldByName("SavReactu").SetAsInteger(0);
    t.FieldByName("SavRepair").SetAsInteger(0);
    t.FieldByName("SavCompact").SetAsInteger(1);
    t.FieldByName("SavInitPtr").SetAsInteger(0);
    t.FieldByName("Rmq").SetAsString("Récupération MS Money 2005 : \r\n" + ctx.sNomFicMNY);
    t.Post();
}

void FermeBaseFVD(TfMigration& ctx) {
    if (ctx.dmBase) ctx.dmBase->FermeBaseFVD();
}

}  // namespace fvd
