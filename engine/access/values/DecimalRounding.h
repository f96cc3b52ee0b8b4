// Decimal rounding of ROUND: to n decimal digits (a negative n rounds to tens, hundreds...)
// in one of nine modes. A scaled value within a relative 5.48e-16 of a tie or of an integer
// counts as that tie or integer, so 2.675 rounds to 2.68 although its double is below it.
#pragma once

namespace fvd {

enum class TRoundMode { HALFEVEN, HALFPOS, HALFNEG, HALFDOWN, HALFUP, RNDNEG, RNDPOS, RNDDOWN, RNDUP };

double RoundDecimal(double x, int digits, TRoundMode mode);

}  // namespace fvd
