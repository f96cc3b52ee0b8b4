// Amounts and numbers as the balance check shows them: a decimal comma, no thousands
// separator, so that a French spreadsheet reads them as numbers. Built without the C library's
// locale, so the program's language settings never change them.
#pragma once

#include <cstdint>
#include <string>

namespace fvd {

// Ten-thousandths with the currency's two decimals, rounded half away from zero:
// -455050 -> "-45,51".
std::string MontantControle(int64_t dixMilliemes);

// A float with up to six decimals, trailing zeros dropped: 0.8412 -> "0,8412", 45.0 -> "45".
std::string NombreControle(double valeur);

}  // namespace fvd
