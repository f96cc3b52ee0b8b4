// Amounts and numbers as the balance check shows them: a decimal comma, no thousands
// separator, so that a French spreadsheet reads them as numbers.
#pragma once

#include <cstdint>
#include <string>

namespace fvd {

// Ten-thousandths with two decimals, or four when the amount has more: -455000 -> "-45,50".
std::string MontantControle(int64_t dixMilliemes);

// A float with up to six decimals, trailing zeros dropped: 0.8412 -> "0,8412".
std::string NombreControle(double valeur);

}  // namespace fvd
