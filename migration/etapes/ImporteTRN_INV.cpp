#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/JetQueryTexts.h"
#include "data/SourceDatabase.h"
#include "data/SourceQuery.h"
#include "engine/access/values/Variant.h"
#include "migration/etapes/EcheanceTitre.h"
#include "migration/etapes/EcritEcheance.h"
#include "migration/etapes/EcritureBancaire.h"
#include "migration/etapes/EcritureTitre.h"
#include "migration/etapes/LettreActivite.h"
#include "migration/etapes/Maintenant.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TableDossier.h"
#include "migration/etapes/TauxChange.h"
#include "migration/etapes/TexteRogne.h"
#include "migration/contexte/TfMigration.h"
#include "migration/etapes/TiersTransaction.h"

namespace fvd {

namespace {

std::string Format(const char* format, int a) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

// The cash account of the row, or the reason to reject it (step order: the
// portfolio's own link first, then the account ACCT relates to the portfolio).
struct CompteTreso {
    int iCode = 0;
    std::string sRejet;
};

CompteTreso CompteTresorerie(SourceQuery& q, const SourceRows& trn) {
    const int hacct = trn.AsInteger("hacct");
    if (!trn.IsNull("hacctLink") && trn.AsInteger("hacctLink") != 0) return {trn.AsInteger("hacctLink"), {}};
    q.SetParam("hacct", hacct);
    q.Open();
    if (q.Eof()) return {0, Format("Compte portefeuille %d non trouvé", hacct)};
    if (q.IsNull("hacctRel") || q.AsInteger("hacctRel") <= 0)
        return {0, Format("Compte de trésorerie non associé au compte portefeuille %d", hacct)};
    return {q.AsInteger("hacctRel"), {}};
}

// The signed amount the cash account's row would carry: the activity's amount and direction, or
// Money's own amount for an activity the dossier does not know.
int64_t MontantTresorerie(const SourceRows& trn, const ActiviteTitre& activite) {
    if (activite.sLettre.empty()) return trn.AsAmount("amt");
    const int64_t mt = std::llabs(trn.AsAmount(activite.bMontantFrais ? "amtCmn" : "amt"));
    return activite.cSens == 'D' ? -mt : mt;
}

// The cash-side transaction a transfer links to the row, when there is one.
struct Parent {
    bool bExiste = false;
    int htrn = 0;
    int frq = -1;
};

Parent TransactionParente(SourceQuery& q, int htrn) {
    q.SetParam("htrn", htrn);
    q.Open();
    if (q.Eof()) return {};
    return {true, q.AsInteger("htrn"), q.IsNull("frq") ? -1 : q.AsInteger("frq")};
}

void AjouteLignePortefeuille(TFVDTable& tPorteftitr, int portef, int titre) {
    if (tPorteftitr.FindKey({TFVDVariant::Int32(portef), TFVDVariant::Int32(titre)})) return;
    tPorteftitr.Insert();
    tPorteftitr.FieldByName("Portef").SetAsInteger(portef);
    tPorteftitr.FieldByName("Titre").SetAsInteger(titre);
    for (const char* champ :
         {"Mtfrais", "Pourcfrais", "Nbpartsinit", "Prixrevinit", "Nbparts", "Mtcfrais", "Mtcrev", "Mtcdep", "Mtcdiv",
          "Mtccpn", "Nbpartsaj", "Nbpartsdim", "Nbpartsach", "Nbpartsven", "Mtcach", "Mtcven", "Mtcpmvrea"})
        tPorteftitr.FieldByName(champ).SetAsFloat(0);
    tPorteftitr.FieldByName("Nboper").SetAsInteger(0);
    const double maintenant = MaintenantDateHeure();
    tPorteftitr.FieldByName("Dtcreat").SetAsDateTime(maintenant);
    tPorteftitr.FieldByName("Dtmodif").SetAsDateTime(maintenant);
    tPorteftitr.Post();
}

// What the stage holds open for its length: the dossier tables (closed together, a pending row
// cancelled, on every way out), the payee lookup, the active bills, the per-row lookups
// (prepared once) and the accounts' currencies and rates, which this stage does not write.
struct EtapeTitres {
    explicit EtapeTitres(TfMigration& ctx, SourceDatabase& src)
        : tiers(src), qBILL(EcheancesActives(ctx, src, qBILLPropre)), qCpteTreso(src, kQCpteTresoACCT),
          qTrnParent(src, kQTrnParent) {}

    std::unique_ptr<TFVDTable> tCompte = OuvreTableDossier("Compte");
    std::unique_ptr<TFVDTable> tEcri = OuvreTableDossier("Ecri");
    std::unique_ptr<TFVDTable> tEcheanc = OuvreTableDossier("Echeanc");
    std::unique_ptr<TFVDTable> tTitrehist = OuvreTableDossier("Titrehist");
    std::unique_ptr<TFVDTable> tPorteftitr = OuvreTableDossier("Porteftitr");
    TiersTransaction tiers;
    std::unique_ptr<SourceQuery> qBILLPropre;  // only when the run has none open
    SourceQuery& qBILL;
    SourceQuery qCpteTreso, qTrnParent;
    DevisesDesComptes devises;
    TauxDuStage taux;
};

// One qTRNt row: true when its Ecri row was written.
bool ImporteOperationTitre(TfMigration& ctx, VueMigration& view, const SourceRows& trn,
                           EtapeTitres& t) {
    const int htrn = trn.AsInteger("htrn");
    AjouteLignePortefeuille(*t.tPorteftitr, trn.AsInteger("hacct"), trn.AsInteger("hsec"));
    if (!ctx.bImportOperTitres) return false;

    const std::string sTiers = trn.AsInteger("lHpay") > 0 ? t.tiers.Nom(trn.AsInteger("lHpay")) : std::string();
    const CompteTreso treso = CompteTresorerie(t.qCpteTreso, trn);
    const ActiviteTitre activite = ActiviteDe(trn.AsInteger("act"));
    std::string sRejet = treso.sRejet;
    if (activite.sLettre.empty()) sRejet = Format("Activité %d non prise en charge par Fintrove", trn.AsInteger("act"));

    if (trn.AsInteger("grftt") & kGrfttIgnoree) return false;
    const Parent parent = TransactionParente(t.qTrnParent, htrn);
    if (parent.bExiste && parent.frq != -1 && !TrouveEcheance(t.qBILL, parent.htrn)) return false;
    // A second row with the same code would break Ecri's key and end the run for one transaction.
    if (sRejet.empty() && CodeExiste(*t.tEcri, htrn))
        sRejet = TexteDoublon(htrn);
    if (!sRejet.empty()) {
        RejetteTransaction(ctx, htrn, treso.iCode, MontantTresorerie(trn, activite), sRejet);
        return false;
    }

    const std::string devise =
        DeviseOuDossier(ctx, htrn, Rogne(t.devises.Devise(*t.tCompte, treso.iCode)), trn.AsInteger("lHcrncUser"));
    const double taux = t.taux.Taux(ctx.DmBase(), devise, ctx.sDeviseDossier, view);
    const EcritureBancaire e = EcritureDe(trn, activite, treso.iCode, devise, taux, sTiers);
    EcritEcri(*t.tEcri, e);
    EcritHistoriqueTitre(*t.tTitrehist, e, activite, trn, taux);
    if (parent.bExiste && parent.frq >= 0)
        EcritEcheanceTitre(ctx, t.qBILL, *t.tEcri, *t.tEcheanc, *t.tTitrehist, e);
    if (htrn > ctx.iDerCodeEcri) ctx.iDerCodeEcri = htrn;
    return true;
}

}  // namespace

// Investment transactions: a portfolio line for every (portfolio, security) met, then, when
// the transactions are asked for, the cash account's Ecri row and the security's history row.
int ImporteTRN_INV(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    SablierActif sablier(view);
    int nbEcri = 0;
    {
        SourceQuery qTRNt(src, kQTRNt);
        qTRNt.Open();
        StepRowsShown lignes(view, qTRNt);
        EtapeTitres t(ctx, src);
        for (; !qTRNt.Eof() && !ctx.bAnnulation; qTRNt.Next()) {
            view.AfficheStatut(Format(ctx.bImportOperTitres ? "Récupération des opérations sur titres: %d opérations"
                                                     : "Association des titres aux portefeuilles: %d associations",
                               nbEcri));
            PompeParfois(ctx, view);
            if (ImporteOperationTitre(ctx, view, qTRNt, t)) ++nbEcri;
        }
    }  // tables and query closed before the count line
    EcritLog(ctx, Format("%d transactions titres importées", nbEcri));
    return nbEcri;
}

}  // namespace fvd
