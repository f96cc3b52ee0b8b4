#include "migration/etapes/Arrondi.h"

#include <cfenv>
#include <cmath>

namespace fvd {

namespace {

double PuissanceDix(int n) {
    double p = 1.0;
    for (int i = 0; i < n; ++i) p *= 10.0;
    return p;
}

// Nearest integer with halves to even, whatever rounding mode the caller left set.
double EntierPairPlusProche(double x) {
    const int ancien = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(ancien);
    return r;
}

}  // namespace

double Arrondi(int n, double x) {
    if (n < 0) n = 0;
    if (n > 15) n = 15;
    const double p = PuissanceDix(n);
    const double r = EntierPairPlusProche(x * p) / p;
    return r == 0.0 ? 0.0 : r;   // -0.0 (a debit at a rate of 0, a tiny negative) is stored as 0
}

double ArrondiMontant(int64_t iMontantDixMillieme, double fTaux) {
    // The product is rounded, not the amount scaled first: 125 × 0.181299 is 22.66237, where
    // 1250000 ten-thousandths × 10 × 0.181299 would land on the half and give 22.66238.
    return Arrondi(5, static_cast<double>(iMontantDixMillieme) / 10000.0 * fTaux);
}

}  // namespace fvd
