/*
 * Builds the holdings check: for each (portfolio, security) pair it sums the signed share
 * quantities of Money's investment transactions and the signed Nbpart of the dossier's Titrehist
 * rows. Both sides are keyed by the Money handle, so the two sums can be compared operation by
 * operation. Money rows come from a TRN_INV/TRN join, filtered through the MouvementsMoney
 * transaction map. Dossier rows must pass CompteeParDossier. Each per-operation gap above a
 * millionth of a share is put down to a rejection recorded in the run's context, or to the import
 * options. Whatever is left over is written as unexplained in the line's text.
 */
#include "migration/controle/QuantitesTitres.h"

#include <cmath>
#include <map>
#include <set>

#include "data/SourceQuery.h"
#include "engine/access/components/Table.h"
#include "migration/etapes/DossierTransactions.h"
#include "migration/controle/EcrituresDossier.h"
#include "migration/controle/MontantControle.h"
#include "migration/controle/MouvementsMoney.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

// The tolerance for summed float quantities: a gap at or below a millionth of a share counts as
// none.
constexpr double kPart = 1e-6;

// Any other Activ value gives 0, so such a row adds nothing to the sum, though its operation still
// gets an entry in the map.
int SigneDossier(const std::string& activ) {
    if (activ == "A" || activ == "+") return 1;
    if (activ == "V" || activ == "-") return -1;
    return 0;
}

// Reads a dossier table's Code to Lib pairs into a map; if a Code appears twice, the last row read
// wins.
std::map<int32_t, std::string> Libelles(const char* table) {
    std::map<int32_t, std::string> out;
    auto t = OuvreTableDossier(table);
    TField& code = t->FieldByName("Code");
    TField& lib = t->FieldByName("Lib");
    for (t->First(); !t->Eof(); t->Next()) out[code.AsInteger()] = lib.AsString();
    return out;
}

// The quantities of one (portfolio, security), by operation (the Money handle).
struct Mouvements {
    // Signed share quantity per Money handle; several TRN_INV rows with the same handle add up.
    std::map<int32_t, double> money;
    // Signed Nbpart per Titrehist Ecri value, summed over rows that share the same Ecri.
    std::map<int32_t, double> dossier;
};

// kNbRaisons is both the size of the per-reason arrays and the "no reason" marker used in the
// matching loop.
enum Raison { kRejet, kOption, kNbRaisons };
const char* const kTexteRaison[kNbRaisons] = {
    "opération(s) rejetée(s), voir le compte rendu",
    "opération(s) non reprise(s) à la demande (options d'import des titres)",
};

// The direction in which a Money investment activity moves shares: a sale or shares moved out
// take them off, the cash-only activities (dividends, interest...) none, the others (a buy,
// shares moved in, reinvestments) add them.
int SensPartsMoney(int32_t act) {
    // Example: act 2 with qty 3 contributes -3, act 5 contributes nothing (the caller drops it),
    // and act 1 with qty 2 contributes +2.
    if (act == 2 || act == 13) return -1;
    if (act >= 3 && act <= 7) return 0;
    return 1;
}

}  // namespace

// Both tests use a strict >, so a gap of exactly kPart counts as no difference.
bool LigneQuantite::Differe() const { return std::fabs(Ecart()) > kPart; }
bool LigneQuantite::Inexpliquee() const { return std::fabs(Inexplique()) > kPart; }

std::vector<LigneQuantite> QuantitesTitres(const TfMigration& ctx, const SourceDatabase& src,
                                           const MouvementsMoney& money) {
    using Paire = std::pair<int32_t, int32_t>;   // portfolio, security
    std::map<Paire, Mouvements> quantites;
    // Every investment row is read. Rows whose transaction is missing from the Money map, has no
    // security (hsec <= 0) or is not counted by Money are skipped just below.
    SourceQuery q(src, "select i.htrn, i.qty, t.act from TRN_INV as i, TRN as t where t.htrn = i.htrn");
    for (q.Open(); !q.Eof(); q.Next()) {
        const int32_t htrn = q.AsInteger("htrn");
        const auto t = money.trn.find(htrn);
        if (t == money.trn.end() || t->second.hsec <= 0 || !MouvementsMoney::CompteeParMoney(t->second)) continue;
        const int sens = SensPartsMoney(q.AsInteger("act"));
        // Cash-only rows (sens 0) create no map entry at all. Example: a buy of 2.0 under handle
        // 10 and a sale of 0.5 under handle 12 for the same pair give money {10: 2.0, 12: -0.5}.
        if (sens != 0) quantites[{t->second.hacct, t->second.hsec}].money[htrn] += sens * q.AsFloat("qty");
    }
    {
        auto h = OuvreTableDossier("Titrehist");
        TField& portef = h->FieldByName("Portef");
        TField& titre = h->FieldByName("Titre");
        TField& activ = h->FieldByName("Activ");
        TField& ecri = h->FieldByName("Ecri");
        TField& genre = h->FieldByName("Genre");
        TField& etat = h->FieldByName("Etat");
        TField& nbpart = h->FieldByName("Nbpart");
        for (h->First(); !h->Eof(); h->Next()) {
            if (!CompteeParDossier(genre.AsString(), etat.AsString())) continue;
            // operator[] creates the pair and the Ecri entry even when the sign is 0, so that
            // operation still takes part in the matching.
            quantites[{portef.AsInteger(), titre.AsInteger()}].dossier[ecri.AsInteger()] +=
                SigneDossier(activ.AsString()) * nbpart.AsFloat();
        }
    }
    // Handles of the transactions the run rejected; a gap on any of them is put down to the
    // rejection.
    std::set<int32_t> rejets;
    for (const RejetNote& r : ctx.controle.vRejets) rejets.insert(r.htrn);
    // If either import option is off, any gap not caused by a rejection is put down to the
    // options. With both options on, such a gap stays unexplained.
    const bool bOption = !ctx.bImportTitres || !ctx.bImportOperTitres;

    const auto portefeuilles = Libelles("Portef");
    const auto titres = Libelles("Titre");
    std::map<int32_t, std::string> titresMoney;
    SourceQuery sec(src, "select hsec, szFull from SEC");
    for (sec.Open(); !sec.Eof(); sec.Next()) titresMoney[sec.AsInteger("hsec")] = sec.AsString("szFull");

    std::vector<LigneQuantite> lignes;
    // std::map walks the pairs in ascending (portfolio, security) order, and that is the order of
    // the output lines.
    for (const auto& [paire, m] : quantites) {
        LigneQuantite l;
        const auto p = portefeuilles.find(paire.first);
        const auto c = money.comptes.find(paire.first);
        // Fallback order for the name: the dossier's portfolio label, then the Money account name,
        // then the bare number.
        l.sPortefeuille = p != portefeuilles.end() ? p->second
                          : c != money.comptes.end() ? c->second.szFull
                                                     : std::to_string(paire.first);
        const auto t = titres.find(paire.second);
        const auto tm = titresMoney.find(paire.second);
        l.sTitre = t != titres.end() ? t->second : tm != titresMoney.end() ? tm->second : std::to_string(paire.second);
        // Operation by operation: what differs, and whether the run says why.
        int nombres[kNbRaisons] = {};
        // Per reason: how many operations it covers and the sum of their gaps (dossier minus
        // Money).
        double parts[kNbRaisons] = {};
        std::set<int32_t> operations;
        for (const auto& [htrn, qty] : m.money) {
            l.fMoney += qty;
            operations.insert(htrn);
        }
        for (const auto& [htrn, qty] : m.dossier) {
            l.fDossier += qty;
            operations.insert(htrn);
        }
        // Walks the union of handles from both sides; a handle present on one side only is
        // compared against 0. Example: money {10: 2}, dossier {} gives a gap of 0 - 2 = -2. If 10
        // was rejected, then kRejet counts 1 with -2, fExplique becomes -2, and Inexplique() = (0
        // - 2) - (-2) = 0.
        for (int32_t htrn : operations) {
            const auto mm = m.money.find(htrn);
            const auto md = m.dossier.find(htrn);
            const double ecart = (md == m.dossier.end() ? 0 : md->second) - (mm == m.money.end() ? 0 : mm->second);
            if (std::fabs(ecart) <= kPart) continue;
            // A rejection takes precedence over the options, so each operation is counted under
            // one reason at most.
            const int raison = rejets.count(htrn) ? kRejet : bOption ? kOption : kNbRaisons;
            if (raison == kNbRaisons) continue;
            ++nombres[raison];
            parts[raison] += ecart;
            l.fExplique += ecart;
        }
        // Reasons come in enum order, joined by " ; ", each with its count and summed gap, e.g. "1
        // opération(s) rejetée(s), voir le compte rendu : -2".
        for (int r = 0; r < kNbRaisons; ++r) {
            if (nombres[r] == 0) continue;
            if (!l.sExplication.empty()) l.sExplication += " ; ";
            l.sExplication += std::to_string(nombres[r]) + " " + kTexteRaison[r] + " : " + NombreControle(parts[r]);
        }
        // The unexplained remainder always comes last, after every reason.
        if (l.Inexpliquee()) {
            if (!l.sExplication.empty()) l.sExplication += " ; ";
            l.sExplication += "écart inexpliqué : " + NombreControle(l.Inexplique());
        }
        lignes.push_back(l);
    }
    return lignes;
}

}  // namespace fvd
