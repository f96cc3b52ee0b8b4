/*
 * Imports Money transfers, where each qTRNv row holds a debit side (fields ending in "_d") and a
 * credit side (fields ending in "_c"). Both sides are read into Cote values, given a currency, and
 * checked against Ecri for duplicates. Each side is then written to Ecri on its own unless it is a
 * duplicate (rejected), ignored, or scheduled with no bill found (skipped). The pair is typed 'V'
 * only when the amounts balance, the currencies match and neither side is ignored or a duplicate;
 * a Viremnt row links the two codes only when both sides were written. The count of Ecri rows
 * written is returned.
 */
#include <algorithm>
#include <memory>
#include <string>

#include "data/JetQueryTexts.h"
#include "data/SourceQuery.h"
#include "migration/etapes/Arrondi.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/etapes/Echeance.h"
#include "migration/etapes/EcritEcheance.h"
#include "migration/etapes/EcritureBancaire.h"
#include "migration/contexte/RapportMigration.h"
#include "migration/contexte/Avancement.h"
#include "migration/etapes/EtapeTransactions.h"
#include "migration/etapes/Etapes.h"
#include "migration/etapes/TauxChange.h"
#include "migration/contexte/TfMigration.h"
#include "migration/etapes/TiersTransaction.h"

namespace fvd {

namespace {

// One side of a transfer row of qTRNv (fields ending in "_d" or "_c").
struct Cote {
    int32_t htrn = 0;
    int32_t hacct = 0;
    int32_t jour = 0;
    int32_t cs = 0;
    int64_t amt = 0;
    std::string szId;
    std::string mMemo;
    int32_t lHcrncUser = 0;
    int32_t lHpay = 0;
    // -1 stands for a null frq, meaning the side has no schedule.
    int32_t frq = -1;
    int32_t grftt = 0;
    std::string sDevise;
    // Left false by LitCote; set from Ecri once both sides have been read.
    bool bDoublon = false;
};

Cote LitCote(const SourceRows& q, const std::string& suffixe) {
    Cote c;
    c.htrn = q.AsInteger("htrn" + suffixe);
    c.hacct = q.AsInteger("hacct" + suffixe);
    c.jour = JourOle(q.AsDateTime("dt" + suffixe));
    c.cs = q.AsInteger("cs" + suffixe);
    c.amt = q.AsAmount("amt" + suffixe);
    c.szId = q.AsString("szId" + suffixe);
    c.mMemo = q.AsMemo("mMemo" + suffixe);
    c.lHcrncUser = q.AsInteger("lHcrncUser" + suffixe);
    c.lHpay = q.AsInteger("lHpay" + suffixe);
    c.frq = q.IsNull("frq" + suffixe) ? -1 : q.AsInteger("frq" + suffixe);
    c.grftt = q.AsInteger("grftt" + suffixe);
    return c;
}

// One negative and the other 0 or more with equal absolute values, or both 0.
bool MontantsEquilibres(int64_t a, int64_t b) {
    if (a == 0 && b == 0) return true;
    const bool unNegatif = (a < 0 && b >= 0) || (b < 0 && a >= 0);
    return unNegatif && (a < 0 ? -a : a) == (b < 0 ? -b : b);
}

// The caller sets the model flag, type and sign; the converted amount uses this side's own rate.
EcritureBancaire EcritureDuCote(const Cote& c, const std::string& sTiers, double fTaux) {
    EcritureBancaire e;
    e.iCode = c.htrn;
    e.iCpte = c.hacct;
    e.iJour = c.jour;
    e.bRapprochee = EstRapprochee(c.cs);
    e.bAnnulee = (c.grftt & kGrfttAnnulee) != 0;
    e.sDevise = c.sDevise;
    e.iMtDixMillieme = c.amt;
    e.fMtdvd = ArrondiMontant(c.amt, fTaux);
    e.sTiers = sTiers;
    e.iCodeTiers = c.lHpay;
    e.sNature = c.mMemo;
    e.sSzId = c.szId;
    return e;
}

}  // namespace

int ImporteTRN_XFER(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    // Taken once so that every bill written in this stage uses the same day.
    const int32_t aujourdhui = AujourdhuiOle();
    int nb = 0;
    {
        EtapeTransactions etape(ctx, view, src);
        SourceQuery qTRNv(src, kQTRNv);
        auto tViremnt = OuvreTableDossier("Viremnt");

        StepRowsShown lignes(view, qTRNv);
        for (qTRNv.Open(); !qTRNv.Eof() && !ctx.bAnnulation; qTRNv.Next()) {
            view.AfficheStatut("Récupération des virements: " + std::to_string(nb) + " opérations");
            PompeParfois(ctx, view);

            Cote d = LitCote(qTRNv, "_d");
            Cote c = LitCote(qTRNv, "_c");
            for (Cote* cote : {&d, &c})
                cote->sDevise =
                    DeviseOuDossier(ctx, cote->htrn, etape.devises.Devise(*etape.tCompte, cote->hacct), cote->lHcrncUser);
            d.bDoublon = CodeExiste(*etape.tEcri, d.htrn);
            c.bDoublon = CodeExiste(*etape.tEcri, c.htrn);
            // Decides the type of both rows and whether Viremnt gets a link; a side skipped for a
            // missing bill does not prevent this flag from being set.
            const bool bVirement = MontantsEquilibres(d.amt, c.amt) && d.sDevise == c.sDevise &&
                                   !(d.grftt & kGrfttIgnoree) && !(c.grftt & kGrfttIgnoree) && !d.bDoublon &&
                                   !c.bDoublon;
            const double tauxD = etape.taux.Taux(ctx.DmBase(), d.sDevise, ctx.sDeviseDossier, view);
            const double tauxC = etape.taux.Taux(ctx.DmBase(), c.sDevise, ctx.sDeviseDossier, view);
            const std::string tiersD = etape.tiers.Nom(d.lHpay);
            const std::string tiersC = etape.tiers.Nom(c.lHpay);
            int nbCotes = 0;

            // Checked in order: a duplicate is rejected and reported, an ignored side is dropped
            // with nothing reported, and a scheduled side with no bill found is dropped the same
            // way.
            if (d.bDoublon) {
                RejetteTransaction(ctx, d.htrn, d.hacct, d.amt,
                                   "Ecriture virement au débit " + std::to_string(d.htrn) + " en doublon");
            } else if (d.grftt & kGrfttIgnoree) {
            } else if (d.frq != -1 && !TrouveEcheance(etape.qBILL, d.htrn)) {
            } else {
                EcritureBancaire e = EcritureDuCote(d, tiersD, tauxD);
                e.bModele = d.frq >= 0;
                e.cType = bVirement ? 'V' : 'N';
                e.bDebit = !(d.amt > 0);   // an amount of 0 is a debit here
                EcritEcri(*etape.tEcri, e);
                ++nb;
                if (d.frq >= 0) EcritEcheance(ctx, etape.qBILL, *etape.tEcri, *etape.tEcheanc, aujourdhui);
                ++nbCotes;
            }

            if (c.bDoublon) {
                RejetteTransaction(ctx, c.htrn, c.hacct, c.amt,
                                   "Ecriture virement au crédit " + std::to_string(c.htrn) + " en doublon");
            } else if (c.grftt & kGrfttIgnoree) {
            } else if (c.frq != -1 && !TrouveEcheance(etape.qBILL, d.htrn)) {
                // a scheduled transfer has the debit side as its bill's model
            } else {
                EcritureBancaire e = EcritureDuCote(c, tiersC, tauxC);
                e.bModele = c.frq >= 0;   // a bill due once (frq 0) is a model too, as on the debit side
                e.cType = bVirement ? 'V' : 'N';
                // For a matched transfer, the credit row takes the debit side's cancel flag and
                // currency, so both rows agree.
                if (bVirement) {
                    e.bAnnulee = (d.grftt & kGrfttAnnulee) != 0;
                    e.sDevise = d.sDevise;
                }
                e.bDebit = c.amt < 0;
                EcritEcri(*etape.tEcri, e);
                ++nb;
                // A credit bill is written only for a non-transfer row that is scheduled and whose
                // own code is found among the bills.
                if (!bVirement && c.frq >= 0 && TrouveEcheance(etape.qBILL, c.htrn))
                    EcritEcheance(ctx, etape.qBILL, *etape.tEcri, *etape.tEcheanc, aujourdhui);
                ++nbCotes;
            }

            // Both sides must have been written in this pass; a transfer with one side rejected or
            // skipped gets no link row.
            if (bVirement && nbCotes == 2) {
                InsereLigne(*tViremnt, [&] {
                    tViremnt->FieldByName("EcriD").SetAsInteger(d.htrn);
                    tViremnt->FieldByName("EcriC").SetAsInteger(c.htrn);
                });
            }
            // Both codes count towards the last code even when a side was rejected or skipped.
            ctx.iDerCodeEcri = std::max(ctx.iDerCodeEcri, d.htrn);
            ctx.iDerCodeEcri = std::max(ctx.iDerCodeEcri, c.htrn);
        }
    }
    EcritLog(ctx, std::to_string(nb) + " transactions virements importées");
    return nb;
}

}  // namespace fvd
