/*
 * Rounds by scaling x by a power of ten, nudging the scaled value by a tolerance proportional to
 * it, rounding ties to even, and scaling back. The DOWN and UP modes work on the magnitude and
 * restore the sign afterwards.
 */
#include "engine/access/values/DecimalRounding.h"

#include <cmath>
#include <cstdint>

namespace fvd {

namespace {

constexpr double kRelativeError = 5.481726184209375e-16;

// Nearest 64-bit integer, halves to even.
double NearestEven(double v) { return std::nearbyint(v); }

}  // namespace

double RoundDecimal(double x, int digits, TRoundMode mode) {
    if (!std::isfinite(x)) return x;
    double m = std::pow(10.0, std::abs(digits));
    double y, eps;
    if (digits >= 0) {
        y = x * m;
        eps = std::fabs(x * kRelativeError) * m;
    } else {
        y = x / m;
        eps = std::fabs(x * kRelativeError) / m;
    }
    // Beyond 64-bit integers a double has no digits left at that scale: nothing to round.
    if (!(std::fabs(y) < 9.2e18)) return x;
    double k;
    switch (mode) {
        case TRoundMode::HALFEVEN: {
            // Rounding just below is kept when even; when odd, rounding just above is used
            // instead. So y = 2.5 gives 2, 3.5 gives 4, and 3.3 gives 3 both ways.
            k = NearestEven(y - eps);
            if (std::fmod(k, 2.0) != 0) k = NearestEven(y + eps);
            break;
        }
        case TRoundMode::HALFPOS: k = NearestEven(y + eps); break;
        case TRoundMode::HALFNEG: k = NearestEven(y - eps); break;
        case TRoundMode::HALFDOWN: k = NearestEven(std::fabs(y) - eps); break;
        case TRoundMode::HALFUP: k = NearestEven(std::fabs(y) + eps); break;
        // Half a unit of offset turns ties-to-even into floor or ceiling: y = 2.7 gives 2 here.
        // Because of eps, 2.9999999999999996 counts as 3.
        case TRoundMode::RNDNEG: k = NearestEven(y + eps - 0.5); break;
        case TRoundMode::RNDPOS: k = NearestEven(y - eps + 0.5); break;
        case TRoundMode::RNDDOWN: k = NearestEven(std::fabs(y) + eps - 0.5); break;
        default: k = NearestEven(std::fabs(y) - eps + 0.5); break;  // RNDUP
    }
    double r = digits >= 0 ? k / m : k * m;
    bool signFromAbs = mode == TRoundMode::HALFDOWN || mode == TRoundMode::HALFUP || mode == TRoundMode::RNDDOWN ||
                       mode == TRoundMode::RNDUP;
    if (signFromAbs && x < 0) r = -r;
    return r;
}

}  // namespace fvd
