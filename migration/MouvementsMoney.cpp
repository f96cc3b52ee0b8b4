/*
 * Money's accounts, transactions, split lines and transfer pairs are loaded into maps keyed by
 * handle, then questioned: whether Money counts a transaction, which side of a transfer stands for
 * a pair, a transaction's cash account, and whether it concerns a security. Lit fills every map in
 * one pass per table. The other members read only those maps, so they need a value built by Lit.
 */
#include "migration/MouvementsMoney.h"

#include "data/SourceQuery.h"
#include "migration/EcritureBancaire.h"

namespace fvd {

MouvementsMoney MouvementsMoney::Lit(const SourceDatabase& src) {
    MouvementsMoney m;
    SourceQuery acct(src, "select hacct, at, szFull, amtOpen, hacctRel, hcrnc from ACCT");
    for (acct.Open(); !acct.Eof(); acct.Next()) {
        m.comptes[acct.AsInteger("hacct")] = {acct.AsInteger("at"), acct.AsString("szFull"), acct.AsAmount("amtOpen"),
                                              acct.AsInteger("hacctRel"), acct.AsInteger("hcrnc")};
    }
    SourceQuery trn(src, "select htrn, hacct, hacctLink, hsec, amt, grftt, frq, act, lHpay from TRN");
    for (trn.Open(); !trn.Eof(); trn.Next()) {
        TrnMoney t;
        t.hacct = trn.AsInteger("hacct");
        t.hacctLink = trn.AsInteger("hacctLink");
        t.hsec = trn.AsInteger("hsec");
        t.amt = trn.AsAmount("amt");
        t.grftt = trn.AsInteger("grftt");
        // A null frequency is stored as -1, the only value CompteeParMoney accepts; any scheduled
        // row is thereby left out of the counts.
        t.frq = trn.IsNull("frq") ? -1 : trn.AsInteger("frq");
        t.act = trn.AsInteger("act");
        t.lHpay = trn.AsInteger("lHpay");
        m.trn[trn.AsInteger("htrn")] = t;
    }
    SourceQuery split(src, "select htrn, htrnParent from TRN_SPLIT");
    for (split.Open(); !split.Eof(); split.Next()) {
        auto it = m.trn.find(split.AsInteger("htrn"));
        if (it != m.trn.end()) it->second.bLigneVentil = true;
        // The parent is recorded even when the line's handle is missing from TRN, while the flag
        // can only be set on a known transaction.
        m.parentDeLigne[split.AsInteger("htrn")] = split.AsInteger("htrnParent");
    }
    SourceQuery xfer(src, "select htrnFrom, htrnLink from TRN_XFER");
    for (xfer.Open(); !xfer.Eof(); xfer.Next()) {
        // Both directions are stored so either side finds its partner; a handle met in several
        // rows keeps the last partner read.
        m.partenaire[xfer.AsInteger("htrnFrom")] = xfer.AsInteger("htrnLink");
        m.partenaire[xfer.AsInteger("htrnLink")] = xfer.AsInteger("htrnFrom");
    }
    return m;
}

bool MouvementsMoney::CompteeParMoney(const TrnMoney& t) {
    return !t.bLigneVentil && !(t.grftt & kGrfttAnnulee) && !(t.grftt & kGrfttIgnoree) && t.frq == -1;
}

int32_t MouvementsMoney::Cle(int32_t htrn) const {
    const auto p = partenaire.find(htrn);
    if (p == partenaire.end()) return htrn;
    const auto autre = trn.find(p->second);
    if (autre == trn.end()) return htrn;
    const auto soi = trn.find(htrn);
    const bool bSoiTitre = soi != trn.end() && soi->second.hsec > 0;
    // A non-security side linked to a security transaction or a split line yields the partner's
    // handle. Example: cash row 10 paired with row 11 having hsec 5 gives 11, and 11 itself gives
    // 11.
    if (!bSoiTitre && (autre->second.hsec > 0 || autre->second.bLigneVentil)) return p->second;
    return htrn;
}

int32_t MouvementsMoney::CompteTresorerie(const TrnMoney& t) const {
    if (t.hacctLink != 0) return t.hacctLink;
    const auto c = comptes.find(t.hacct);
    // The transfer's link account wins; otherwise the account's related account when positive, and
    // 0 when neither is known.
    return c == comptes.end() || c->second.hacctRel <= 0 ? 0 : c->second.hacctRel;
}

bool MouvementsMoney::EstOperationTitre(int32_t htrn) const {
    const auto t = trn.find(htrn);
    return t != trn.end() && t->second.hsec > 0;
}

}  // namespace fvd
