/*
 * Loads Money's accounts, transactions, split lines and transfer links, in that order. It then
 * marks the rows of split transactions that have no account. The split and link steps look rows up
 * in trn, so it must be filled first. The member functions answer from these maps: whether a row
 * counts, which cash account an investment row uses, and which code (Cle) the run gives a
 * movement. Cle is how ControleSoldes matches Money rows to dossier rows.
 */
#include "migration/controle/MouvementsMoney.h"

#include "data/SourceQuery.h"
#include "migration/etapes/EcritureBancaire.h"

namespace fvd {

MouvementsMoney MouvementsMoney::Lit(const SourceDatabase& src) {
    MouvementsMoney m;
    SourceQuery acct(src, "select hacct, at, szFull, amtOpen, hacctRel, hcrnc from ACCT");
    for (acct.Open(); !acct.Eof(); acct.Next()) {
        m.comptes[acct.AsInteger("hacct")] = {acct.AsInteger("at"), acct.AsString("szFull"), acct.AsAmount("amtOpen"),
                                              acct.AsInteger("hacctRel"), acct.AsInteger("hcrnc")};
    }
    SourceQuery nb(src, "select count(*) as n from TRN");
    nb.Open();
    // The row count sizes trn once, before the main query runs.
    m.trn.reserve(size_t(nb.AsInteger("n")));
    SourceQuery trn(src, "select htrn, hacct, hacctLink, hsec, amt, grftt, frq, lHpay, lHcrncUser from TRN");
    trn.Open();
    // Column positions are looked up once, so the loop reads by index.
    const int cHtrn = trn.IndexOf("htrn"), cHacct = trn.IndexOf("hacct"), cHacctLink = trn.IndexOf("hacctLink"),
              cHsec = trn.IndexOf("hsec"), cAmt = trn.IndexOf("amt"), cGrftt = trn.IndexOf("grftt"),
              cFrq = trn.IndexOf("frq"), cLHpay = trn.IndexOf("lHpay"), cLHcrncUser = trn.IndexOf("lHcrncUser");
    // trn was opened just above, so the loop starts at its first row.
    for (; !trn.Eof(); trn.Next()) {
        TrnMoney t;
        t.hacct = trn.AsInteger(cHacct);
        t.hacctLink = trn.AsInteger(cHacctLink);
        t.hsec = trn.AsInteger(cHsec);
        t.amt = trn.AsAmount(cAmt);
        t.grftt = trn.AsInteger(cGrftt);
        // A null frq becomes -1, a plain transaction; any value counts as a bill template, which
        // CompteeParMoney leaves out.
        t.frq = trn.IsNull(cFrq) ? -1 : trn.AsInteger(cFrq);
        m.trn[trn.AsInteger(cHtrn)] = t;
        // Payees and currencies are collected from every transaction, whether Money counts it or
        // not.
        m.tiersUtilises.insert(trn.AsInteger(cLHpay));
        m.devisesUtilisees.insert(trn.AsInteger(cLHcrncUser));
    }
    SourceQuery split(src, "select htrn, htrnParent from TRN_SPLIT");
    for (split.Open(); !split.Eof(); split.Next()) {
        auto it = m.trn.find(split.AsInteger("htrn"));
        // A split line missing from TRN still gets its parent recorded.
        if (it != m.trn.end()) it->second.bLigneVentil = true;
        m.parentDeLigne[split.AsInteger("htrn")] = split.AsInteger("htrnParent");
    }
    SourceQuery xfer(src, "select htrnFrom, htrnLink from TRN_XFER");
    for (xfer.Open(); !xfer.Eof(); xfer.Next()) {
        // Each transfer is stored both ways, so either side can find the other.
        m.partenaire[xfer.AsInteger("htrnFrom")] = xfer.AsInteger("htrnLink");
        m.partenaire[xfer.AsInteger("htrnLink")] = xfer.AsInteger("htrnFrom");
    }
    // Money posts nothing of a split transaction that has no account: its lines and their
    // transfer partners are the template of a loan payment, not movements of their accounts.
    for (const auto& [ligne, parent] : m.parentDeLigne) {
        const auto p = m.trn.find(parent);
        const auto l = m.trn.find(ligne);
        // Only parents that exist and have no account (hacct 0 or less) mark their rows.
        if (p == m.trn.end() || l == m.trn.end() || p->second.hacct > 0) continue;
        // The parent and the line record the parent's handle, and so does the line's transfer
        // partner further on, so all of them fail CompteeParMoney.
        p->second.hSansCompte = l->second.hSansCompte = parent;
        const auto autre = m.partenaire.find(ligne);
        if (autre == m.partenaire.end()) continue;
        const auto a = m.trn.find(autre->second);
        if (a != m.trn.end()) a->second.hSansCompte = parent;
    }
    return m;
}

bool MouvementsMoney::CompteeParMoney(const TrnMoney& t) {
    return !t.bLigneVentil && !(t.grftt & kGrfttAnnulee) && !(t.grftt & kGrfttIgnoree) && t.frq == -1 &&
           t.hSansCompte == 0;
}

bool MouvementsMoney::EstModelePret(const TrnMoney& t) const {
    const auto racine = trn.find(t.hSansCompte);
    // When hSansCompte names no loaded transaction, the row's own flags decide.
    const int32_t grftt = racine == trn.end() ? t.grftt : racine->second.grftt;
    return (grftt & kGrfttModelePret) != 0;
}

const TrnMoney* MouvementsMoney::Partenaire(int32_t htrn) const {
    const auto p = partenaire.find(htrn);
    if (p == partenaire.end()) return nullptr;
    const auto autre = trn.find(p->second);
    return autre == trn.end() ? nullptr : &autre->second;
}

int32_t MouvementsMoney::Cle(int32_t htrn) const {
    const TrnMoney* autre = Partenaire(htrn);
    // Investment operations and rows without a partner keep their own handle.
    if (!autre || EstOperationTitre(htrn)) return htrn;
    // A row whose partner is an investment row or a split line takes the partner's handle; at()
    // finds the entry that Partenaire just found.
    return autre->hsec > 0 || autre->bLigneVentil ? partenaire.at(htrn) : htrn;
}

int32_t MouvementsMoney::CompteTresorerie(const TrnMoney& t) const {
    // hacctLink comes first; otherwise the related account of the row's account is used, and 0
    // when it is missing or not positive.
    if (t.hacctLink != 0) return t.hacctLink;
    const auto c = comptes.find(t.hacct);
    return c == comptes.end() || c->second.hacctRel <= 0 ? 0 : c->second.hacctRel;
}

bool MouvementsMoney::EstOperationTitre(int32_t htrn) const {
    const auto t = trn.find(htrn);
    return t != trn.end() && t->second.hsec > 0;
}

}  // namespace fvd
