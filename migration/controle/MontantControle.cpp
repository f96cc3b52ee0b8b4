/*
 * Formats amounts and numbers for the check with integer arithmetic and std::to_chars, never the C
 * locale.
 */
#include "migration/controle/MontantControle.h"

#include <charconv>
#include <cmath>

namespace fvd {

std::string MontantControle(int64_t dixMilliemes) {
    const bool negatif = dixMilliemes < 0;
    // Negating through uint64_t keeps INT64_MIN from overflowing.
    const uint64_t v = negatif ? uint64_t(0) - uint64_t(dixMilliemes) : uint64_t(dixMilliemes);
    // Adding 50 before dividing rounds half up on the absolute value: 455050 gives 4551 cents,
    // "45,51".
    const uint64_t centimes = (v + 50) / 100;
    // No minus sign when the amount rounds to zero: -49 gives "0,00".
    std::string s = negatif && centimes != 0 ? "-" : "";
    s += std::to_string(centimes / 100);
    s += ',';
    s += char('0' + centimes % 100 / 10);
    s += char('0' + centimes % 10);
    return s;
}

std::string NombreControle(double valeur) {
    // NaN and infinities are written as "0".
    if (!std::isfinite(valeur)) return "0";
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, valeur, std::chars_format::fixed, 6);
    std::string s(buffer, r.ptr);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    for (char& c : s) {
        if (c == '.') c = ',';
    }
    // -0.0000001 prints as "-0.000000", which trims to "-0" and is shown as "0".
    if (s == "-0") s = "0";
    return s;
}

}  // namespace fvd
