// One bank account's balance in the dossier set against Money's (LigneSolde), and the part of
// the difference the run explains. The balance check makes these (ControleSoldes.h); the run's
// context keeps the ones its summary lists.
#pragma once

#include <cstdint>
#include <string>

namespace fvd {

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

}  // namespace fvd
