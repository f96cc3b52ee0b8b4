// The number of shares each portfolio holds of each security, in Money and in the dossier.
// Money: the quantity of each investment transaction, added for a purchase or shares moved in
// (activities 1 and 12) and taken off for a sale or shares moved out (2 and 13), void, bill
// template and not-yet-entered rows left out. Dossier: Titrehist's Nbpart by the same letters
// (A and + add, V and - take off), cancelled and model rows left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fvd {

class SourceDatabase;
struct MouvementsMoney;

struct LigneQuantite {
    std::string sPortefeuille;
    std::string sTitre;
    double fMoney = 0;
    double fDossier = 0;
    bool Ecart() const;   // beyond a millionth of a share
};

// One line per (portfolio, security) met on either side, in handle order.
std::vector<LigneQuantite> QuantitesTitres(const SourceDatabase& src, const MouvementsMoney& money);

}  // namespace fvd
