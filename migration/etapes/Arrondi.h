// Rounding of amounts to a number of decimals, halves going to the even neighbour, so that
// dossier amounts come out the same whichever stage computes them. The arithmetic is binary
// floating point throughout: where a product is a half in decimal but not as a double, the
// double decides. A zero result is always +0, never a negative zero.
#pragma once

#include <cstdint>

namespace fvd {

// x rounded to n decimals (n from 0 to 15): x × 10^n to the nearest integer, halves to even.
double Arrondi(int n, double x);

// A source amount (ten-thousandths) in currency units, times the rate, rounded to 5 decimals.
// At a rate of 1 the amount comes back unchanged.
double ArrondiMontant(int64_t iMontantDixMillieme, double fTaux);

}  // namespace fvd
