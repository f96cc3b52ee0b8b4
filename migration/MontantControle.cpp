/*
 * Amounts and floats become decimal-comma text for the balance check. Amounts come from
 * fixed-point ten-thousandths and floats from a six-decimal print. Each function builds its text
 * in one snprintf into a stack buffer; the float text is then trimmed and its point swapped for a
 * comma.
 */
#include "migration/MontantControle.h"

#include <cstdio>
#include <cstdlib>

namespace fvd {

std::string MontantControle(int64_t dixMilliemes) {
    const bool negatif = dixMilliemes < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative int64 negates
    // without overflow.
    const uint64_t v = negatif ? uint64_t(0) - uint64_t(dixMilliemes) : uint64_t(dixMilliemes);
    char buffer[48];
    // 455000 -> 45 and 455000 % 10000 / 100 = 50, giving "45,50"; 123456 is not a multiple of 100
    // and gives "12,3456".
    if (v % 100 == 0) {
        std::snprintf(buffer, sizeof buffer, "%s%llu,%02llu", negatif ? "-" : "", (unsigned long long)(v / 10000),
                      (unsigned long long)(v % 10000 / 100));
    } else {
        std::snprintf(buffer, sizeof buffer, "%s%llu,%04llu", negatif ? "-" : "", (unsigned long long)(v / 10000),
                      (unsigned long long)(v % 10000));
    }
    return buffer;
}

std::string NombreControle(double valeur) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", valeur);
    std::string s = buffer;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    for (char& c : s) {
        if (c == '.') c = ',';
    }
    // A tiny negative such as -0.0000001 prints "-0.000000", which the trimming leaves as "-0".
    if (s == "-0") s = "0";
    return s;
}

}  // namespace fvd
