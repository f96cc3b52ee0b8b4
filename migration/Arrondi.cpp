#include "migration/Arrondi.h"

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
    return EntierPairPlusProche(x * p) / p;
}

double ArrondiMontant(int64_t iMontantDixMillieme, double fTaux) {
    // amount × 10^5 = ten-thousandths × 10 × rate: exact for a rate of 1.
    const double centMillieme = static_cast<double>(iMontantDixMillieme) * 10.0 * fTaux;
    return EntierPairPlusProche(centMillieme) / 100000.0;
}

}  // namespace fvd
