// Rounding of amounts to a number of decimals, halves going to the even neighbour, so that
// dossier amounts come out the same whichever stage computes them.
// ArrondiMontant starts from an exact source amount (ten-thousandths) and a rate, so that
// amounts at rate 1 are never disturbed by binary floating point.
#pragma once

#include <cstdint>

namespace fvd {

// x rounded to n decimals (n from 0 to 15): x × 10^n to the nearest integer, halves to even.
double Arrondi(int n, double x);

// The amount (ten-thousandths) times the rate, rounded to 5 decimals, halves to even.
double ArrondiMontant(int64_t iMontantDixMillieme, double fTaux);

}  // namespace fvd
