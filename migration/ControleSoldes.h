// The balance of each bank account of the dossier set against Money's, and the part of the
// difference the run itself explains: transactions it rejected, investment movements the import
// options left out, and movements its own rules book where Money has none. Matching goes
// transaction by transaction (a dossier row's code is the Money handle), so what is left is a
// real unexplained difference, such as a dossier changed behind the run's back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fvd {

struct TfMigration;
struct MouvementsMoney;
struct EcrituresDossier;

struct LigneSolde {
    int32_t iCode = 0;
    std::string sCompte;       // the account's name in the dossier
    std::string sType;
    std::string sDevise;
    int64_t iMoney = 0;        // ten-thousandths, in the account's currency
    int64_t iDossier = 0;
    int64_t iExplique = 0;     // the part of the difference the run explains
    std::string sExplication;
    bool bModifieParOption = false;

    int64_t Ecart() const { return iDossier - iMoney; }
    int64_t Inexplique() const { return Ecart() - iExplique; }
};

// One line per dossier account, in code order.
std::vector<LigneSolde> ControleSoldes(const TfMigration& ctx, const MouvementsMoney& money,
                                       const EcrituresDossier& dossier);

// Money's account type in words ("Banque", "Carte de crédit", ...).
std::string TypeCompteMoney(int32_t at);

}  // namespace fvd
