/*
 * Counts the five transaction kinds by sorting every Money transaction, transfer link and bill as
 * carried, rejected by the run, left out by a named rule, or unexplained when nothing applies.
 * ComptagesTransactions first fills a Contexte with the handles the run rejected and the template
 * transactions of active bills. Each counter then walks its rows through an else-if chain in which
 * the first matching branch decides. Carried means the Money handle is a key of dossier.ecri, a
 * link in Viremnt, or a template in Echeanc. The chains do not share one order: Transactions tests
 * carried before rejected, while OperationsTitres lets the options decide first and tests rejected
 * before carried.
 */
#include "migration/controle/ComptagesTransactions.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "data/JetQueryTexts.h"
#include "data/SourceQuery.h"
#include "engine/access/components/Table.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/etapes/EcritureBancaire.h"
#include "migration/controle/EcrituresDossier.h"
#include "migration/controle/MouvementsMoney.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

// Rule texts used by more than one counter, so rows dropped for one reason land under one text
// whatever their kind.
const char* const kRegleSansCompte = "transactions sans compte";
const char* const kRegleModelePret = "modèles d'échéances de prêt (transaction sans compte, que Money ne compte pas)";
const char* const kRegleNonSaisie = "échéances non encore saisies dans Money (indicateur 0x40000)";
const char* const kRegleModeleInactif = "modèles d'échéances terminées ou échues";
const char* const kRegleOptionOperations = "opérations sur titres non importées (option)";

// Read-only state built once by ComptagesTransactions and passed to every counter; the referenced
// objects must outlive it.
struct Contexte {
    const TfMigration& ctx;
    const MouvementsMoney& money;
    const EcrituresDossier& dossier;
    // Handles the run rejected, taken from ctx.controle.vRejets.
    std::unordered_set<int32_t> rejets;
    std::unordered_set<int32_t> modelesActifs;   // lHtrn of the active bills

    // A transaction counts as carried when its Money handle is a key of dossier.ecri.
    bool Repris(int32_t code) const { return dossier.ecri.count(code) != 0; }
    // Investment transactions are written only when both securities options are on.
    bool OptionsTitres() const { return ctx.bImportTitres && ctx.bImportOperTitres; }
    // The cash side t of the investment transaction operation goes with that operation: left
    // out by the options, rejected, carried over or left out by a rule with it.
    void ContrepartieTitre(const TrnMoney& t, int32_t operation, ComptageGenre& g) const {
        // Order: options off, operation rejected, operation carried, operation flagged as not
        // entered, then t recurring; if none fits, the row stays unexplained. A missing operation
        // skips only the flag test.
        const auto op = money.trn.find(operation);
        if (!OptionsTitres()) g.Ecarte(kRegleOptionOperations);
        else if (rejets.count(operation)) g.Ecarte("contreparties en espèces d'opérations sur titres rejetées");
        else if (Repris(operation)) g.Ecarte("contreparties en espèces d'opérations sur titres (reprises avec l'opération)");
        else if (op != money.trn.end() && (op->second.grftt & kGrfttIgnoree)) g.Ecarte(kRegleNonSaisie);
        else if (t.frq != -1) g.Ecarte(kRegleModeleInactif);
    }
    // Why the run wrote nothing for a transaction it did not reject, or nullptr.
    const char* RegleFiltre(const TrnMoney& t) const {
        // No account, or a nonzero hSansCompte, gives one rule, with a separate text for loan
        // templates.
        if (t.hacct <= 0 || t.hSansCompte != 0) return money.EstModelePret(t) ? kRegleModelePret : kRegleSansCompte;
        // Reached only with an account. The not-entered flag leaves the row out; nullptr means the
        // run should have written it.
        if (t.grftt & kGrfttIgnoree) return kRegleNonSaisie;
        return nullptr;
    }
};

ComptageGenre Transactions(const Contexte& c) {
    ComptageGenre g{"Transactions"};
    for (const auto& [htrn, t] : c.money.trn) {
        // Split lines and investment transactions are counted by their own kinds, so each row
        // falls in exactly one kind.
        if (t.bLigneVentil || t.hsec > 0) continue;
        ++g.iSource;
        // The partner decides two branches. An investment-transaction partner hands the row to
        // ContrepartieTitre with that operation's handle, and a split-line partner leaves it out
        // along with that line. The last rule leaves out templates whose frq is not -1; anything
        // else stays unexplained.
        const TrnMoney* autre = c.money.Partenaire(htrn);
        // A row written once and met again (a transfer link listed twice) was carried over.
        if (c.Repris(htrn)) ++g.iRepris;
        else if (c.rejets.count(htrn)) ++g.iRejete;
        else if (const char* regle = c.RegleFiltre(t)) g.Ecarte(regle);
        else if (autre && autre->hsec > 0) c.ContrepartieTitre(t, c.money.partenaire.at(htrn), g);
        else if (autre && autre->bLigneVentil) g.Ecarte("contreparties de lignes de ventilation (reprises avec la ligne)");
        else if (t.frq != -1) g.Ecarte(kRegleModeleInactif);
    }
    return g;
}

ComptageGenre LignesVentilation(const Contexte& c) {
    ComptageGenre g{"Lignes de ventilation"};
    // Lines of one parent together: the parent's Nrventil tells how many the run wrote.
    std::unordered_map<int32_t, std::vector<int32_t>> parLigneParent;
    // Groups each split line under its parent, as listed in money.parentDeLigne.
    for (const auto& [ligne, parent] : c.money.parentDeLigne) parLigneParent[parent].push_back(ligne);
    for (const auto& [parent, lignes] : parLigneParent) {
        const auto e = c.dossier.ecri.find(parent);
        const auto tp = c.money.trn.find(parent);
        // Lines that pass every rule under a carried parent. They are capped rather than counted
        // one by one, because the dossier keeps only the parent's count.
        int aEcrire = 0;
        for (int32_t ligne : lignes) {
            const auto t = c.money.trn.find(ligne);
            // A line listed in parentDeLigne but absent from money.trn is skipped without counting
            // in iSource.
            if (t == c.money.trn.end()) continue;
            // Order: a rejected parent marks every line rejected. A line without an account takes
            // RegleFiltre's rule, which is never nullptr here because hSansCompte is nonzero. A
            // parent absent from the dossier gives its own rule, or the inactive-template rule,
            // with a prefix. A zero amount under a carried parent is left out.
            ++g.iSource;
            if (c.rejets.count(parent)) ++g.iRejete;
            else if (t->second.hSansCompte != 0) g.Ecarte(c.RegleFiltre(t->second));
            else if (e == c.dossier.ecri.end()) {
                const char* regle = tp == c.money.trn.end() ? nullptr : c.RegleFiltre(tp->second);
                if (!regle && tp != c.money.trn.end() && tp->second.frq != -1) regle = kRegleModeleInactif;
                if (regle) g.Ecarte(std::string("lignes d'une transaction écartée : ") + regle);
            } else if (t->second.amt == 0) g.Ecarte("lignes de montant nul");
            else ++aEcrire;
        }
        // The parent's Nrventil caps the carried lines: 3 candidates with Nrventil 2 give 2
        // carried and 1 unexplained, and with Nrventil 4 they still give 3.
        if (e != c.dossier.ecri.end()) g.iRepris += std::min(aEcrire, e->second.iNrventil);
    }
    return g;
}

ComptageGenre Virements(const Contexte& c, const SourceDatabase& src) {
    ComptageGenre g{"Virements"};
    std::set<std::pair<int32_t, int32_t>> viremnt;
    {
        auto t = OuvreTableDossier("Viremnt");
        TField& d = t->FieldByName("EcriD");
        TField& cr = t->FieldByName("EcriC");
        for (t->First(); !t->Eof(); t->Next()) viremnt.insert({d.AsInteger(), cr.AsInteger()});
    }
    // Links are stored as (smaller, larger), so a link listed from both ends is met once; only
    // that first sighting goes through the rules.
    std::set<std::pair<int32_t, int32_t>> vus;   // each link once, whichever way round
    SourceQuery q(src, "select htrnFrom, htrnLink from TRN_XFER");
    for (q.Open(); !q.Eof(); q.Next()) {
        ++g.iSource;
        const int32_t f = q.AsInteger("htrnFrom");
        const int32_t l = q.AsInteger("htrnLink");
        const auto tf = c.money.trn.find(f);
        const auto tl = c.money.trn.find(l);
        // A link to a transaction missing from money.trn stays in iSource but gets no outcome.
        if (tf == c.money.trn.end() || tl == c.money.trn.end()) continue;
        const TrnMoney& a = tf->second;
        const TrnMoney& b = tl->second;
        const bool bPremiere = vus.insert({std::min(f, l), std::max(f, l)}).second;
        // On a repeat, a rejected side on either end makes the copy rejected; otherwise it is left
        // out as listed twice.
        if (!bPremiere) {
            // The run met the link again and rejected the copy as a duplicate.
            if (c.rejets.count(f) || c.rejets.count(l)) ++g.iRejete;
            else g.Ecarte("virements listés deux fois dans Money (repris une fois)");
        } else if (viremnt.count({f, l}) || viremnt.count({l, f})) ++g.iRepris;
        else if (a.hSansCompte != 0 || b.hSansCompte != 0) g.Ecarte(c.RegleFiltre(a.hSansCompte ? a : b));
        else if ((a.hsec > 0 || b.hsec > 0) && !c.OptionsTitres()) g.Ecarte(kRegleOptionOperations);
        else if ((a.hsec > 0 || b.hsec > 0) && (c.rejets.count(f) || c.rejets.count(l)))
            g.Ecarte("virements d'une opération sur titres rejetée");
        else if (a.hsec > 0 || b.hsec > 0) g.Ecarte("virements d'une opération sur titres (repris avec l'opération)");
        else if (a.bLigneVentil || b.bLigneVentil) g.Ecarte("virements d'une ligne de ventilation (repris avec la ligne)");
        else if (c.rejets.count(f) || c.rejets.count(l)) ++g.iRejete;
        else if (a.hacct <= 0 || b.hacct <= 0) g.Ecarte(kRegleSansCompte);
        else {
            // Reached only for a link between two ordinary transactions with accounts, neither
            // carried nor rejected. Same currency requires both accounts in dossier.comptes;
            // balance means opposite amounts, such as -500000 and 500000.
            const auto ca = c.dossier.comptes.find(a.hacct);
            const auto cb = c.dossier.comptes.find(b.hacct);
            const bool bMemeDevise = ca != c.dossier.comptes.end() && cb != c.dossier.comptes.end() &&
                                     ca->second.sDevise == cb->second.sDevise;
            const bool bEquilibre = a.amt == -b.amt;
            // Unbalanced or mixed-currency links are left out first. A balanced link that was not
            // written stays unexplained unless a side is flagged not entered or is a template.
            if (!bEquilibre || !bMemeDevise)
                g.Ecarte("virements repris comme deux transactions (montants ou devises différents)");
            else if ((a.grftt | b.grftt) & kGrfttIgnoree) g.Ecarte(kRegleNonSaisie);
            else if (a.frq != -1 || b.frq != -1) g.Ecarte(kRegleModeleInactif);
        }
    }
    return g;
}

ComptageGenre Echeances(const Contexte& c, const SourceDatabase& src) {
    ComptageGenre g{"Échéances"};
    std::set<int32_t> ecriEcheances;
    {
        auto t = OuvreTableDossier("Echeanc");
        TField& e = t->FieldByName("Ecri");
        for (t->First(); !t->Eof(); t->Next()) ecriEcheances.insert(e.AsInteger());
    }
    std::set<int32_t> actives;
    SourceQuery qBILL(src, kQBILL);
    for (qBILL.Open(); !qBILL.Eof(); qBILL.Next()) actives.insert(qBILL.AsInteger("hbill"));
    std::map<int32_t, int32_t> derniere;   // series -> its latest bill
    SourceQuery q(src, "select hbill, hbillHead, lHtrn from BILL");
    for (q.Open(); !q.Eof(); q.Next()) {
        // operator[] starts each series at 0, then the highest hbill wins: for bills 5, 9 and 12
        // of one series, 12 is kept.
        int32_t& d = derniere[q.AsInteger("hbillHead")];
        d = std::max(d, q.AsInteger("hbill"));
    }
    // Second pass over the same query, rewound with First, once every series' latest bill is
    // known.
    for (q.First(); !q.Eof(); q.Next()) {
        ++g.iSource;
        const int32_t hbill = q.AsInteger("hbill");
        const int32_t modele = q.AsInteger("lHtrn");
        // Older occurrences, then inactive series, are left out before the template is looked at.
        // The template is then tested as carried or rejected under both its own handle and
        // money.Cle of it.
        if (derniere[q.AsInteger("hbillHead")] != hbill) {
            g.Ecarte("occurrences passées d'une série d'échéances (seule la dernière est reprise)");
        } else if (!actives.count(hbill)) {
            g.Ecarte("séries d'échéances terminées ou échues");
        } else if (ecriEcheances.count(modele) || ecriEcheances.count(c.money.Cle(modele))) {
            ++g.iRepris;
        } else if (c.rejets.count(modele) || c.rejets.count(c.money.Cle(modele))) {
            ++g.iRejete;
        } else {
            // A missing template, a filtered one, or an investment template with the options off
            // gives the prefixed rule; otherwise the bill stays unexplained.
            const auto t = c.money.trn.find(modele);
            const char* regle = t == c.money.trn.end() ? "échéances sans transaction modèle dans Money"
                                                       : c.RegleFiltre(t->second);
            if (!regle && c.money.EstOperationTitre(c.money.Cle(modele)) && !c.OptionsTitres())
                regle = kRegleOptionOperations;
            if (regle) g.Ecarte(std::string("échéances dont le modèle n'est pas repris : ") + regle);
        }
    }
    return g;
}

ComptageGenre OperationsTitres(const Contexte& c) {
    ComptageGenre g{"Opérations sur titres"};
    for (const auto& [htrn, t] : c.money.trn) {
        // Only non-split rows that carry a security are counted here.
        if (t.bLigneVentil || t.hsec <= 0) continue;
        ++g.iSource;
        // The cash partner decides the inactive-template rule: it applies when the partner recurs
        // and its handle is not the template of an active bill.
        const TrnMoney* tresorerie = c.money.Partenaire(htrn);
        // The options test comes first, so with the options off even a rejected or written
        // operation is left out; rejected is then tested before carried.
        if (!c.OptionsTitres()) g.Ecarte(kRegleOptionOperations);
        else if (c.rejets.count(htrn)) ++g.iRejete;
        else if (c.Repris(htrn)) ++g.iRepris;
        else if (t.grftt & kGrfttIgnoree) g.Ecarte(kRegleNonSaisie);
        else if (tresorerie && tresorerie->frq != -1 && !c.modelesActifs.count(c.money.partenaire.at(htrn)))
            g.Ecarte(kRegleModeleInactif);
    }
    return g;
}

}  // namespace

std::vector<ComptageGenre> ComptagesTransactions(const TfMigration& ctx, const SourceDatabase& src,
                                                 const MouvementsMoney& money, const EcrituresDossier& dossier) {
    // Both sets are filled before any counter runs, and every counter reads the same Contexte.
    Contexte c{ctx, money, dossier, {}, {}};
    for (const RejetNote& r : ctx.controle.vRejets) c.rejets.insert(r.htrn);
    SourceQuery qBILL(src, kQBILL);
    // kQBILL lists the active bills; their lHtrn values are the template transactions
    // OperationsTitres keeps.
    for (qBILL.Open(); !qBILL.Eof(); qBILL.Next()) c.modelesActifs.insert(qBILL.AsInteger("lHtrn"));
    // The five kinds come back in this fixed order.
    return {Transactions(c), LignesVentilation(c), Virements(c, src), Echeances(c, src), OperationsTitres(c)};
}

}  // namespace fvd
