/*
 * Matches each dossier account against Money one movement at a time. Both sides are summed per
 * account and per code: Money's code is what MouvementsMoney::Cle gives, and the dossier's is the
 * row's Code. Every code whose amounts differ is a difference, which is then put down to one of
 * four causes or left unexplained. The causes are rejected by the run, left out by the import
 * options, an investment operation without a cash movement, or a split counterpart without a Money
 * transaction. Each account's line carries both balances, the explained part and a French
 * explanation listing each cause with its count and amount.
 */
#include "migration/controle/ControleSoldes.h"

#include <map>
#include <unordered_map>
#include <set>
#include <unordered_set>

#include "migration/controle/EcrituresDossier.h"
#include "migration/controle/MontantControle.h"
#include "migration/controle/MouvementsMoney.h"
#include "migration/contexte/TfMigration.h"

namespace fvd {

namespace {

// kNbRaisons is both the size of the per-cause tables and the "no known cause" marker; a new cause
// goes before it, with its text at the same index in kTexteRaison.
enum Raison { kRejet, kOption, kTitreSansEspeces, kVentilSansContrepartie, kNbRaisons };

const char* const kTexteRaison[kNbRaisons] = {
    "transaction(s) rejetée(s), voir le compte rendu",
    "mouvement(s) de titres non repris à la demande (options d'import des titres)",
    "opération(s) sur titres sans mouvement d'espèces dans Money, portée(s) sur ce compte",
    "contrepartie(s) de ligne de ventilation sans transaction dans Money",
};

// Per cause: how many codes, and the sum of their differences in ten-thousandths.
struct Cumul {
    int iNombre = 0;
    int64_t iMontant = 0;
};

using MontantsParCle = std::unordered_map<int32_t, int64_t>;

}  // namespace

// Any code not listed here, including 5, gives "Autre".
std::string TypeCompteMoney(int32_t at) {
    switch (at) {
    case 0: return "Banque";
    case 1: return "Carte de crédit";
    case 2: return "Espèces";
    case 3: return "Actif";
    case 4: return "Passif";
    case 6: return "Emprunt";
    default: return "Autre";
    }
}

std::vector<LigneSolde> ControleSoldes(const TfMigration& ctx, const MouvementsMoney& money,
                                       const EcrituresDossier& dossier) {
    // Every counted movement, by account and by the code the run gives it.
    std::unordered_map<int32_t, MontantsParCle> cotesMoney;
    std::set<int32_t> comptesTouchesParTitres;
    for (const auto& [htrn, t] : money.trn) {
        // Only rows Money counts feed its side; several rows can share one key (a partner's
        // handle), and their amounts add up.
        if (MouvementsMoney::CompteeParMoney(t)) cotesMoney[t.hacct][money.Cle(htrn)] += t.amt;
        // The cash account of every investment row that is not a split line is recorded, counted
        // or not, so an account can be flagged as changed by the options even when no difference
        // shows.
        if (t.hsec > 0 && !t.bLigneVentil) comptesTouchesParTitres.insert(money.CompteTresorerie(t));
    }
    std::unordered_map<int32_t, MontantsParCle> cotesDossier;
    for (const auto& [code, e] : dossier.ecri) {
        if (e.bCompte) cotesDossier[e.iCpte][code] += e.iMontant;
    }
    std::unordered_set<int32_t> rejets;
    for (const RejetNote& r : ctx.controle.vRejets) rejets.insert(r.htrn);
    // The options apply when either securities or security operations are not imported.
    const bool bOption = !ctx.bImportTitres || !ctx.bImportOperTitres;

    std::vector<LigneSolde> lignes;
    // Lines follow the dossier's accounts in code order; a dossier account that Money lacks keeps
    // an empty type and no opening balance on the Money side.
    for (const auto& [code, compte] : dossier.comptes) {
        LigneSolde l;
        l.iCode = code;
        l.sCompte = compte.sLib;
        l.sDevise = compte.sDevise;
        l.iDossier = compte.iSoldeInit;
        const auto cm = money.comptes.find(code);
        if (cm != money.comptes.end()) {
            l.sType = TypeCompteMoney(cm->second.at);
            l.iMoney = cm->second.amtOpen;
        }
        // The movements where the two sides differ, by code.
        const MontantsParCle& cotesM = cotesMoney[code];
        const MontantsParCle& cotesD = cotesDossier[code];
        std::vector<std::pair<int32_t, int64_t>> ecarts;
        for (const auto& [cle, mt] : cotesM) {
            l.iMoney += mt;
            const auto d = cotesD.find(cle);
            // A Money movement with no dossier row is a difference of minus its amount: Money
            // 120.00 (1200000) gives -1200000.
            const int64_t ecart = (d == cotesD.end() ? 0 : d->second) - mt;
            if (ecart != 0) ecarts.emplace_back(cle, ecart);
        }
        for (const auto& [cle, mt] : cotesD) {
            l.iDossier += mt;
            // A dossier row with no Money movement is a difference of its full amount; zero
            // amounts and codes already compared above are skipped.
            if (mt != 0 && !cotesM.count(cle)) ecarts.emplace_back(cle, mt);
        }
        Cumul cumuls[kNbRaisons];
        for (const auto& [cle, ecart] : ecarts) {
            const auto trn = money.trn.find(cle);
            const bool bTitre = money.EstOperationTitre(cle);
            const bool bAbsentDeMoney = cotesM.count(cle) == 0;
            // Causes are tried in priority order, so a rejected investment operation counts as a
            // rejection, not as an option.
            int raison = kNbRaisons;
            if (rejets.count(cle)) raison = kRejet;
            else if (bOption && bTitre) raison = kOption;
            else if (bTitre && bAbsentDeMoney) raison = kTitreSansEspeces;
            else if (trn != money.trn.end() && trn->second.bLigneVentil && bAbsentDeMoney)
                raison = kVentilSansContrepartie;
            // A difference with no cause stays out of iExplique and therefore shows in
            // Inexplique().
            if (raison == kNbRaisons) continue;
            ++cumuls[raison].iNombre;
            cumuls[raison].iMontant += ecart;
            l.iExplique += ecart;
        }
        // The flag needs the options on plus either an option-caused difference or a cash account
        // that investment rows touch.
        l.bModifieParOption = bOption && (cumuls[kOption].iNombre > 0 || comptesTouchesParTitres.count(code));
        for (int r = 0; r < kNbRaisons; ++r) {
            if (cumuls[r].iNombre == 0) continue;
            if (!l.sExplication.empty()) l.sExplication += " ; ";
            l.sExplication += std::to_string(cumuls[r].iNombre) + " " + kTexteRaison[r] + " : " +
                              MontantControle(cumuls[r].iMontant);
        }
        // An account flagged only through its investment rows gets a sentence of its own, since no
        // count explains it.
        if (l.bModifieParOption && cumuls[kOption].iNombre == 0) {
            if (!l.sExplication.empty()) l.sExplication += " ; ";
            l.sExplication += "compte de trésorerie de titres : ses mouvements de titres ne sont pas repris (options "
                              "d'import des titres)";
        }
        if (l.Inexplique() != 0) {
            if (!l.sExplication.empty()) l.sExplication += " ; ";
            l.sExplication += "écart inexpliqué : " + MontantControle(l.Inexplique());
        }
        lignes.push_back(l);
    }
    return lignes;
}

}  // namespace fvd
