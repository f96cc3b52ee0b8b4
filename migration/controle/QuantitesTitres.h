// The number of shares each portfolio holds of each security, in Money and in the dossier, and
// the part of a difference the run explains. Money: the quantity of each investment transaction
// that moves shares (every activity but the cash-only ones 3 to 7), taken off for a sale or
// shares moved out (2 and 13) and added otherwise; void, bill template and not-yet-entered rows
// left out. Dossier: Titrehist's Nbpart by its letter (A and + add, V and - take off),
// cancelled and model rows left out. Matching goes operation by operation (Titrehist.Ecri is
// the Money handle): what a rejected operation or the import options left out is explained.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fvd {

struct TfMigration;
class SourceDatabase;
struct MouvementsMoney;

struct LigneQuantite {
    std::string sPortefeuille;
    std::string sTitre;
    double fMoney = 0;
    double fDossier = 0;
    double fExplique = 0;       // the part of the difference the run explains
    std::string sExplication;

    double Ecart() const { return fDossier - fMoney; }
    double Inexplique() const { return Ecart() - fExplique; }
    bool Differe() const;       // beyond a millionth of a share
    bool Inexpliquee() const;
};

// One line per (portfolio, security) met on either side, in handle order; names from the
// dossier, else from Money.
std::vector<LigneQuantite> QuantitesTitres(const TfMigration& ctx, const SourceDatabase& src,
                                           const MouvementsMoney& money);

}  // namespace fvd
