#include "migration/etapes/LettreActivite.h"

namespace fvd {

ActiviteTitre ActiviteDe(int act) {
    switch (act) {
        case 1: return {"A", 'D', false};  // purchase
        case 2: return {"V", 'C', false};  // sale
        case 3: return {"N", 'C', false};
        case 6: return {"C", 'C', false};
        case 7: return {"D", 'D', false};
        case 12: return {"+", 'D', true};  // shares in: only the commission is money
        case 13: return {"-", 'D', true};  // shares out
        default: return {};
    }
}

std::string LettreActivite(int act) { return ActiviteDe(act).sLettre; }

}  // namespace fvd
