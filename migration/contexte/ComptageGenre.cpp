/*
 * Keeps per-kind tallies of source rows. CeQuiEstCompte turns a kind's name into a French
 * description of what one counted row is. The rule list records how many rows each exclusion rule
 * left out, and Ecartes sums those counts.
 */
#include "migration/contexte/ComptageGenre.h"

#include <utility>

namespace fvd {

std::string ComptageGenre::CeQuiEstCompte() const {
    static const std::pair<const char*, const char*> kCeQuiEstCompte[] = {
        {"Catégories", "catégories et valeurs des classifications complémentaires"},
        {"Devises", "devises de la liste de Money"},
        {"Taux de change", "taux de change entre deux devises à une date"},
        {"Banques", "banques"},
        {"Comptes", "comptes, hors comptes d'investissement"},
        {"Portefeuilles", "comptes d'investissement, repris comme portefeuilles"},
        {"Tiers", "tiers"},
        {"Titres", "titres"},
        {"Cours", "cours de titres à une date"},
        {"Transactions", "transactions des comptes, chaque côté d'un virement compris, hors lignes de "
                         "ventilation et opérations sur titres"},
        {"Lignes de ventilation", "lignes des transactions ventilées"},
        {"Virements", "liens entre les deux côtés d'un virement"},
        {"Échéances", "occurrences des séries d'échéances planifiées"},
        {"Opérations sur titres", "opérations sur titres des portefeuilles"},
    };
    // The match is exact on the capitalised kind name; any other kind returns its own name
    // unchanged.
    for (const auto& [genre, texte] : kCeQuiEstCompte)
        if (sGenre == genre) return texte;
    return sGenre;
}

int ComptageGenre::Ecartes() const {
    int n = 0;
    // Ecartes sums every rule's count. NonExpliques subtracts that sum, with the carried and
    // rejected rows, from iSource.
    for (const auto& e : vEcartes) n += e.second;
    return n;
}

// Rules keep first-seen order with one entry each. Two calls with rule A, then one with rule B,
// give A:2 and B:1, and Ecartes() returns 3.
void ComptageGenre::Ecarte(const std::string& sRegle) {
    for (auto& e : vEcartes) {
        if (e.first == sRegle) {
            ++e.second;
            return;
        }
    }
    vEcartes.emplace_back(sRegle, 1);
}

}  // namespace fvd
