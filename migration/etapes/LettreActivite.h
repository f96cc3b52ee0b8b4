// The dossier activity of a Money investment transaction: the letter, the
// direction of the cash account's row and whether its amount is the commission
// rather than the transaction's amount. Activities the dossier does not know
// give an empty letter.
#pragma once

#include <string>

namespace fvd {

struct ActiviteTitre {
    std::string sLettre;         // empty: not supported
    char cSens = 'D';            // 'D' debit, 'C' credit
    bool bMontantFrais = false;  // the amount booked is amtCmn, not amt
};

ActiviteTitre ActiviteDe(int act);

// The letter alone, or an empty text.
std::string LettreActivite(int act);

}  // namespace fvd
