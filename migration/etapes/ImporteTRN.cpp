/*
 * Imports ordinary Money transactions into the dossier's Ecri table, with their split lines in
 * Ventil. Each qTRN row that is not ignored, whose bill (when it has a schedule) is found in
 * etape.qBILL, and whose code is not already in Ecri is read into a Parent with its currency,
 * rate, payee and day. The rows from qTRNdetails for that transaction then become Ventil rows
 * under one split code. A split line that is a transfer to a linked account also writes that
 * account's own Ecri row. The transaction's own Ecri row is written last, carrying how many Ventil
 * rows were written; ctx.iDerCodeEcri follows the highest code written, and the count of Ecri rows
 * is returned.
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
#include "migration/etapes/EcritVentil.h"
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

// The class of a line: its field named by the chosen classification, -1 when none was chosen.
int32_t ClasseDe(const TfMigration& ctx, const SourceRows& ligne) {
    // Both a classification handle above 0 and a field name are needed; with either one missing,
    // every line gets class -1.
    if (ctx.hctClasse <= 0 || ctx.sChpClasse.empty()) return -1;
    return ligne.AsInteger(ctx.sChpClasse);
}

// The Money transaction being imported, with what its lines and counterparts take from it.
struct Parent {
    int32_t htrn = 0;
    int32_t jour = 0;
    // -1 stands for a null frq (no schedule); 0 or more makes the rows models and has a bill
    // written after each one.
    int32_t frq = -1;
    int32_t grftt = 0;
    int32_t cs = 0;
    std::string sDevise;
    // Rate that ArrondiMontant applies to turn the source amount into the amount in the dossier's
    // currency.
    double fTaux = 1.0;
    std::string sTiers;
    int32_t lHpay = 0;
    std::string szId;
};

// Fills only the fields that the transaction's own row and each counterpart share, with type 'N';
// the caller sets code, account, sign, amounts and nature.
EcritureBancaire EcritureDuParent(const Parent& p) {
    EcritureBancaire e;
    e.iJour = p.jour;
    e.bModele = p.frq >= 0;
    e.cType = 'N';
    e.bAnnulee = (p.grftt & kGrfttAnnulee) != 0;
    e.bRapprochee = EstRapprochee(p.cs);
    e.sDevise = p.sDevise;
    e.sTiers = p.sTiers;
    e.iCodeTiers = p.lHpay;
    e.sSzId = p.szId;
    return e;
}

}  // namespace

int ImporteTRN(TfMigration& ctx, VueMigration& view, SourceDatabase& src) {
    // Taken once so that every bill written in this stage uses the same day.
    const int32_t aujourdhui = AujourdhuiOle();
    int nb = 0;
    {
        EtapeTransactions etape(ctx, view, src);
        SourceQuery qTRN(src, kQTRN);
        SourceQuery qTRNdetails(src, kQTRNdetails);
        auto tVentil = OuvreTableDossier("Ventil");

        StepRowsShown lignes(view, qTRN);
        for (qTRN.Open(); !qTRN.Eof() && !ctx.bAnnulation; qTRN.Next()) {
            view.AfficheStatut("Récupération des opérations: " + std::to_string(nb) + " opérations");
            PompeParfois(ctx, view);

            Parent p;
            p.htrn = qTRN.AsInteger("htrn");
            p.grftt = qTRN.AsInteger("grftt");
            // Read before the skips because the scheduled-bill test below depends on it.
            p.frq = qTRN.IsNull("frq") ? -1 : qTRN.AsInteger("frq");
            if (p.grftt & kGrfttIgnoree) continue;
            if (p.frq != -1 && !TrouveEcheance(etape.qBILL, p.htrn)) continue;
            // A code already in Ecri is rejected, with its account and amount reported, instead of
            // being written a second time.
            if (CodeExiste(*etape.tEcri, p.htrn)) {
                RejetteTransaction(ctx, p.htrn, qTRN.AsInteger("hacct"), qTRN.AsAmount("amt"), TexteDoublon(p.htrn));
                continue;
            }
            // The account's currency goes through DeviseOuDossier together with lHcrncUser; the
            // rate then converts that currency to the dossier's currency.
            p.sDevise = DeviseOuDossier(ctx, p.htrn, etape.devises.Devise(*etape.tCompte, qTRN.AsInteger("hacct")),
                                        qTRN.AsInteger("lHcrncUser"));
            p.fTaux = etape.taux.Taux(ctx.DmBase(), p.sDevise, ctx.sDeviseDossier, view);
            p.lHpay = qTRN.AsInteger("lHpay");
            p.sTiers = etape.tiers.Nom(p.lHpay);
            p.jour = JourOle(qTRN.AsDateTime("dt"));
            p.cs = qTRN.AsInteger("cs");
            p.szId = qTRN.AsString("szId");

            // Split lines first, then the transaction's own row.
            qTRNdetails.SetParam("htrn", p.htrn);
            qTRNdetails.Open();
            // With no split lines, a category on the transaction itself still gives a single
            // Ventil row at position 1 holding the whole amount.
            const bool bLignes = !qTRNdetails.Eof();
            int32_t n = 0;
            int32_t s = 0;
            if (bLignes || !qTRN.IsNull("hcat")) {
                s = ++ctx.iDerCodeVentil;   // used up even when no line ends up written
                if (!bLignes) {
                    const int64_t amt = qTRN.AsAmount("amt");
                    // Positions are n + 1 and n grows only when EcritVentil returns true, so a
                    // refused line leaves no gap; for example, three lines with the second refused
                    // take positions 1 and 2.
                    if (EcritVentil(*tVentil, s, n + 1, qTRN.AsInteger("hcat"), qTRN.AsMemo("mMemo"),
                                    ArrondiMontant(amt, p.fTaux), amt, ClasseDe(ctx, qTRN)))
                        ++n;
                }
                for (; !qTRNdetails.Eof(); qTRNdetails.Next()) {
                    const int64_t amt = qTRNdetails.AsAmount("amt");
                    const int32_t hacctLink = qTRNdetails.AsInteger("hacctLink");
                    // Only a line flagged as a transfer with a non-zero linked account stands for
                    // the other account's row, under the line's own htrn.
                    if ((qTRNdetails.AsInteger("grftt") & kGrfttVirement) && hacctLink != 0) {
                        const int32_t htrnLigne = qTRNdetails.AsInteger("htrn");
                        if (CodeExiste(*etape.tEcri, htrnLigne)) {
                            // A counterpart already in the dossier stays as it is, like a duplicate row.
                            RejetteTransaction(ctx, htrnLigne, hacctLink, -amt, TexteDoublon(htrnLigne));
                        } else {
                            EcritureBancaire c = EcritureDuParent(p);
                            c.iCode = htrnLigne;
                            c.iCpte = hacctLink;
                            c.bDebit = amt >= 0;   // the opposite sign; a line of 0 is a debit
                            c.iMtDixMillieme = amt;
                            // The counterpart's converted amount uses -amt, the opposite sign of
                            // the line as seen from the parent's account.
                            c.fMtdvd = ArrondiMontant(-amt, p.fTaux);
                            c.sNature = qTRNdetails.AsMemo("mMemo");
                            EcritEcri(*etape.tEcri, c);
                            ++nb;
                            ctx.iDerCodeEcri = std::max(ctx.iDerCodeEcri, htrnLigne);
                            if (p.frq >= 0) EcritEcheance(ctx, etape.qBILL, *etape.tEcri, *etape.tEcheanc, aujourdhui);
                        }
                    }
                    int32_t rubrique = qTRNdetails.AsInteger("hcat");
                    int32_t classe = -1;
                    // A line with no category goes to ctx.iRubCapital and keeps class -1; a line
                    // with a category takes its class from the classification field.
                    if (rubrique == 0) rubrique = ctx.iRubCapital;
                    else classe = ClasseDe(ctx, qTRNdetails);
                    if (EcritVentil(*tVentil, s, n + 1, rubrique, qTRNdetails.AsMemo("mMemo"),
                                    ArrondiMontant(amt, p.fTaux), amt, classe))
                        ++n;
                }
            }
            // Closed here so that the next row can bind a new htrn and reopen the query.
            qTRNdetails.Close();

            const int64_t amt = qTRN.AsAmount("amt");
            EcritureBancaire e = EcritureDuParent(p);
            e.iCode = p.htrn;
            e.iCpte = qTRN.AsInteger("hacct");
            // Unlike the counterpart, an amount of 0 on the parent row is a credit.
            e.bDebit = amt < 0;
            e.iMtDixMillieme = amt;
            e.fMtdvd = ArrondiMontant(amt, p.fTaux);
            e.sNature = qTRN.AsMemo("mMemo");
            e.iNrventil = n;
            // A split code was used up even if no Ventil row was written; with n at 0 the row
            // links to no split.
            e.iVentil = n > 0 ? s : 0;
            EcritEcri(*etape.tEcri, e);
            ++nb;
            if (p.frq >= 0) EcritEcheance(ctx, etape.qBILL, *etape.tEcri, *etape.tEcheanc, aujourdhui);
            // Raised only for rows actually written; skipped and rejected codes leave it unchanged
            // here.
            ctx.iDerCodeEcri = std::max(ctx.iDerCodeEcri, p.htrn);
        }
    }
    EcritLog(ctx, std::to_string(nb) + " transactions importées");
    return nb;
}

}  // namespace fvd
