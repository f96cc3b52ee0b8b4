/*
 * Trims by finding the first non-blank from each end; an all-blank or empty string yields an empty
 * string.
 */
#include "migration/etapes/TexteRogne.h"

#include <algorithm>

namespace fvd {

std::string Rogne(const std::string& s) {
    auto blanc = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    auto debut = std::find_if_not(s.begin(), s.end(), blanc);
    auto fin = std::find_if_not(s.rbegin(), s.rend(), blanc).base();
    return debut < fin ? std::string(debut, fin) : std::string();
}

}  // namespace fvd
